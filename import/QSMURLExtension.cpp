/*
 * Decides which importer suits a file URL. Most tests go through conformsTo. It looks up the MIME
 * type of an existing local file by name and content, then asks whether that type is the wanted
 * one or inherits it. The RTFD and PDF tests look only at the path.
 */
#include "QSMURLExtension.h"

#include <QFileInfo>
#include <QMimeDatabase>

namespace {

std::optional<QMimeType> mimeTypeOfExistingFile(const QUrl &url)
{
    if (!url.isLocalFile())
        return std::nullopt;
    const QFileInfo info(url.toLocalFile());
    if (!info.exists())
        return std::nullopt;
    // QMimeType::inherits also holds for the type itself, so an exact match passes.
    return QMimeDatabase().mimeTypeForFile(info);
}

bool conformsTo(const QUrl &url, const QString &typeName)
{
    const auto type = mimeTypeOfExistingFile(url);
    return type && type->inherits(typeName);
}

} // namespace

namespace QSMExtension {

bool doesConformToDocXFileUTI(const QUrl &url)
{
    return conformsTo(
        url, QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document"));
}

bool doesConformToRTFFileUTI(const QUrl &url)
{
    return conformsTo(url, QStringLiteral("text/rtf"));
}

bool doesConformToRTFDFileUTI(const QUrl &url)
{
    if (!url.isLocalFile())
        return false;
    const QFileInfo info(url.toLocalFile());
    // A folder with the suffix is enough; its contents are not checked.
    return info.isDir() && info.suffix().compare(u"rtfd", Qt::CaseInsensitive) == 0;
}

bool doesConformToOpenDocumentTextFileUTI(const QUrl &url)
{
    return conformsTo(url, QStringLiteral("application/vnd.oasis.opendocument.text")) ||
           conformsTo(url, QStringLiteral("application/vnd.oasis.opendocument.text-template")) ||
           conformsTo(url, QStringLiteral("application/vnd.oasis.opendocument.text-flat-xml"));
}

bool doesConformToPlainTextFileUTI(const QUrl &url)
{
    return conformsTo(url, QStringLiteral("text/plain"));
}

bool hasPDFPathExtension(const QUrl &url)
{
    // Uses the URL path alone, so remote or missing files pass too. The suffix is what follows the
    // last dot: report.PDF passes, report.pdf.gz fails.
    return QFileInfo(url.path()).suffix().compare(u"pdf", Qt::CaseInsensitive) == 0;
}

} // namespace QSMExtension
