#include "QSMDocXUnzipper.h"

#include "QSMDocxTextReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <cstring>

Q_LOGGING_CATEGORY(qsmDocxLog, "com.QSM.docx")

namespace {

// The name of the extraction folder: the file name without its last extension. Names that would
// point outside the temporary directory ("", ".", "..") are replaced.
QString extractionFolderName(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    const QString stem = dot > 0 ? fileName.left(dot) : fileName;
    if (stem.isEmpty() || stem == u"." || stem == u"..")
        return QStringLiteral("document");
    return stem;
}

bool writePrivateFile(const QString &path, const QByteArray &bytes)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return file.write(bytes) == bytes.size();
}

} // namespace

QSMDocXUnzipper::~QSMDocXUnzipper()
{
    cleanUpAndInvalidateInstance();
}

std::optional<QUrl> QSMDocXUnzipper::createTemporaryWorkingDirectoryError(QString *error, int *errorCode)
{
    QByteArray pathTemplate = QFile::encodeName(QDir::tempPath() + QStringLiteral("/QSMDocX-XXXXXX"));
    if (!::mkdtemp(pathTemplate.data())) {
        const int code = errno;
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(code));
        if (errorCode)
            *errorCode = code;
        return std::nullopt;
    }
    return QUrl::fromLocalFile(QFile::decodeName(pathTemplate));
}

void QSMDocXUnzipper::unzipDocXFile(const QUrl &docxFileURL)
{
    // A second package replaces the first one's directory.
    cleanUpAndInvalidateInstance();
    m_documentXMLURL = m_fontTableXMLURL = m_documentInfoXMLURL = QUrl();
    m_originalUnzippedDocXFileURL = docxFileURL;

    QString error;
    int code = 0;
    std::optional<QUrl> directory = createTemporaryWorkingDirectoryError(&error, &code);
    if (!directory && code == EEXIST) {
        directory = createTemporaryWorkingDirectoryError(&error, &code);
        if (!directory)
            qCCritical(qsmDocxLog, "FAILED to unzip docx file. %s", qUtf8Printable(error));
    }
    m_parentDirectoryForCleanUp = directory.value_or(QUrl());
    m_cleanedUp = false;
    if (!directory)
        return;

    const QString extractionFolder =
        QDir(directory->toLocalFile())
            .filePath(extractionFolderName(QFileInfo(docxFileURL.toLocalFile()).fileName()));
    if (!QDir().mkpath(extractionFolder))
        return;
    const QDir root(extractionFolder);
    const QString documentPath = root.filePath(QStringLiteral("word/document.xml"));
    const QString fontTablePath = root.filePath(QStringLiteral("word/fontTable.xml"));
    const QString documentInfoPath = root.filePath(QStringLiteral("docProps/app.xml"));

    if (const auto package = QSMDocxPackage::openFile(docxFileURL.toLocalFile(), &error)) {
        const struct
        {
            QString partName;
            qint64 maximumSize;
            QString path;
        } parts[] = {
            {package->mainDocumentPartName(), QSMDocxPackage::kMaximumMainDocumentSize, documentPath},
            {QStringLiteral("word/fontTable.xml"), QSMDocxPackage::kMaximumAuxiliaryPartSize, fontTablePath},
            {QStringLiteral("docProps/app.xml"), QSMDocxPackage::kMaximumAuxiliaryPartSize, documentInfoPath},
        };
        for (const auto &part : parts) {
            const auto bytes = package->readPart(part.partName, part.maximumSize, &error);
            if (bytes && !writePrivateFile(part.path, *bytes))
                error = QStringLiteral("%1 could not be written").arg(part.path);
            else if (bytes)
                continue;
            qCDebug(qsmDocxLog, "Part %s not extracted: %s", qUtf8Printable(part.partName),
                    qUtf8Printable(error));
        }
    } else {
        qCDebug(qsmDocxLog, "Package not extracted: %s", qUtf8Printable(error));
    }

    m_documentXMLURL = QUrl::fromLocalFile(documentPath);
    m_fontTableXMLURL = QUrl::fromLocalFile(fontTablePath);
    m_documentInfoXMLURL = QUrl::fromLocalFile(documentInfoPath);
}

void QSMDocXUnzipper::cleanUpAndInvalidateInstance()
{
    if (m_parentDirectoryForCleanUp.isEmpty() || m_cleanedUp)
        return;
    QDir(m_parentDirectoryForCleanUp.toLocalFile()).removeRecursively();
    m_cleanedUp = true;
}
