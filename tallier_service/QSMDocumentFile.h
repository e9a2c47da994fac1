#pragma once

#include "QSMTallierCounting.h"

#include <QByteArray>
#include <QtGlobal>
#include <memory>
#include <variant>

// A document handed to the service as a file descriptor, mapped read-only for as long as this
// lives. Only a memory file sealed against writing, shrinking and growing is taken: a file that
// anyone could still change might change while it is read (and a shrunk mapping kills the reader).
class QSMDocumentFile
{
public:
    // The mapped document, or why it cannot be counted: not a sealed memory file, or too large.
    // An empty file gives an empty document (counted as any empty request is). The descriptor
    // stays the caller's.
    static std::variant<std::shared_ptr<const QSMDocumentFile>, QSMTallierCounting::Failure>
    map(int descriptor);

    ~QSMDocumentFile();
    QSMDocumentFile(const QSMDocumentFile &) = delete;
    QSMDocumentFile &operator=(const QSMDocumentFile &) = delete;

    // The bytes, without a copy: valid while this object lives.
    QByteArray bytes() const { return QByteArray::fromRawData(static_cast<const char *>(m_address), m_size); }
    qint64 size() const { return m_size; }

private:
    QSMDocumentFile(void *address, qsizetype size) : m_address(address), m_size(size) {}

    void *m_address;
    qsizetype m_size;
};
