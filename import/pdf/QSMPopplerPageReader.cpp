/*
 * Extracts the plain text of every loadable page of a PDF through poppler for the page reader
 * plugin interface.
 */
#include "QSMPopplerPageReader.h"

#include <QRectF>
#include <poppler-qt6.h>

#include <memory>

std::optional<QStringList> QSMPopplerPageReader::pageTexts(const QString &path) const
{
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::load(path);
    // Documents poppler cannot load and locked ones give none.
    if (!document || document->isLocked())
        return std::nullopt;
    const int pages = document->numPages();
    if (pages <= 0)
        return std::nullopt;
    QStringList texts;
    texts.reserve(pages);
    for (int index = 0; index < pages; ++index) {
        const std::unique_ptr<Poppler::Page> page = document->page(index);
        // Pages that fail to load are skipped, so list positions can differ from page numbers.
        if (page)
            texts.append(page->text(QRectF()));
    }
    return texts;
}
