#pragma once

#include "QSMAttributedString.h"

#include <QByteArray>
#include <QString>
#include <optional>

// Reads the text of an OpenDocument text document, zipped (.odt, .ott) or flat XML (.fodt), with
// its fonts, sizes, bold and italic runs and paragraph margins and first-line indents in points:
// enough to count its words and to measure its lines as for any other document.
//
// Paragraphs and headings (also those in lists, tables and sections) are separated by LF, with none
// after the last. Runs of spaces are collapsed as the format prescribes, "text:s" gives its spaces,
// tabs become U+0009 and line breaks U+2028. The text of notes and of text boxes follows the
// paragraph they are anchored in, as paragraphs of their own; list labels are not part of the text;
// deleted text of tracked changes, comments and the alternative texts of pictures are left out.
//
// The zipped package is read part by part by name, each part bounded in size; XML with a document
// type declaration is refused.
class QSMOpenDocumentTextReader
{
public:
    QSMOpenDocumentTextReader() = delete;

    static std::optional<QSMAttributedString> attributedStringFromOdtFile(const QString &path,
                                                                          QString *error);
    static std::optional<QSMAttributedString> attributedStringFromOdtData(const QByteArray &data,
                                                                          QString *error);
    // A whole document in one XML file.
    static std::optional<QSMAttributedString> attributedStringFromFlatXml(const QByteArray &xml,
                                                                          QString *error);

    // Whether the bytes start like a flat OpenDocument text file (an XML "office:document" of a text
    // document); cheap enough to ask of any file.
    static bool looksLikeFlatXml(QByteArrayView bytes);
};
