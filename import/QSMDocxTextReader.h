#pragma once

#include "QSMAttributedString.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

struct zip;

// A DOCX package opened read-only. Parts are looked up by their names inside the package and read
// into memory; nothing is ever written to disk under a name taken from the archive. Every read is
// bounded: a part whose declared size exceeds the caller's limit is refused, and reading stops once
// the limit is passed, whatever the archive's headers claim.
class QSMDocxPackage
{
public:
    static std::optional<QSMDocxPackage> openFile(const QString &path, QString *error);
    // The bytes are shared with the package, which keeps them alive while it is open.
    static std::optional<QSMDocxPackage> openData(const QByteArray &data, QString *error);

    bool contains(const QString &partName) const;
    std::optional<QByteArray> readPart(const QString &partName, qint64 maximumSize, QString *error) const;

    // The main document part named by the package relationships, "word/document.xml" when they
    // name none.
    QString mainDocumentPartName() const;
    // The part that the relationships of `sourcePartName` name with the given relationship type
    // (matched by its last path segment, e.g. "styles"), resolved against the source's folder.
    std::optional<QString> relatedPartName(const QString &sourcePartName, QStringView relationshipType) const;

    static constexpr qint64 kMaximumMainDocumentSize = 128 * 1024 * 1024;
    static constexpr qint64 kMaximumAuxiliaryPartSize = 16 * 1024 * 1024;

private:
    struct ArchiveCloser
    {
        void operator()(zip *archive) const;
    };

    QSMDocxPackage(zip *archive, QByteArray data);

    std::shared_ptr<zip> m_archive;
    QByteArray m_data;
};

// Reads the body text of a DOCX document with its fonts, sizes, bold and italic runs and paragraph
// indents: enough to count its words and to measure its lines.
//
// Paragraphs (also those in table cells) are separated by LF, with none after the last; line
// breaks become U+2028, tabs U+0009, non-breaking hyphens U+2011. Deleted text of tracked changes is
// left out, inserted text kept; fields give their displayed result. Drawings, text boxes, headers,
// footers and notes are not part of the body text.
class QSMDocxTextReader
{
public:
    QSMDocxTextReader() = delete;

    static std::optional<QSMAttributedString> attributedStringFromDocxFile(const QString &path,
                                                                           QString *error);
    static std::optional<QSMAttributedString> attributedStringFromDocxData(const QByteArray &data,
                                                                           QString *error);
    static std::optional<QSMAttributedString> attributedStringFromPackage(const QSMDocxPackage &package,
                                                                          QString *error);
};
