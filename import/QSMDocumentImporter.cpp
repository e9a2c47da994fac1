/*
 * Turns a local file into attributed text, choosing the reader by what the file holds.
 * attributedStringWithURL accepts a local regular file or an .rtfd folder, refuses files within
 * the size bound whose first 64 KB show binary data, reads at most kMaximumFileSize bytes, then
 * tries RTF, ZIP packages (DOCX before OpenDocument), flat OpenDocument XML, Markdown, HTML and
 * finally plain text, in that order. Every failure passes through fail, which logs the message and
 * hands it to the caller when error is not null. Each read helper wraps one reader and prefixes
 * its reason with the native path.
 */
#include "QSMDocumentImporter.h"

#include "QSMDocxTextReader.h"
#include "QSMHTMLReader.h"
#include "QSMImportLog.h"
#include "QSMMarkdownReader.h"
#include "QSMOpenDocumentTextReader.h"
#include "QSMPlainTextDecoder.h"
#include "QSMRTFReader.h"
#include "QSMUserDefaultsController.h"
#include "QSMZipArchive.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("QSMDocumentImporter", text);
}

QString cannotRead(const QString &reason)
{
    return tr("The file could not be read: %1").arg(reason);
}

// Returns the empty result typed for the read functions, so that each failure path is a single
// return.
std::optional<QSMAttributedString> fail(QString *error, const QString &message)
{
    qCDebug(qsmImportLog) << message;
    if (error)
        *error = message;
    return std::nullopt;
}

std::optional<QByteArray> readBoundedFile(const QString &path, QString *error)
{
    const QString shownPath = QDir::toNativeSeparators(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = cannotRead(tr("%1 (%2).").arg(shownPath, file.errorString()));
        return std::nullopt;
    }
    // The lambda's std::nullopt converts to an empty optional<QByteArray> at both of its uses.
    const auto tooLarge = [&] {
        if (error)
            *error = cannotRead(tr("%1 is larger than %2 MB.")
                                    .arg(shownPath)
                                    .arg(QSMDocumentImporter::kMaximumFileSize >> 20));
        return std::nullopt;
    };
    // Checked before reading and again after, since the file may grow between size() and
    // readAll().
    if (file.size() > QSMDocumentImporter::kMaximumFileSize)
        return tooLarge();
    QByteArray bytes = file.readAll();
    if (bytes.size() > QSMDocumentImporter::kMaximumFileSize)
        return tooLarge();
    return bytes;
}

bool isZipArchive(QByteArrayView bytes)
{
    return bytes.startsWith("PK\x03\x04");
}

// Whether the file's first bytes already show binary data that no reader takes, so that a large
// binary file is refused without being read whole.
bool startsWithBinaryData(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Only the first 64 KB are read, whatever the file's size; RTF and ZIP starts are let through
    // because their own readers take those bytes.
    const QByteArray start = file.read(64 * 1024);
    return !QSMRTFReader::isRTF(start) && !isZipArchive(start) &&
           QSMPlainTextDecoder::startLooksBinary(start);
}

bool zipHoldsPart(const QString &path, const QString &partName)
{
    // A null error pointer: an archive that cannot be opened simply counts as not holding the
    // part. Names must match in case.
    const std::unique_ptr<QSMZipArchive> archive = QSMZipArchive::openFile(path, nullptr);
    return archive && archive->indexOf(partName, Qt::CaseSensitive) >= 0;
}

bool hasMimeType(const QString &path, const QString &typeName)
{
    return QMimeDatabase().mimeTypeForFile(path).inherits(typeName);
}

bool looksLikeHtml(const QString &path, QByteArrayView bytes)
{
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    // The type found from name and content decides first; otherwise the first 1024 bytes,
    // lowercased and stripped of a UTF-8 byte order mark and surrounding whitespace, are tested.
    if (type.inherits(QStringLiteral("text/html")) || type.inherits(QStringLiteral("application/xhtml+xml")))
        return true;
    QByteArray start = bytes.first(std::min<qsizetype>(bytes.size(), 1024)).toByteArray().toLower();
    if (start.startsWith("\xef\xbb\xbf"))
        start.remove(0, 3);
    start = start.trimmed();
    // "<!DOCTYPE HTML>" passes the first test; "<?xml version="1.0"?><html>" passes the second,
    // starting with '<' and containing "<html".
    return start.startsWith("<!doctype html") || (start.startsWith('<') && start.contains("<html"));
}

std::optional<QSMAttributedString> readRTF(const QString &path, const QByteArray &bytes, QString *error)
{
    QString reason;
    auto result = QSMRTFReader::read(bytes, &reason);
    if (!result)
        return fail(error, cannotRead(tr("%1: %2").arg(QDir::toNativeSeparators(path), reason)));
    return result;
}

std::optional<QSMAttributedString> readRTFD(const QString &directory, QString *error)
{
    // An .rtfd folder is read only through its TXT.rtf; its other files are ignored.
    const QString path = QDir(directory).filePath(QStringLiteral("TXT.rtf"));
    if (!QFileInfo(path).isFile())
        return fail(error,
                    cannotRead(tr("%1 holds no TXT.rtf document.").arg(QDir::toNativeSeparators(directory))));
    QString reason;
    // readBoundedFile's message is already complete, so it is passed on without another prefix.
    const auto bytes = readBoundedFile(path, &reason);
    if (!bytes)
        return fail(error, reason);
    return readRTF(path, *bytes, error);
}

std::optional<QSMAttributedString> readHtml(const QString &path, const QByteArray &bytes, QString *error)
{
    QString reason;
    const auto html = QSMPlainTextDecoder::decode(bytes, &reason);
    if (!html)
        return fail(error, cannotRead(tr("%1: %2").arg(QDir::toNativeSeparators(path), reason)));
    // HTML bytes are decoded by QSMPlainTextDecoder, like plain text, before the HTML reader sees
    // them.
    return QSMHTMLReader::read(*html);
}

