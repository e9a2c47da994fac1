#pragma once

#include "TallierViewController.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace QSMAppTestSupport {

inline QString writeFile(const QDir &dir, const QString &name, const QByteArray &contents)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(contents);
    return path;
}

// A one-page PDF whose page reads the text.
inline QString writePDF(const QDir &dir, const QString &name, const QString &text)
{
    const QString path = dir.filePath(name);
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    QPainter painter(&writer);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(14);
    painter.setFont(font);
    painter.drawText(QPointF(400, 800), text);
    return path;
}

// Waits for the next application-modal message box, records its texts and dismisses it.
class MessageBoxCatcher : public QObject
{
public:
    explicit MessageBoxCatcher(QObject *parent = nullptr) : QObject(parent)
    {
        m_timer.setInterval(20);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const auto widgets = QApplication::topLevelWidgets();
            for (QWidget *widget : widgets) {
                auto *box = qobject_cast<QMessageBox *>(widget);
                if (box && box->isVisible()) {
                    texts.append(box->text());
                    informativeTexts.append(box->informativeText());
                    widths.append(box->width());
                    box->done(QMessageBox::Ok);
                }
            }
        });
        m_timer.start();
    }

    QStringList texts;
    QStringList informativeTexts;
    QList<int> widths;

private:
    QTimer m_timer;
};

#ifdef QSM_TALLIER_SERVICE_PROGRAM
// Starts the counting service of the build unless the bus already has it. Started here, its output
// goes nowhere, so it does not hold the test runner's pipes open while it idles.
inline bool ensureTallierService()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    const QString name = TallierViewController::defaultTallierServiceName();
    if (bus.interface()->isServiceRegistered(name))
        return true;
    QProcess service;
    service.setProgram(QStringLiteral(QSM_TALLIER_SERVICE_PROGRAM));
    service.setArguments(
        {QStringLiteral("--name"), name, QStringLiteral("--idle-timeout"), QStringLiteral("30")});
    service.setStandardInputFile(QProcess::nullDevice());
    service.setStandardOutputFile(QProcess::nullDevice());
    service.setStandardErrorFile(QProcess::nullDevice());
    if (!service.startDetached())
        return false;
    return QTest::qWaitFor([&] { return bus.interface()->isServiceRegistered(name).value(); }, 10000);
}
#endif

} // namespace QSMAppTestSupport
