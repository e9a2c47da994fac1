/*
 * Decides which dropped files are accepted, which route each caller takes for a file, and loads
 * the document along that route. routeForURL picks the route from the caller and the file's type
 * tests. load calls it, then either extracts PDF text or runs the importer, logs importer failures
 * in the caller's own words, and fills the optional error string. The DocxFile route comes back
 * without text; its bytes are read separately by docxFileData. Every member is static and no state
 * is shared between calls.
 */
#include "QSMDocumentLoadingRules.h"

#include "QSMDocumentImporter.h"
#include "QSMImportLog.h"
#include "QSMPDFText.h"
#include "QSMURLExtension.h"

#include <QFile>
#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(qsmDocumentLoadingLog, "com.QSM.documentLoading")

void logImportError(QSMDocumentCaller caller, const QUrl &url, const QString &error)
{
    // Each caller gets its own wording. WatchedFileReload writes to the watcher's category and
    // names the URL. CountCommand writes nothing.
    switch (caller) {
    case QSMDocumentCaller::DropWell:
        qCCritical(qsmDocumentLoadingLog, "Error loading attributed string: %s", qUtf8Printable(error));
        break;
    case QSMDocumentCaller::MultipleDocumentWindow:
        qCCritical(qsmDocumentLoadingLog, "Loading attributed string failed with error %s",
                   qUtf8Printable(error));
        break;
    case QSMDocumentCaller::WatcherStart:
        qCCritical(qsmDocumentLoadingLog, "Error loading attributed string %s", qUtf8Printable(error));
        break;
    case QSMDocumentCaller::WatchedFileReload:
        qCCritical(qsmWatchFileModelLog, "failed to load attributed string for file at %s. Error %s",
                   qUtf8Printable(url.toString()), qUtf8Printable(error));
        break;
    case QSMDocumentCaller::CountCommand:
        break;
    }
}

} // namespace

bool QSMDocumentLoadingRules::isAcceptableDroppedFileURL(const QUrl &url)
{
    // A non-local URL is refused whatever its type. PDF is recognised only by its path extension;
    // the other formats by type conformance.
    return url.isLocalFile() &&
           (QSMExtension::doesConformToRTFFileUTI(url) || QSMExtension::doesConformToRTFDFileUTI(url) ||
            QSMExtension::doesConformToPlainTextFileUTI(url) || QSMExtension::doesConformToDocXFileUTI(url) ||
            QSMExtension::doesConformToOpenDocumentTextFileUTI(url) ||
            QSMExtension::hasPDFPathExtension(url));
}

QList<QUrl> QSMDocumentLoadingRules::acceptableDroppedFileURLs(const QList<QUrl> &urls)
{
    // Keeps the input order. The result is empty when no URL passes, including for an empty input.
    QList<QUrl> accepted;
    for (const QUrl &url : urls) {
        if (isAcceptableDroppedFileURL(url))
            accepted.append(url);
    }
    return accepted;
}

