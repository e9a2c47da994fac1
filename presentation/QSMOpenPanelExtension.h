#pragma once

#include <QStringList>

class QFileDialog;
class QWidget;

// The file chooser for documents to count: Qt's own dialog, limited to the accepted types in the
// order RTFD, RTF, text (every type that inherits text/plain) and DOCX, after one filter that
// shows them all. PDF files are not offered.
namespace QSMExtension {

// A new dialog, owned by `parent` (or by the caller without one); several files may be chosen when
// `allowMultipleSelection` is true.
QFileDialog *openPanelForTextFilesAllowMultipleSelection(bool allowMultipleSelection,
                                                         QWidget *parent = nullptr);
// The same for a single file.
QFileDialog *openPanelForTextFiles(QWidget *parent = nullptr);

// The dialog's name filters, the combined one first.
QStringList openPanelNameFilters();

} // namespace QSMExtension
