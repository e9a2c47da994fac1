#pragma once

#include <QString>
#include <QStringList>
#include <QtPlugin>
#include <optional>

// What the PDF module offers: the text of a PDF file's pages. The module carries the PDF library,
// so that programs load it only when a PDF is read.
class QSMPDFPageReader
{
public:
    virtual ~QSMPDFPageReader() = default;
    // The text of every page in page order, as the PDF library gives it. None when the file cannot
    // be opened as a PDF document, is locked by a password or has no pages.
    virtual std::optional<QStringList> pageTexts(const QString &path) const = 0;
};

#define QSMPDFPageReader_iid "Inkhollow.Quillsum.PDFPageReader/1"
Q_DECLARE_INTERFACE(QSMPDFPageReader, QSMPDFPageReader_iid)
