#include "QSMExtensionText.h"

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

namespace QSMExtensionText {

QTextDocumentFragment fromHtml(const QString &html)
{
    QSMDocumentWithoutResources document;
    document.setHtml(html);
    return QTextDocumentFragment(&document);
}

QTextDocumentFragment fromPlainText(const QString &text)
{
    return QTextDocumentFragment::fromPlainText(text);
}

} // namespace QSMExtensionText
