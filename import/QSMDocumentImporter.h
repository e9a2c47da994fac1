#pragma once

#include "QSMAttributedString.h"

#include <QString>
#include <QUrl>
#include <optional>

// Reads a document into text by what the file holds, never by a forced format: a folder named
// *.rtfd through its TXT.rtf, RTF by its "{\rtf" start, DOCX as a ZIP package with
// word/document.xml, OpenDocument text as a ZIP package with content.xml or as flat XML, Markdown
// by its type as rendered text (as plain text when the user's preference says so), HTML and XHTML
// by their type or their start, everything else as plain text in the encoding its bytes show. PDF
// files are read with QSMExtension::attributedStringFromPDFFileURL.
class QSMDocumentImporter
{
public:
    static constexpr qint64 kMaximumFileSize = qint64(512) * 1024 * 1024;

    // Why the path leads to nothing (for example "No such file or directory", or "Too many levels
    // of symbolic links" for a loop); empty when it leads to a file.
    static QString reasonPathCannotBeReached(const QString &path);

    // The document's text, or none with a message for the user in error.
    static std::optional<QSMAttributedString> attributedStringWithURL(const QUrl &fileUrl, QString *error);
};
