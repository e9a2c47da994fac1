#include "QSMPDFText.h"

#include "QSMImportLog.h"

#include <QFileInfo>
#include <QRectF>
#include <poppler-qt6.h>

namespace {

bool endsWithLineTerminator(const QString &text)
{
    const char16_t last = text.back().unicode();
    return last == u'\n' || last == u'\r' || last == u'\u0085' || last == u'\u2028' || last == u'\u2029';
}

} // namespace

namespace QSMExtension {

std::optional<QSMAttributedString> attributedStringFromPDFFileURL(const QUrl &fileUrl)
{
    if (!fileUrl.isLocalFile())
        return std::nullopt;
    // A pipe or a device with a PDF name would block the reader or never end.
    if (!QFileInfo(fileUrl.toLocalFile()).isFile()) {
        qCDebug(qsmImportLog) << "Not a regular file:" << fileUrl.toLocalFile();
        return std::nullopt;
    }
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::load(fileUrl.toLocalFile());
    if (!document || document->isLocked()) {
        qCDebug(qsmImportLog) << "PDF document cannot be opened:" << fileUrl.toLocalFile();
        return std::nullopt;
    }
    const int pages = document->numPages();
    if (pages <= 0)
        return std::nullopt;
    QSMAttributedString result;
    for (int index = 0; index < pages; ++index) {
        const std::unique_ptr<Poppler::Page> page = document->page(index);
        if (!page)
            continue;
        // A page's text ends its last line; without that, the last word of a page and the first
        // of the next would run together.
        QString text = page->text(QRectF());
        if (!text.isEmpty() && !endsWithLineTerminator(text))
            text += QLatin1Char('\n');
        result.append(text);
    }
    return result;
}

} // namespace QSMExtension
