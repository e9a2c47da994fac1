#include "QSMHTMLReader.h"

#include "QSMHtmlNesting.h"

#include <QTextDocument>
#include <QUrl>
#include <QVariant>

namespace {

// The HTML parser asks its document for linked style sheets while it reads.
class QSMDocumentWithoutResources : public QTextDocument
{
protected:
    QVariant loadResource(int, const QUrl &) override { return QByteArray(); }
};

} // namespace

QSMAttributedString QSMHTMLReader::read(const QString &html)
{
    QSMDocumentWithoutResources document;
    document.setHtml(QSMHtmlNesting::flattened(html));
    return QSMAttributedString::fromTextDocument(document);
}
