#pragma once

#include "QSMAttributedString.h"

#include <QString>
#include <QUrl>
#include <optional>

class QWidget;

// Writes exported statistics to disk and tells the user when that fails.
namespace QSMStatsExportWriter {

inline constexpr auto ErrorAlertMessage = "An error occurred";
inline constexpr auto ErrorAlertInformativeText = "Failed to save the document to disk.";

// Writes the page as UTF-8, atomically. An empty page: beep and the save-error alert. A failed
// write: the write's own error is shown.
void writeHTML(const QString &html, const QUrl &url, QWidget *window);
// Writes the text as RTF, atomically. No text: beep and the save-error alert.
void writeRTF(const std::optional<QSMAttributedString> &string, const QUrl &url, QWidget *window);

// Beep, then the application-modal alert for a failed save.
void showSaveErrorAlert(QWidget *window);

} // namespace QSMStatsExportWriter
