#pragma once

#include "QSMAttributedString.h"

#include <QByteArray>
#include <QList>
#include <QUrl>
#include <optional>

// Who loads a document; each caller has its own rule for DOCX and PDF files and its own log line.
enum class QSMDocumentCaller
{
    // The main window's drop well, and a single file chosen with the file chooser.
    DropWell,
    // Each file of the multiple-document window.
    MultipleDocumentWindow,
    // The menu-bar watcher when watching starts.
    WatcherStart,
    // The watcher when the watched file has changed.
    WatchedFileReload,
    // The command-line counter, which tells its failures itself.
    CountCommand,
};

// How a document becomes countable.
enum class QSMDocumentRoute
{
    // Read into text by the importer; counted as text.
    Import,
    // The text of the PDF's pages; counted as text.
    PDFText,
    // Not imported: the file's bytes go to the counting service's DOCX operation.
    DocxFile,
    // Read into text by the importer, and the file itself counted by the DOCX operation.
    ImportAndDocxFile,
};

struct QSMLoadedDocument
{
    QSMDocumentRoute route = QSMDocumentRoute::Import;
    // The text, for every route but DocxFile.
    std::optional<QSMAttributedString> attributedString;
};

// The one place that decides which files are accepted and how each caller loads them.
class QSMDocumentLoadingRules
{
public:
    QSMDocumentLoadingRules() = delete;

    // Files larger than this are not sent to the counting service.
    static constexpr qint64 kMaximumDocxFileSize = qint64(128) * 1024 * 1024;

    // A dragged file is accepted when it passes the RTF, RTFD, text, DOCX or OpenDocument text test,
    // or has the PDF extension.
    static bool isAcceptableDroppedFileURL(const QUrl &url);
    // The acceptable local files of a drag, in their order; the drop is refused when none is.
    static QList<QUrl> acceptableDroppedFileURLs(const QList<QUrl> &urls);

    // In the drop well the PDF extension is tested first, elsewhere the DOCX type.
    static QSMDocumentRoute routeForURL(const QUrl &url, QSMDocumentCaller caller);

    // Loads the document by its route: imports or extracts its text where the route needs it.
    // Failures are logged with the caller's line and returned as nothing with a message.
    static std::optional<QSMLoadedDocument> load(const QUrl &url, QSMDocumentCaller caller, QString *error);

    // The bytes of a DOCX file for the counting service, bounded by kMaximumDocxFileSize.
    static std::optional<QByteArray> docxFileData(const QUrl &url, QString *error);
};
