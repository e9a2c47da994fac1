#pragma once

#include <KPTitleBarKit/KPTitleBarDelegate.h>
#include <KPTitleBarKit/kptitlebarkit_export.h>

#include <QColor>
#include <QPixmap>
#include <QWidget>

#include <memory>

class KPCloseWindowButton;
class KPHoverButton;
class KPMinimizeButton;
class KPPlusButton;
class KPTitleBarPrivate;

/**
 * A window title bar: paints a background colour or picture, moves the window when dragged,
 * zooms it on a double click, and keeps its three buttons lighting up together. A delegate
 * (see KPTitleBarDelegate) may veto each window operation.
 *
 * The host places the bar and its three buttons, connects the outlets (setCloseButton(),
 * setMinimizeButton(), setMaxButton()) and the buttons' clicks to closwWindowButtonAction(),
 * minimizeWindowButtonAction() and plusButtonAction(), then calls awakeFromNib().
 */
class KPTITLEBARKIT_EXPORT KPTitleBar : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(qint64 backgroundImageLayoutPolicy READ backgroundImageLayoutPolicy WRITE
                   setBackgroundImageLayoutPolicy)
    Q_PROPERTY(QPixmap backgroundImage READ backgroundImage WRITE setBackgroundImage)
    Q_PROPERTY(QColor backgroundColor READ backgroundColor WRITE setBackgroundColor)
    Q_PROPERTY(bool allowsDoubleClickToZoom READ allowsDoubleClickToZoom WRITE setAllowsDoubleClickToZoom)

public:
    /// Background picture layout: stretched over the bar; any other value tiles it.
    static constexpr qint64 StretchBackgroundImage = 1;

    /// A bar made in code at @p frame; a double click zooms the window.
    explicit KPTitleBar(const QRect &frame, QWidget *parent = nullptr);
    /// A bar made by an interface definition; a double click zooms only if the definition says so.
    explicit KPTitleBar(QWidget *parent = nullptr);
    ~KPTitleBar() override;

    bool alreadyAwokenFromNib() const;
    KPCloseWindowButton *closeButton() const;
    void setCloseButton(KPCloseWindowButton *button);
    KPMinimizeButton *minimizeButton() const;
    void setMinimizeButton(KPMinimizeButton *button);
    KPPlusButton *maxButton() const;
    void setMaxButton(KPPlusButton *button);
    qint64 backgroundImageLayoutPolicy() const;
    void setBackgroundImageLayoutPolicy(qint64 policy);
    QPixmap backgroundImage() const;
    void setBackgroundImage(const QPixmap &image);
    QColor backgroundColor() const;
    void setBackgroundColor(const QColor &color);
    /// The delegate: a QObject that implements KPTitleBarDelegate (not owned).
    QObject *delegate() const;
    void setDelegate(QObject *delegate);
    bool allowsDoubleClickToZoom() const;
    void setAllowsDoubleClickToZoom(bool allows);

    /// One-time set-up once the button outlets are connected: the bar starts keeping its buttons in
    /// step. Later calls do nothing.
    void awakeFromNib();
    /// Follows the window the bar now sits in, so that its buttons return to normal when that
    /// window comes back from being minimized or closes. Called when the bar changes window.
    void viewDidMoveToWindow();
    /// Every button that is not always-inactive goes to its normal state.
    void resetButtonStates();
    /// A drag that starts on the bar moves the window.
    bool mouseDownCanMoveWindow() const;

public slots:
    void closwWindowButtonAction(QObject *sender = nullptr);
    void minimizeWindowButtonAction(QObject *sender = nullptr);
    void plusButtonAction(QObject *sender = nullptr);
    void handleFullScreenButtonToggle();
    void handleMaximizeButtonAction(QObject *sender = nullptr);
    void titleBarButtonisHoveredNotification(KPHoverButton *object);
    void titleBarButtonisNormalNotification(KPHoverButton *object);

signals:
    /// The delegate refused @p operation; the bar has beeped and left the window as it was.
    void windowOperationVetoed(KPTitleBarDelegate::Operation operation);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void _handleWindowDidDeminiaturizeOrCloseEventNotificationByResettingButtonStates();
    void handleNotification(const QString &name, KPHoverButton *object);
    bool askDelegate(KPTitleBarDelegate::Operation operation);
    QWidget *hostWindow() const;

    std::unique_ptr<KPTitleBarPrivate> d;
};
