#pragma once

#include <QUrl>

// Document type tests on file URLs, by the file's MIME type and its place in the type hierarchy
// (a subtype passes the test of its parent type). A URL of a file that does not exist, or that is
// not a local file, fails every test.
namespace QSMExtension {

// application/vnd.openxmlformats-officedocument.wordprocessingml.document
bool doesConformToDocXFileUTI(const QUrl &url);
// text/rtf (application/rtf)
bool doesConformToRTFFileUTI(const QUrl &url);
// A folder named *.rtfd: RTF with its attachments.
bool doesConformToRTFDFileUTI(const QUrl &url);
// application/vnd.oasis.opendocument.text, its template, and the flat XML form
bool doesConformToOpenDocumentTextFileUTI(const QUrl &url);
// text/plain and every type that inherits it: RTF, HTML, XML, source code.
bool doesConformToPlainTextFileUTI(const QUrl &url);
// By the file name alone: the last extension is "pdf", in any case.
bool hasPDFPathExtension(const QUrl &url);

} // namespace QSMExtension
