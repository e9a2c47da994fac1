/*
 * Writes exports through QSaveFile, which writes to a temporary file and replaces the target only
 * when commit succeeds. Failures are reported through the application's alert helper.
 */
#include "QSMStatsExportWriter.h"

#include "QSMAlert.h"
#include "QSMAppLog.h"
#include "QSMRTFWriter.h"

#include <QApplication>
#include <QMessageBox>
#include <QSaveFile>

namespace QSMStatsExportWriter {

namespace {

// A failed open, a short write or a failed commit all report the file's error string; a QSaveFile
// destroyed without a commit discards its temporary file.
bool writeAtomically(const QUrl &url, const QByteArray &data, QString *error)
{
    QSaveFile file(url.toLocalFile());
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace

void showSaveErrorAlert(QWidget *window)
{
    QApplication::beep();
    QSMAlert::run(window, QMessageBox::Warning, QString::fromLatin1(ErrorAlertMessage),
                  QString::fromLatin1(ErrorAlertInformativeText));
}

// An empty page is treated as nothing to save and gets the generic alert; a failed write shows the
// file name and the system's error.
void writeHTML(const QString &html, const QUrl &url, QWidget *window)
{
    if (html.isEmpty()) {
        showSaveErrorAlert(window);
        return;
    }
    QString error;
    if (!writeAtomically(url, html.toUtf8(), &error)) {
        qCCritical(qsmAppLog, "Could not write %s: %s", qUtf8Printable(url.toLocalFile()),
                   qUtf8Printable(error));
        QSMAlert::run(window, QMessageBox::Critical,
                      QObject::tr("The document “%1” could not be saved.").arg(url.fileName()), error);
    }
}

// No text, or an RTF conversion that returns no bytes, both count as empty and get the generic
// alert.
void writeRTF(const std::optional<QSMAttributedString> &string, const QUrl &url, QWidget *window)
{
    const QByteArray data = string ? QSMRTFWriter::write(*string) : QByteArray();
    if (data.isEmpty()) {
        showSaveErrorAlert(window);
        return;
    }
    QString error;
    if (!writeAtomically(url, data, &error))
        qCCritical(qsmAppLog, "Could not write %s: %s", qUtf8Printable(url.toLocalFile()),
                   qUtf8Printable(error));
}

} // namespace QSMStatsExportWriter
