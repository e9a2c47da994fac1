#pragma once

#include "QSMDisplayStatsOfMultipleDocumentsWindowController.h"
#include "QSMDragAndDropTextFileViewDelegate.h"
#include "QSMSheet.h"
#include "QSMTouchBar.h"
#include "QSMTypedTextCounter.h"
#include "SettingsWindowController.h"
#include "TallierViewControllerLayoutDelegate.h"
#include "WatchTextFileMenuBarController.h"

#include <QPointer>
#include <QSize>
#include <QWidget>
#include <memory>
#include <optional>

#include "NavbarImageView.h"
#include "QSMDragAndDropTextFileView.h"
#include "QSMProgressSheet.h"
#include "QSMSegmentedControl.h"
#include "QSMTextView.h"
#include "TallierViewController.h"

#include <QPropertyAnimation>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

// The content of the main window: the typing area, the file well and the watch tab, with the
// statistics panel under them. It counts typed text live, loads one document through the well or
// the file chooser, opens the multiple-document sheet for several, and exports the figures.
class MainAppViewController : public QWidget,
                              public QSMDragAndDropTextFileViewDelegate,
                              public TallierViewControllerLayoutDelegate,
                              public QSMTouchBarDelegate,
                              public QSMDisplayStatsOfMultipleDocumentsWindowControllerDelegate,
                              public SettingsWindowControllerDelegate,
                              public QSMSheetPositioningDelegate,
                              public WatchTextFileMenuBarControllerDelegate
{
    Q_OBJECT
public:
    static constexpr auto TouchBarCustomizationIdentifier = "com.qsm.mainappvc.touchbar.id";
    static constexpr auto TabViewTouchBarItemIdentifier = "com.qsm.tabview.touchbar.item.id";
    static constexpr auto FileTypeNotSupportedMessage = "File Type Not Supported";
    static constexpr auto FileTypeNotSupportedInformativeText =
        "You dragged in a file type that is not supported.";
    static constexpr auto CountingServiceBusyMessage = "Counting Service Busy";

    enum Tab
    {
        TypedTextTab = 0,
        DocumentTab = 1,
        WatchTab = 2
    };

    explicit MainAppViewController(QWidget *parent = nullptr);
    ~MainAppViewController() override;

    QSMTextView *textView() const { return m_textView; }
    // Counts the typed text as it is edited.
    QSMTypedTextCounter *typedTextCounter() const { return m_typedTextCounter; }
    TallierViewController *tallierViewController() const { return m_tallierViewController; }
    const std::optional<QSMAttributedString> &currentAttributedStringFromFile() const
    {
        return m_currentAttributedStringFromFile;
    }
    QSMProgressSheet *progressWindow() const { return m_progressWindow; }
    NavbarImageView *navBar() const { return m_navBar; }
    // The full size of the window, and the height of its statistics area.
    QSize originalWindowSize() const;
    double maxTallierViewHeight() const;
    QTabWidget *tabView() const { return m_tabView; }
    bool isWatchingTextFileSessionInProgress() const { return m_isWatchingTextFileSessionInProgress; }
    QSMDragAndDropTextFileView *dragAndDropTextFileView() const { return m_dragAndDropTextFileView; }
    QSMSegmentedControl *tabViewTouchBarItemSegmentedControl() const
    {
        return m_tabViewTouchBarItemSegmentedControl;
    }
    // Made at the first opening of the settings and kept for the next.
    SettingsWindowController *settingsWindowController() const { return m_settingsWindowController.get(); }
    QSMDisplayStatsOfMultipleDocumentsWindowController *multipleDocumentsDisplayStatsWindowController() const
    {
        return m_multipleDocumentsDisplayStatsWindowController.get();
    }
    QPushButton *chooseTextFilesButton() const { return m_chooseTextFilesButton; }
    QPushButton *saveStatsOfDraggedInFileButton() const { return m_saveStatsOfDraggedInFileButton; }
    QToolButton *settingsButton() const { return m_settingsButton; }
    QPushButton *selectAFileToWatchButton() const { return m_selectAFileToWatchButton; }
    // A document is being read and counted under the progress sheet.
    bool isDocumentLoadInProgress() const { return m_documentLoadInProgress; }
    // The current document's figures can be exported: the document tab shows them and its export
    // button is there.
    bool canExport() const;
    // Files handed over while another document was being counted or the multiple-document sheet
    // was open, in the order they came; each is opened when the window is free again.
    const QList<QList<QUrl>> &pendingFileURLs() const { return m_pendingFileURLs; }

    void performClose();
    void performMiniaturize();
    void restoreWindowSize();
    void selectTab(int index);

    std::unique_ptr<QSMTouchBar> makeTouchBar();
    std::unique_ptr<QSMCustomTouchBarItem> touchBar(QSMTouchBar *touchBar,
                                                    const QString &identifier) override;
    void tabViewTouchBarItemSegmentedControlAction();

    // Actions.
    // Shows the settings as a sheet; while it is up, typed text is recounted after every change.
    void settingsButtonAction();
    void chooseFilesButtonAction();
    // Counts the given files as if they had been chosen: one is loaded, several open the sheet.
    // While a document is being counted or the sheet is open, the files wait their turn.
    void openFileURLs(const QList<QUrl> &urls);
    void stopAsyncOperationButtonAction();
    // Chooses a file and watches it: the window closes until the watch ends.
    void selectAFileToWatchButtonAction();
    // Watches the file at once, as if it had been chosen (the command line, another launch).
    void watchTextFileURL(const QUrl &url);
    WatchTextFileMenuBarController *watchTextFileMenuBarController() const
    {
        return m_watchTextFileMenuBarController;
    }
    void watchTextFileMenuBarControllerDidFinish(WatchTextFileMenuBarController *controller) override;
    void saveStatsOfDraggedInFileButtonAction();

    // File well.
    bool respondsToWillBeginAttemptToCreateAttributedString() const override { return true; }
    void dragAndDropTextFileViewWillBeginAttemptToCreateAttributedStringFromFileURL(
        QSMDragAndDropTextFileView *view, const QUrl &url) override;
    void dragAndDropTextFileViewCreatedAttributedString(QSMDragAndDropTextFileView *view,
                                                        const QSMAttributedString &string,
                                                        const QUrl &url) override;
    void dragAndDropTextFileViewDidFailToCreateAttributedStringFromFileURL(QSMDragAndDropTextFileView *view,
                                                                           const QUrl &url) override;
    void dragAndDropTextFileViewDidPressClearButton(QSMDragAndDropTextFileView *view) override;
    void dragAndDropTextFileViewDidDragAndDropFileURLs(QSMDragAndDropTextFileView *view,
                                                       const QList<QUrl> &urls) override;

    // Multiple-document sheet.
    void displayStatsOfMultipleDocumentsWindowControllerDidFinish(
        QSMDisplayStatsOfMultipleDocumentsWindowController *controller) override;

    // Settings sheet.
    void settingsWindowControllerDidFinish(SettingsWindowController *controller) override;

    // Statistics panel.
    void tallierViewControllerDidRelayoutLabels() override;
    bool respondsToTallierViewControllerDidChangeVisibleLabelsCount() const override { return true; }
    void tallierViewControllerDidChangeVisibleLabelsCount() override;

    QRect windowWillPositionSheet(QWidget *window, QWidget *sheet, const QRect &proposed) override;

Q_SIGNALS:
    // Export became possible or impossible (see canExport()).
    void canExportChanged(bool canExport);
    // The tabs and the strip were turned off for a sheet or a load, or back on.
    void contentEnabledChanged(bool enabled);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void buildInterface();
    void viewDidLoad();
    void viewDidAppear();
    void textDidChange(const QSMTallierStats &figures);
    void tabViewDidSelectTabViewItem(int index);
    // Extra height of the window above this view (a main window's menu bar).
    int windowChromeHeight() const;
    void setWindowFrame(const QRect &frame, bool animate);
    // The window's frame moved where its title bar and edges are on its screen.
    QRect keptOnScreen(const QRect &frame) const;
    void fixWindowSize(const QSize &size);
    void beginProgressSheet();
    void endProgressSheet();
    void setSaveStatsButtonVisible(bool visible);
    // The tabs and the strip wait while a sheet is up; the title bar and the menus stay usable.
    void setContentEnabled(bool enabled);
    void updateCanExport();
    void asyncCountOperationFailed(const QString &message);
    void showFileTypeNotSupportedAlert();
    void openNextPendingFileURLsLater();
    void setAccessibleNames();

    QPointer<QSMTextView> m_textView;
    QPointer<QSMTypedTextCounter> m_typedTextCounter;
    QPointer<TallierViewController> m_tallierViewController;
    std::optional<QSMAttributedString> m_currentAttributedStringFromFile;
    // The counting service's figures of the current document when it is a DOCX package: its text
    // as the well read it is not what the package rules count.
    std::optional<QSMTallierStats> m_currentDocxStatsFromFile;
    QString m_currentDocumentDirectory;
    bool m_documentLoadInProgress = false;
    bool m_canExport = false;
    QList<QList<QUrl>> m_pendingFileURLs;
    QPointer<QSMProgressSheet> m_progressWindow;
    QPointer<NavbarImageView> m_navBar;
    QPointer<QTabWidget> m_tabView;
    bool m_isWatchingTextFileSessionInProgress = false;
    QPointer<QSMDragAndDropTextFileView> m_dragAndDropTextFileView;
    QPointer<QSMSegmentedControl> m_tabViewTouchBarItemSegmentedControl;
    std::unique_ptr<QSMTouchBar> m_touchBar;
    std::unique_ptr<QSMCustomTouchBarItem> m_tabViewTouchBarItem;
    bool m_firstViewDidAppear = true;
    std::unique_ptr<QSMDisplayStatsOfMultipleDocumentsWindowController>
        m_multipleDocumentsDisplayStatsWindowController;
    std::unique_ptr<SettingsWindowController> m_settingsWindowController;
    QPointer<QPushButton> m_chooseTextFilesButton;
    QPointer<QPushButton> m_saveStatsOfDraggedInFileButton;
    QPointer<QToolButton> m_settingsButton;
    QPointer<QPushButton> m_selectAFileToWatchButton;
    QPointer<WatchTextFileMenuBarController> m_watchTextFileMenuBarController;
    QPointer<QPropertyAnimation> m_windowAnimation;
};
