/*
 * Keeps the copied fragment in a shared Copy and converts it to one of its three formats only
 * inside retrieveData(), under the Copy's mutex. copy() hands out the same shared object, so every
 * reader must take that same lock. Any other format is left to QMimeData.
 */
#include "QSMFragmentMimeData.h"

#include <QBuffer>
#include <QTextDocumentWriter>

namespace {

const QString PlainText = QStringLiteral("text/plain");
const QString Html = QStringLiteral("text/html");
const QString OpenDocumentText = QStringLiteral("application/vnd.oasis.opendocument.text");

} // namespace

QSMFragmentMimeData::QSMFragmentMimeData(QTextDocumentFragment fragment) : m_copy(std::make_shared<Copy>())
{
    m_copy->fragment = std::move(fragment);
}

QStringList QSMFragmentMimeData::formats() const
{
    return {PlainText, Html, OpenDocumentText};
}

QVariant QSMFragmentMimeData::retrieveData(const QString &mimeType, QMetaType type) const
{
    // The lock is held for the whole conversion, so no holder of copy() reads the fragment at the
    // same time.
    const QMutexLocker lock(&m_copy->reading);
    if (mimeType == PlainText)
        return m_copy->fragment.toPlainText();
    if (mimeType == Html)
        return m_copy->fragment.toHtml().toUtf8();
    if (mimeType == OpenDocumentText) {
        QBuffer buffer;
        // The ODF writer writes the OpenDocument bytes into the in-memory buffer.
        QTextDocumentWriter writer(&buffer, "ODF");
        writer.write(m_copy->fragment);
        return buffer.data();
    }
    return QMimeData::retrieveData(mimeType, type);
}
