#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>

#include "MainAppViewController.h"
#include "QSMApplicationExtension.h"

#include <QAction>
#include <QMainWindow>

// The program's delegate: prepares the shared preferences, owns the main window and its menus,
// reports launches to the rating prompter, and brings the window back when it is asked for again.
// Closing the window does not end the program.
class AppDelegate : public QObject
{
    Q_OBJECT
public:
    explicit AppDelegate(QObject *parent = nullptr);
    ~AppDelegate() override;

    QMainWindow *window() const { return m_window; }
    QAction *showQuillsumWindowMenuItem() const { return m_showQuillsumWindowMenuItem; }
    MainAppViewController *mainAppViewController() const { return m_mainAppViewController; }
    QAction *quitAction() const { return m_quitAction; }
    QSMApplicationExtension *applicationExtension() const { return m_applicationExtension; }

    void applicationDidFinishLaunching();
    void applicationDidBecomeActive();
    // Another launch, or the desktop, asked for the program; answers whether it acted.
    bool applicationShouldHandleReopen(bool hasVisibleWindows);
    void windowWillClose();
    void windowDidMiniaturize();
    void showQuillsumMenuItemAction();
    void applicationWillTerminate();

    // Counts files handed to the program (command line or another launch) like chosen files.
    void openFiles(const QStringList &paths);
    // A later launch: bring the window back and count its files.
    void reopen(const QStringList &paths);
    // Watches the file (command line or another launch) as if it had been chosen in the Watch tab;
    // a path that is not a file is refused with a log line.
    void watchFile(const QString &path);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildMenus();
    void showAbout();
    bool isWatching() const;

    QPointer<QMainWindow> m_window;
    QPointer<QAction> m_showQuillsumWindowMenuItem;
    QPointer<QAction> m_quitAction;
    QPointer<MainAppViewController> m_mainAppViewController;
    QSMApplicationExtension *m_applicationExtension = new QSMApplicationExtension(this);
};
