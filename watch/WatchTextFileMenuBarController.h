#pragma once

#include "QSMAttributedString.h"
#include "QSMPopover.h"
#include "WatchTextFileMenuBarControllerDelegate.h"
#include "WatchTextFileModel.h"
#include "WatchTextFileModelDelegate.h"
#include "WatchTextFileViewController.h"
#include "WatchTextFileViewControllerDelegate.h"

#include <QDateTime>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QUrl>
#include <memory>
#include <optional>
#include <variant>

// One watch of a file edited in another program: the watched-file model, the panel that shows
// the file's figures, and the place where the panel is shown. Every save of the file is counted
// by the counting service through the panel's statistics view controller and kept in the writing
// history (once per save: a background re-read of an unchanged file keeps nothing); with the
// preference on, a changed word count is spoken aloud.
//
// Menu-bar mode (the main program): a tray icon opens a popover with the panel (the first time
// 0.3 s after creation); the popover can be dragged off into a small window of its own. The tray
// icon's menu asks for the Progress window (progressWindowRequested).
//
// Window mode (the services program): no tray icon and no popover; the panel lives in a small
// floating window. To start a watch in window mode:
//
//     auto *watch = new WatchTextFileMenuBarController(WatchTextFileMenuBarController::Mode::Window,
//                                                      TallierViewController::providerTallierServiceName());
//     watch->setDelegate(owner);           // told once by watchTextFileMenuBarControllerDidFinish
//     watch->watchWithTextFileURL(url);
//     watch->showWindow();
//
// and delete the controller (deleteLater) when the delegate hears that the watch has finished.
// A controller is not reused after its watch has ended. Main thread only.
class WatchTextFileMenuBarController : public QObject,
                                       public WatchTextFileModelDelegate,
                                       public WatchTextFileViewControllerDelegate,
                                       public QSMPopoverDelegate
{
    Q_OBJECT
public:
    enum class Mode
    {
        MenuBar, // init
        Window   // initWithoutMenuItem
    };

    static constexpr int PopoverDelayMilliseconds = 300;
    static constexpr auto FailedToLoadMessage = "Failed to load text.";
    static constexpr auto FailedToLoadInformativeText =
        "Quillsum was unable to update the stats of the text file currently being watched. This usually "
        "means the file was either renamed or deleted. You can choose another text file to watch or cancel.";
    static constexpr auto CloseButtonTitle = "Close";
    static constexpr auto ChooseAnotherFileButtonTitle = "Choose another file.";

    // An empty service name means the main program's counting service.
    explicit WatchTextFileMenuBarController(Mode mode = Mode::MenuBar,
                                            const QString &tallierServiceName = QString(),
                                            QObject *parent = nullptr);
    ~WatchTextFileMenuBarController() override;

    Mode mode() const { return m_mode; }
    WatchTextFileMenuBarControllerDelegate *delegate() const { return m_delegate; }
    // Not owned; must outlive the controller or be unset.
    void setDelegate(WatchTextFileMenuBarControllerDelegate *delegate) { m_delegate = delegate; }

    QSystemTrayIcon *statusItem() const { return m_statusItem.get(); }
    // Menu-bar mode: the tray icon's menu, made even where no tray shows it.
    QMenu *statusItemMenu() const { return m_statusItemMenu.get(); }
    QSMPopover *popover() const { return m_popover.get(); }
    WatchTextFileViewController *watchTextFileViewControllerForPopover() const
    {
        return m_watchTextFileViewControllerForPopover;
    }
    QWidget *detachableWindowForPopover() const { return m_detachableWindowForPopover; }
    WatchTextFileViewController *contentViewControllerForDetachableWindow() const
    {
        return m_contentViewControllerForDetachableWindow;
    }
    WatchTextFileModel *watchFileModel() const { return m_watchFileModel.get(); }
    quint64 lastCalledOutWordCount() const { return m_lastCalledOutWordCount; }

    bool showsCloseButton() const;
    void setShowsCloseButton(bool shows);
    // The model's file; empty without a model.
    QUrl urlBeingWatched() const;

    // Starts the watch of the file, or moves it to this file.
    void watchWithTextFileURL(const QUrl &url);
    // Window mode: centres the window on the screen and brings it to the front.
    void showWindow();
    // Shows the popover under the tray icon unless it is shown already.
    void statusBarButtonAction();

    // Model.
    void currentlyWatchedTextFileDidUpdateWithAttributedString(const QSMAttributedString &string,
                                                               WatchTextFileModel *watchModel) override;
    void currentlyWatchedDocXFileDidUpdateWithDocxData(const QUrl &docxURL,
                                                       WatchTextFileModel *watchModel) override;
    void currentlyWatchedTextFileDidFailToLoadAttribedText(WatchTextFileModel *watchModel) override;
    bool respondsToCurrentlyWatchedTextFileWasRenamed() const override { return true; }
    void currentlyWatchedTextFileWasRenamed(const QString &newName, WatchTextFileModel *watchModel) override;

    // Panels.
    void watchTextFileViewControllerRequestedClose(WatchTextFileViewController *controller) override;
    void watchTextFileViewControllerRequestedStop(WatchTextFileViewController *controller) override;
    QSMPopover *popoverFromPresenterForAutoResizeOrNil(WatchTextFileViewController *controller) override;
    bool respondsToDidChangeActivityIndicatorAnimationState() const override { return true; }
    void watchTextFileViewControllerDidChangeActivityIndicatorAnimationState(
        WatchTextFileViewController *controller, bool animating) override;

    // Popover.
    bool popoverShouldDetach(QSMPopover *popover) override;
    void popoverWillShow(QSMPopover *popover) override;
    QWidget *detachableWindowForPopover(QSMPopover *popover) override;

Q_SIGNALS:
    // The figures of a save are on screen (after the completion of its count).
    void watchedFileStatsDidUpdate();
    // The Progress entry of the tray icon's menu was chosen.
    void progressWindowRequested();

private:
    using Update = std::variant<QSMAttributedString, QUrl>;
    // One saved state of the watched file, as it was when read: a re-read of the same state is not
    // another save.
    struct SavedVersion
    {
        QString path;
        QDateTime modified;
        qint64 size = -1;
        static SavedVersion of(const QString &path);
        bool operator==(const SavedVersion &) const = default;
    };
    struct PendingCount
    {
        Update update;
        SavedVersion version;
    };

    void countUpdate(Update update);
    void count(Update update, SavedVersion version);
    void countPendingUpdate();
    void didCountUpdate(const SavedVersion &version);
    void recordInHistory(const SavedVersion &version, const QSMTallierStats &stats);
    // The figures shown are of an earlier save: says why the last one was not counted.
    void showCountFailure(const QString &message);
    void sayWordCountIfWanted(quint64 wordCount);
    void closeWindows();
    void setWindowTitles(const QString &name);
    void runFailedToLoadAlert();
    void chooseAnotherFile();

    Mode m_mode;
    WatchTextFileMenuBarControllerDelegate *m_delegate = nullptr;
    std::unique_ptr<QSystemTrayIcon> m_statusItem;
    std::unique_ptr<QMenu> m_statusItemMenu;
    std::unique_ptr<QSMPopover> m_popover;
    QPointer<WatchTextFileViewController> m_watchTextFileViewControllerForPopover;
    QPointer<QWidget> m_detachableWindowForPopover;
    QPointer<WatchTextFileViewController> m_contentViewControllerForDetachableWindow;
    std::unique_ptr<WatchTextFileModel> m_watchFileModel;
    quint64 m_lastCalledOutWordCount = 0;
    // A save that arrived while the previous one was being counted; counted next.
    std::optional<PendingCount> m_pendingUpdate;
    std::optional<SavedVersion> m_lastRecordedVersion;
    bool m_speechFailureReported = false;
    bool m_finished = false;
};
