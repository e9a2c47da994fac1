#pragma once

#include <QObject>
#include <QStringList>

// Keeps one Quillsum per session. The first program takes a name on the session bus; a later one
// hands its files to the first and ends. Without a session bus every program runs on its own.
class QSMSingleInstance : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "Inkhollow.Quillsum.App")
public:
    static constexpr auto ServiceName = "Inkhollow.Quillsum.App";
    static constexpr auto ObjectPath = "/Inkhollow/Quillsum/App";

    explicit QSMSingleInstance(QObject *parent = nullptr);

    // Takes the name; false when another program holds it.
    bool registerInstance();
    // Hands the files (absolute paths) to the program that holds the name, which then comes to the
    // front. False when nobody answered.
    static bool forwardToRunningInstance(const QStringList &files);
    // Hands a file to watch (absolute path) to the program that holds the name. False when nobody
    // answered.
    static bool forwardWatchToRunningInstance(const QString &file);

public Q_SLOTS:
    Q_SCRIPTABLE void reopen(const QStringList &files);
    Q_SCRIPTABLE void watch(const QString &file);

Q_SIGNALS:
    // Another launch asked this program to come back, with its files.
    void reopenRequested(const QStringList &files);
    // Another launch asked this program to watch a file.
    void watchRequested(const QString &file);
};
