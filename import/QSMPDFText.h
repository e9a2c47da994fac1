#pragma once

#include "QSMAttributedString.h"

#include <QUrl>
#include <optional>

namespace QSMExtension {

// The text of every page of a PDF file, in page order, each page ending its last line. None when
// the file is not a regular file, cannot be opened as a PDF document, is locked by a password or has
// no pages, and when the PDF module (loaded the first time a PDF is read) is missing, which is
// logged as an error.
std::optional<QSMAttributedString> attributedStringFromPDFFileURL(const QUrl &fileUrl);

// Whether the PDF module can be loaded (it is loaded here on first use), so that a caller can tell
// a missing module from a document that cannot be read.
bool isPDFSupportAvailable();

} // namespace QSMExtension
