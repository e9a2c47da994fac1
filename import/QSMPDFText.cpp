#include "QSMPDFText.h"

#include "QSMImportLog.h"

#include <QRectF>
#include <poppler-qt6.h>

namespace QSMExtension {

std::optional<QSMAttributedString> attributedStringFromPDFFileURL(const QUrl &fileUrl)
{
    if (!fileUrl.isLocalFile())
        return std::nullopt;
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
        if (page)
            result.append(page->text(QRectF()));
    }
    return result;
}

} // namespace QSMExtension
