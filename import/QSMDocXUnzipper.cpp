/*
 * Extracts the main document, font table and document-info parts of a DOCX package into a new
 * private folder under the temporary directory, and removes that folder again. unzipDocXFile first
 * removes any earlier folder of this instance, and on its first call in the process sweeps away
 * folders left by this user's processes that have ended. It then makes a folder whose name carries
 * the process id and copies each part the package holds into a new owner-only file. Failures are
 * not returned but recorded per part URL in m_refusals, and the part URLs are set whether or not
 * their files were written. cleanUpAndInvalidateInstance removes the folder at most once per
 * extraction, and the destructor calls it again harmlessly.
 */
#include "QSMDocXUnzipper.h"

#include "QSMDocxTextReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

Q_LOGGING_CATEGORY(qsmDocxLog, "com.QSM.docx")

namespace {

// The name of the extraction folder: the file name without its last extension. Names that would
// point outside the temporary directory ("", ".", "..") are replaced.
QString extractionFolderName(const QString &fileName)
{
    // dot > 0 keeps a leading dot as part of the name: ".hidden" stays ".hidden", "Report.docx"
    // gives "Report" and "a.b.docx" gives "a.b".
    const qsizetype dot = fileName.lastIndexOf(u'.');
    const QString stem = dot > 0 ? fileName.left(dot) : fileName;
    if (stem.isEmpty() || stem == u"." || stem == u"..")
        return QStringLiteral("document");
    return stem;
}

// The folder template, the entryList filter of the stale-folder sweep and the length skipped by
// creatorOf all use this one prefix.
constexpr auto kFolderPrefix = "QSMDocX-";

// Copies the part into a new file that only the user can read, in steps.
bool extractPrivateFile(const QSMDocxPackage &package, const QString &partName, qint64 maximumSize,
                        const QString &path, QString *error)
{
    // The destination may lie in a subfolder such as word/ or docProps/ that does not exist yet.
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        *error = QStringLiteral("No folder for the part %1.").arg(partName);
        return false;
    }
    QFile file(path);
    // NewOnly makes the open fail when anything already exists at the path, so an existing file is
    // never opened or overwritten.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        *error = QStringLiteral("The part %1 could not be written: %2").arg(partName, file.errorString());
        return false;
    }
    // Owner-only read and write, set before any bytes of the part are copied in.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // On a failed copy or flush the file is removed, so that no half-written part is left at the
    // path.
    if (package.copyPart(partName, maximumSize, file, error) && file.flush())
        return true;
    file.remove();
    return false;
}

// The id of the process that made an extraction folder, from its name "QSMDocX-<pid>-XXXXXX".
std::optional<pid_t> creatorOf(const QString &folderName)
{
    // sliced relies on the name starting with the prefix, which the entryList filter ensures: for
    // "QSMDocX-4711-ab12Cd", rest is "4711-ab12Cd" and the pid is 4711.
    const QStringView rest = QStringView(folderName).sliced(qstrlen(kFolderPrefix));
    const qsizetype dash = rest.indexOf(u'-');
    bool ok = false;
    // A name with no dash, a leading dash or a non-numeric id gives no pid; zero and negative
    // values are refused as well, since kill treats them as process groups.
    const qlonglong pid = dash > 0 ? rest.left(dash).toLongLong(&ok) : 0;
    if (!ok || pid <= 0)
        return std::nullopt;
    return pid_t(pid);
}

} // namespace

QSMDocXUnzipper::~QSMDocXUnzipper()
{
    cleanUpAndInvalidateInstance();
}

std::optional<QUrl> QSMDocXUnzipper::createTemporaryWorkingDirectoryError(QString *error, int *errorCode)
{
    // The process id placed here is what creatorOf later reads back; mkdtemp replaces the six X's
    // with a unique suffix and creates the folder with mode 0700.
    QByteArray pathTemplate = QFile::encodeName(QDir::tempPath() + u'/' + QLatin1StringView(kFolderPrefix) +
                                                QString::number(::getpid()) + QStringLiteral("-XXXXXX"));
    if (!::mkdtemp(pathTemplate.data())) {
        // errno is saved at once, before strerror or the QString calls can change it.
        const int code = errno;
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(code));
        if (errorCode)
            *errorCode = code;
        return std::nullopt;
    }
    // mkdtemp wrote the final name into pathTemplate in place.
    return QUrl::fromLocalFile(QFile::decodeName(pathTemplate));
}

int QSMDocXUnzipper::removeStaleExtractionFolders()
{
    int removed = 0;
    const QDir temporary(QDir::tempPath());
    const QStringList names = temporary.entryList({QLatin1StringView(kFolderPrefix) + u'*'},
                                                  QDir::Dirs | QDir::NoSymLinks | QDir::Hidden);
    for (const QString &name : names) {
        const std::optional<pid_t> creator = creatorOf(name);
        // Names without a readable pid, and this process's own folders, are skipped, so a folder
        // in use here is never removed.
        if (!creator || *creator == ::getpid())
            continue;
        // Only this user's own folders, and only when their process is gone.
        const QByteArray path = QFile::encodeName(temporary.filePath(name));
        // lstat does not follow links, so a link put in place after the listing fails the
        // directory test; the owner test leaves other users' folders alone.
        struct stat status;
        if (::lstat(path.constData(), &status) != 0 || !S_ISDIR(status.st_mode) ||
            status.st_uid != ::getuid())
            continue;
        // Signal 0 only probes for the process: success, or any error but ESRCH (such as EPERM),
        // means it may still run, so its folder stays.
        if (::kill(*creator, 0) == 0 || errno != ESRCH)
            continue;
        if (QDir(temporary.filePath(name)).removeRecursively())
            ++removed;
    }
    return removed;
}