QSMDocumentRoute QSMDocumentLoadingRules::routeForURL(const QUrl &url, QSMDocumentCaller caller)
{
    // The order of the tests decides URLs that pass both the PDF extension and the DOCX test. For
    // such a URL, DropWell and CountCommand give PDFText, while MultipleDocumentWindow gives
    // DocxFile. The watcher callers never give PDFText: a PDF goes to Import. A DOCX from the drop
    // well is both imported and sent whole (ImportAndDocxFile); from the counter it is only sent
    // (DocxFile).
    switch (caller) {
    case QSMDocumentCaller::DropWell:
        if (QSMExtension::hasPDFPathExtension(url))
            return QSMDocumentRoute::PDFText;
        return QSMExtension::doesConformToDocXFileUTI(url) ? QSMDocumentRoute::ImportAndDocxFile
                                                           : QSMDocumentRoute::Import;
    case QSMDocumentCaller::CountCommand:
        if (QSMExtension::hasPDFPathExtension(url))
            return QSMDocumentRoute::PDFText;
        return QSMExtension::doesConformToDocXFileUTI(url) ? QSMDocumentRoute::DocxFile
                                                           : QSMDocumentRoute::Import;
    case QSMDocumentCaller::MultipleDocumentWindow:
        if (QSMExtension::doesConformToDocXFileUTI(url))
            return QSMDocumentRoute::DocxFile;
        return QSMExtension::hasPDFPathExtension(url) ? QSMDocumentRoute::PDFText : QSMDocumentRoute::Import;
    case QSMDocumentCaller::WatcherStart:
    case QSMDocumentCaller::WatchedFileReload:
        return QSMExtension::doesConformToDocXFileUTI(url) ? QSMDocumentRoute::DocxFile
                                                           : QSMDocumentRoute::Import;
    }
    // Reached only when `caller` holds a value outside the listed enumerators.
    return QSMDocumentRoute::Import;
}

std::optional<QSMLoadedDocument> QSMDocumentLoadingRules::load(const QUrl &url, QSMDocumentCaller caller,
                                                               QString *error)
{
    QSMLoadedDocument document;
    document.route = routeForURL(url, caller);
    switch (document.route) {
    case QSMDocumentRoute::DocxFile:
        // No text is loaded here; the caller fetches the bytes with docxFileData().
        return document;
    case QSMDocumentRoute::PDFText:
        if (caller == QSMDocumentCaller::DropWell)
            qCDebug(qsmDocumentLoadingLog, "pdf.");
        document.attributedString = QSMExtension::attributedStringFromPDFFileURL(url);
        // A failed PDF extraction is not logged. The message tells missing PDF support apart from
        // an unreadable or textless document. The counter's wording is lowercase without a final
        // period.
        if (!document.attributedString) {
            if (error && !QSMExtension::isPDFSupportAvailable())
                *error = caller == QSMDocumentCaller::CountCommand
                             ? QStringLiteral("PDF support is missing, PDF documents cannot be read")
                             : QStringLiteral("PDF support is missing, PDF documents cannot be read.");
            else if (error)
                *error = caller == QSMDocumentCaller::CountCommand
                             ? QStringLiteral("the PDF document cannot be opened or has no pages")
                             : QStringLiteral("The PDF document has no text that can be read.");
            return std::nullopt;
        }
        return document;
    case QSMDocumentRoute::Import:
    case QSMDocumentRoute::ImportAndDocxFile: {
        QString importError;
        document.attributedString = QSMDocumentImporter::attributedStringWithURL(url, &importError);
        if (!document.attributedString) {
            // Logged before the message is copied, so a null `error` still leaves a log line.
            logImportError(caller, url, importError);
            if (error)
                *error = importError;
            return std::nullopt;
        }
        return document;
    }
    }
    return std::nullopt;
}

std::optional<QByteArray> QSMDocumentLoadingRules::docxFileData(const QUrl &url, QString *error)
{
    // The QFile is built before the locality test, so that on open failure its errorString() can
    // be returned.
    QFile file(url.toLocalFile());
    if (!url.isLocalFile() || !file.open(QIODevice::ReadOnly)) {
        if (error)
            *error =
                url.isLocalFile() ? file.errorString() : QStringLiteral("The document is not a local file.");
        return std::nullopt;
    }
    // At most one byte over the limit is read, so an oversized file is detected without loading it
    // whole. With the limit of 134217728 bytes, a result of 134217729 bytes fails with "larger
    // than 128 MB" (134217728 >> 20 = 128).
    QByteArray bytes = file.read(kMaximumDocxFileSize + 1);
    if (bytes.size() > kMaximumDocxFileSize) {
        if (error)
            *error = QStringLiteral("The document is larger than %1 MB.").arg(kMaximumDocxFileSize >> 20);
        return std::nullopt;
    }
    return bytes;
}
