#include "QSMTallierCounting.h"

#include "QSMAttributedStringExtension.h"
#include "QSMDocXUnzipper.h"
#include "QSMDocxMetaData.h"
#include "QSMRTFReader.h"
#include "QSMStringExtension.h"
#include "TallierModel.h"
#include "TallierServiceProtocol.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtConcurrent>
#include <optional>

namespace QSMTallierCounting {

namespace {

Failure unreadable(const QString &message)
{
    return {QString::fromLatin1(TallierServiceProtocol::UnreadableDataError), message};
}

std::optional<Failure> checkSize(const QByteArray &data)
{
    if (data.isEmpty())
        return unreadable(QStringLiteral("The document is empty."));
    if (data.size() > TallierServiceProtocol::MaximumDataSize)
        return Failure{QString::fromLatin1(TallierServiceProtocol::DataTooLargeError),
                       QStringLiteral("The document has %1 bytes; at most %2 bytes can be counted.")
                           .arg(data.size())
                           .arg(TallierServiceProtocol::MaximumDataSize)};
    return std::nullopt;
}

} // namespace

QSMTallierStats statsOfAttributedString(const QSMAttributedString &string)
{
    // The statistics model's figures, with the text rules running beside the line measuring,
    // which takes most of the time.
    const QString &text = string.string();
    QFuture<QSMTextCounts> textCounts =
        QtConcurrent::run([&text] { return QSMTextCounter(QSMCountingOptions::current()).countAll(text); });
    const auto lines = static_cast<quint64>(QSMExtension::numberOfLines(string));
    const QSMTextCounts counts = textCounts.result();
    return {static_cast<quint64>(counts.words),
            static_cast<quint64>(counts.charactersNotIncludingWhiteSpace),
            static_cast<quint64>(text.size()),
            static_cast<quint64>(counts.sentences),
            lines,
            static_cast<quint64>(counts.hardLineBreaks),
            static_cast<quint64>(counts.paragraphs),
            static_cast<quint64>(counts.indentedParagraphs)};
}

Result countRTFData(const QByteArray &data)
{
    if (const auto failure = checkSize(data))
        return *failure;
    if (!QSMRTFReader::isRTF(data))
        return unreadable(QStringLiteral("The data is not an RTF document."));
    QString error;
    const std::optional<QSMAttributedString> string = QSMRTFReader::read(data, &error);
    if (!string)
        return unreadable(QStringLiteral("The RTF document cannot be read: %1").arg(error));
    return statsOfAttributedString(*string);
}

Result countDocXData(const QByteArray &data)
{
    if (const auto failure = checkSize(data))
        return *failure;
    // The package reader works on a file: a private copy that goes away with its directory.
    const QTemporaryDir directory;
    if (!directory.isValid())
        return unreadable(
            QStringLiteral("No temporary directory for the DOCX document: %1").arg(directory.errorString()));
    const QString path = directory.filePath(QStringLiteral("document.docx"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.flush())
        return unreadable(QStringLiteral("The DOCX document cannot be stored: %1").arg(file.errorString()));
    file.close();

    QSMDocXUnzipper unzipper;
    unzipper.unzipDocXFile(QUrl::fromLocalFile(path));
    QString error;
    const std::optional<QSMDocxMetaData> metaData =
        QSMDocxMetaData::initWithQSMDocXUnzipper(unzipper, &error);
    unzipper.cleanUpAndInvalidateInstance();
    if (!metaData)
        return unreadable(QStringLiteral("The data is not a readable DOCX document: %1").arg(error));
    TallierModel model;
    model.setDocXMetaDataToFormat(metaData->figures());
    return model.statsRepresentation();
}

} // namespace QSMTallierCounting