void QSMDocXUnzipper::unzipDocXFile(const QUrl &docxFileURL)
{
    // A second package replaces the first one's directory.
    cleanUpAndInvalidateInstance();
    // The function-local static runs the sweep only on the first extraction in the process.
    static const int staleFoldersRemoved = removeStaleExtractionFolders();
    Q_UNUSED(staleFoldersRemoved);
    // Cleared first, so that an early return leaves no URLs of the previous package behind.
    m_documentXMLURL = m_fontTableXMLURL = m_documentInfoXMLURL = QUrl();
    m_refusals.clear();
    m_originalUnzippedDocXFileURL = docxFileURL;

    QString error;
    int code = 0;
    std::optional<QUrl> directory = createTemporaryWorkingDirectoryError(&error, &code);
    // EEXIST gets one retry with a new suffix; only a failure of that retry is logged.
    if (!directory && code == EEXIST) {
        directory = createTemporaryWorkingDirectoryError(&error, &code);
        if (!directory)
            qCCritical(qsmDocxLog, "FAILED to unzip docx file. %s", qUtf8Printable(error));
    }
    // An empty URL makes cleanUpAndInvalidateInstance do nothing; resetting m_cleanedUp lets the
    // new folder be removed.
    m_parentDirectoryForCleanUp = directory.value_or(QUrl());
    m_cleanedUp = false;
    if (!directory)
        return;

    // For the folder <temp>/QSMDocX-4711-ab12Cd and "Report.docx" this gives
    // <temp>/QSMDocX-4711-ab12Cd/Report.
    const QString extractionFolder =
        QDir(directory->toLocalFile())
            .filePath(extractionFolderName(QFileInfo(docxFileURL.toLocalFile()).fileName()));
    if (!QDir().mkpath(extractionFolder))
        return;
    const QDir root(extractionFolder);
    const QString documentPath = root.filePath(QStringLiteral("word/document.xml"));
    const QString fontTablePath = root.filePath(QStringLiteral("word/fontTable.xml"));
    const QString documentInfoPath = root.filePath(QStringLiteral("docProps/app.xml"));

    // Destination paths and size bounds are fixed here; only the source part names come from the
    // package, matched to these entries by index.
    const struct
    {
        QString path;
        qint64 maximumSize;
    } parts[] = {
        {documentPath, QSMDocxPackage::kMaximumMainDocumentSize},
        {fontTablePath, QSMDocxPackage::kMaximumAuxiliaryPartSize},
        {documentInfoPath, QSMDocxPackage::kMaximumAuxiliaryPartSize},
    };
    if (const auto package = QSMDocxPackage::openFile(docxFileURL.toLocalFile(), &error)) {
        // The main document's part name is asked of the package, while its destination stays
        // word/document.xml.
        const QString partNames[] = {package->mainDocumentPartName(), QStringLiteral("word/fontTable.xml"),
                                     QStringLiteral("docProps/app.xml")};
        for (std::size_t i = 0; i < std::size(parts); ++i) {
            // A part the package lacks is not a refusal, so refusalOfPart returns empty for it.
            if (!package->contains(partNames[i]))
                continue;
            if (extractPrivateFile(*package, partNames[i], parts[i].maximumSize, parts[i].path, &error))
                continue;
            qCDebug(qsmDocxLog, "Part %s not extracted: %s", qUtf8Printable(partNames[i]),
                    qUtf8Printable(error));
            // Keyed by the destination URL, the same value the URL getters return.
            m_refusals.insert(QUrl::fromLocalFile(parts[i].path), error);
        }
    } else {
        qCDebug(qsmDocxLog, "Package not extracted: %s", qUtf8Printable(error));
        // An unreadable package refuses all three parts with one message.
        for (const auto &part : parts)
            m_refusals.insert(QUrl::fromLocalFile(part.path), error);
    }

    // Set even when a part failed: callers find either the extracted file or, through
    // refusalOfPart, the reason it is missing.
    m_documentXMLURL = QUrl::fromLocalFile(documentPath);
    m_fontTableXMLURL = QUrl::fromLocalFile(fontTablePath);
    m_documentInfoXMLURL = QUrl::fromLocalFile(documentInfoPath);
}

void QSMDocXUnzipper::cleanUpAndInvalidateInstance()
{
    // The flag is set even when removal fails, so each folder is tried only once.
    if (m_parentDirectoryForCleanUp.isEmpty() || m_cleanedUp)
        return;
    QDir(m_parentDirectoryForCleanUp.toLocalFile()).removeRecursively();
    m_cleanedUp = true;
}
