#pragma once

#include <QHash>
#include <QLoggingCategory>
#include <QString>
#include <QUrl>
#include <optional>

Q_DECLARE_LOGGING_CATEGORY(qsmDocxLog)

// Extracts the three parts of a DOCX package that the DOCX figures need into a private temporary
// directory T (mode 0700): E/word/document.xml, E/word/fontTable.xml and E/docProps/app.xml, with
// E = T/<file name without its extension>. Parts are read from the package by name, with bounded
// sizes; nothing in the archive decides where a file is written.
//
// Used once: unzipDocXFile(), then a QSMDocxMetaData made from it, then
// cleanUpAndInvalidateInstance() (also run on destruction), which removes T and everything in it.
// T's name carries the process id, so that folders left by a process that ended without cleaning up
// (killed, crashed) are removed by the next one.
class QSMDocXUnzipper
{
public:
    QSMDocXUnzipper() = default;
    ~QSMDocXUnzipper();
    QSMDocXUnzipper(const QSMDocXUnzipper &) = delete;
    QSMDocXUnzipper &operator=(const QSMDocXUnzipper &) = delete;

    // Reports no result: on failure the part URLs stay empty or name files that do not exist.
    void unzipDocXFile(const QUrl &docxFileURL);

    // A new, empty, private directory under the system's temporary directory, or nothing with the
    // error (and errno in `errorCode`) set.
    static std::optional<QUrl> createTemporaryWorkingDirectoryError(QString *error, int *errorCode = nullptr);

    // Removes the temporary directory with everything in it; errors are ignored. The properties
    // keep their values.
    void cleanUpAndInvalidateInstance();

    QUrl originalUnzippedDocXFileURL() const { return m_originalUnzippedDocXFileURL; }
    QUrl documentXMLURL() const { return m_documentXMLURL; }
    QUrl fontTableXMLURL() const { return m_fontTableXMLURL; }
    QUrl documentInfoXMLURL() const { return m_documentInfoXMLURL; }
    QUrl parentDirectoryForCleanUp() const { return m_parentDirectoryForCleanUp; }

    // Why the part at this URL (one of the three above) was not extracted although the package
    // may hold it: too large, damaged, or the package itself unreadable. Empty when it was
    // extracted or the package has no such part.
    QString refusalOfPart(const QUrl &partURL) const { return m_refusals.value(partURL); }

    // Removes extraction folders of this user's earlier processes that no longer run. Returns
    // how many were removed.
    static int removeStaleExtractionFolders();

private:
    QUrl m_originalUnzippedDocXFileURL;
    QUrl m_documentXMLURL;
    QUrl m_fontTableXMLURL;
    QUrl m_documentInfoXMLURL;
    QUrl m_parentDirectoryForCleanUp;
    QHash<QUrl, QString> m_refusals;
    bool m_cleanedUp = false;
};
