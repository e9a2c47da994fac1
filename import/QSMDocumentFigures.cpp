/*
 * Produces a document's figures either from a DOCX package, by extraction and QSMDocxMetaData, or
 * from the attributed text the loading rules give any other document. Bytes in memory are stored
 * in a temporary file and counted as a file.
 */
#include "QSMDocumentFigures.h"

#include "QSMDocXUnzipper.h"
#include "QSMDocxMetaData.h"
#include "QSMFigureCounting.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace QSMDocumentFigures {

std::optional<QSMTallierStats> statsOfDocxFile(const QUrl &url, QString *error)
{
    // The bound is checked before extraction; the shift by 20 turns the byte limit into whole
    // megabytes for the message, rounding down.
    if (QFileInfo(url.toLocalFile()).size() > QSMDocumentLoadingRules::kMaximumDocxFileSize) {
        *error = QStringLiteral("The document is larger than %1 MB.")
                     .arg(QSMDocumentLoadingRules::kMaximumDocxFileSize >> 20);
        return std::nullopt;
    }
    QSMDocXUnzipper unzipper;
    unzipper.unzipDocXFile(url);
    QString metaDataError;
    const std::optional<QSMDocxMetaData> metaData =
        QSMDocxMetaData::initWithQSMDocXUnzipper(unzipper, &metaDataError);
    // Removed before the result is checked, so the extracted files are gone on success and failure
    // alike; the destructor's later call then does nothing.
    unzipper.cleanUpAndInvalidateInstance();
    if (!metaData) {
        *error = QStringLiteral("The data is not a readable DOCX document: %1").arg(metaDataError);
        return std::nullopt;
    }
    return metaData->figures().stats;
}

std::optional<QSMTallierStats> statsOfDocxData(const QByteArray &data, QString *error)
{
    // The package reader works on a file: a private copy that goes away with its directory.
    const QTemporaryDir directory;
    if (!directory.isValid()) {
        *error =
            QStringLiteral("No temporary directory for the DOCX document: %1").arg(directory.errorString());
        return std::nullopt;
    }
    // QTemporaryDir removes this file with its folder when directory goes out of scope, after
    // statsOfDocxFile has returned.
    const QString path = directory.filePath(QStringLiteral("document.docx"));
    QFile file(path);
    // A short write counts as a failure.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.flush()) {
        *error = QStringLiteral("The DOCX document cannot be stored: %1").arg(file.errorString());
        return std::nullopt;
    }
    file.close();
    return statsOfDocxFile(QUrl::fromLocalFile(path), error);
}

std::optional<QSMTallierStats> statsOfURL(const QUrl &url, QSMDocumentCaller caller, QString *error)
{
    const std::optional<QSMLoadedDocument> document = QSMDocumentLoadingRules::load(url, caller, error);
    if (!document)
        return std::nullopt;
    // On the DOCX route the file is read again from disk by its own rules, and the loaded
    // attributedString is not used.
    if (document->route == QSMDocumentRoute::DocxFile)
        return statsOfDocxFile(url, error);
    return QSMFigureCounting::statsOfAttributedString(*document->attributedString);
}

} // namespace QSMDocumentFigures