std::optional<QSMAttributedString> readDocx(const QString &path, QString *error)
{
    QString reason;
    // The DOCX reader opens the file by its path, so the bytes already read are not passed on.
    auto result = QSMDocxTextReader::attributedStringFromDocxFile(path, &reason);
    if (!result)
        return fail(error, cannotRead(tr("%1: %2").arg(QDir::toNativeSeparators(path), reason)));
    return result;
}

std::optional<QSMAttributedString> readOpenDocument(const QString &path, const QByteArray &bytes, bool flat,
                                                    QString *error)
{
    QString reason;
    // flat selects the single-XML form; otherwise the bytes are the zipped package.
    auto result = flat ? QSMOpenDocumentTextReader::attributedStringFromFlatXml(bytes, &reason)
                       : QSMOpenDocumentTextReader::attributedStringFromOdtData(bytes, &reason);
    if (!result)
        return fail(error, cannotRead(tr("%1: %2").arg(QDir::toNativeSeparators(path), reason)));
    return result;
}

std::optional<QSMAttributedString> readMarkdown(const QString &path, const QByteArray &bytes, QString *error)
{
    QString reason;
    const auto text = QSMPlainTextDecoder::decode(bytes, &reason);
    if (!text)
        return fail(error, cannotRead(tr("%1: %2").arg(QDir::toNativeSeparators(path), reason)));
    return QSMMarkdownReader::attributedStringFromMarkdown(*text);
}

std::optional<QSMAttributedString> readPlainText(const QString &path, const QByteArray &bytes, QString *error)
{
    QString reason;
    const auto text = QSMPlainTextDecoder::decode(bytes, &reason);
    if (!text)
        return fail(error, cannotRead(tr("%1: %2").arg(QDir::toNativeSeparators(path), reason)));
    return QSMAttributedString(*text);
}

} // namespace

QString QSMDocumentImporter::reasonPathCannotBeReached(const QString &path)
{
    struct stat status
    {
    };
    // stat follows links, so a dangling link or a link loop gets its errno here; any success means
    // the path leads somewhere and the reason is empty.
    if (::stat(QFile::encodeName(path).constData(), &status) == 0)
        return QString();
    return QString::fromLocal8Bit(std::strerror(errno));
}

std::optional<QSMAttributedString> QSMDocumentImporter::attributedStringWithURL(const QUrl &fileUrl,
                                                                                QString *error)
{
    if (!fileUrl.isLocalFile())
        return fail(error, cannotRead(tr("%1 is not a local file.").arg(fileUrl.toDisplayString())));
    const QString path = fileUrl.toLocalFile();
    const QString shownPath = QDir::toNativeSeparators(path);
    const QFileInfo info(path);
    // exists() follows links too, so a dangling link ends here with stat's reason.
    if (!info.exists())
        return fail(error, cannotRead(tr("%1 (%2).").arg(shownPath, reasonPathCannotBeReached(path))));
    if (info.isDir()) {
        // The suffix matches in any case: "Notes.RTFD" is read as well.
        if (info.fileName().endsWith(QStringLiteral(".rtfd"), Qt::CaseInsensitive))
            return readRTFD(path, error);
        return fail(error, cannotRead(tr("%1 is a folder, not a document.").arg(shownPath)));
    }
    if (!info.isFile())
        return fail(error, cannotRead(tr("%1 is not a regular file.").arg(shownPath)));

    QString reason;
    // Only files within the bound are sniffed; larger ones fail in readBoundedFile on their size
    // before any byte is read.
    if (info.size() <= kMaximumFileSize && startsWithBinaryData(path))
        return fail(error,
                    cannotRead(tr("%1: %2").arg(shownPath, tr("The file holds binary data, not text."))));
    const auto bytes = readBoundedFile(path, &reason);
    if (!bytes)
        return fail(error, reason);

    // Content decides before any type lookup, so RTF in a file named .txt still reads as RTF.
    if (QSMRTFReader::isRTF(*bytes))
        return readRTF(path, *bytes, error);
    if (isZipArchive(*bytes)) {
        // ZIP support may be unavailable at run time; its reason goes to the user.
        if (!QSMZipArchive::isAvailable(&reason))
            return fail(error, cannotRead(tr("%1: %2").arg(shownPath, reason)));
        // word/document.xml is tested first, so a package holding both parts reads as DOCX; each
        // test opens the archive anew.
        if (zipHoldsPart(path, QStringLiteral("word/document.xml")))
            return readDocx(path, error);
        if (zipHoldsPart(path, QStringLiteral("content.xml")))
            return readOpenDocument(path, *bytes, false, error);
        return fail(error, cannotRead(tr("%1 is an archive, not a text document.").arg(shownPath)));
    }
    if (QSMOpenDocumentTextReader::looksLikeFlatXml(*bytes) ||
        hasMimeType(path, QStringLiteral("application/vnd.oasis.opendocument.text-flat-xml")))
        return readOpenDocument(path, *bytes, true, error);
    // Markdown is recognised only by MIME type; with the preference set, the file goes on to the
    // HTML test and then plain text.
    if (hasMimeType(path, QStringLiteral("text/markdown")) &&
        !QSMUserDefaultsController::shouldCountMarkdownAsPlainText())
        return readMarkdown(path, *bytes, error);
    if (looksLikeHtml(path, *bytes))
        return readHtml(path, *bytes, error);
    // Everything left, unknown types included, is decoded as plain text.
    return readPlainText(path, *bytes, error);
}
