#pragma once

#include "QSMAttributedString.h"

#include <QUrl>
#include <optional>

namespace QSMExtension {

// The text of every page of a PDF file, in page order, with nothing inserted between pages. None
// when the file is not a regular file, cannot be opened as a PDF document, is locked by a password or has no
// pages.
std::optional<QSMAttributedString> attributedStringFromPDFFileURL(const QUrl &fileUrl);

} // namespace QSMExtension
