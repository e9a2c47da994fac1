#pragma once

#include <KPTitleBarKit/kptitlebarkit_export.h>

#include <QAbstractButton>
#include <QPixmap>

#include <memory>

class KPHoverButtonPrivate;

/**
 * A picture button with three pictures: one at rest, one while the pointer is over the title
 * bar's buttons, and one while the application is not active. The button posts
 * KPHoverButtonStateChangedToHoverNotification or KPHoverButtonStateChangeToNormalNotification
 * on the default KPHoverButtonNotificationCenter each time its shown picture switches to the hover
 * or normal picture (and only then). Pictures are compared by identity (QPixmap::cacheKey), never
 * by content.
 */
class KPTITLEBARKIT_EXPORT KPHoverButton : public QAbstractButton
{
    Q_OBJECT
    Q_PROPERTY(bool isAlwaysInactive READ isAlwaysInactive WRITE setIsAlwaysInactive)

public:
    /**
     * A button made in code with its three pictures, placed at @p frame. It shows no picture until
     * its first state change.
     */
    KPHoverButton(const QPixmap &normalImage, const QPixmap &hoverImage, const QPixmap &appNotActiveImage,
                  const QRect &frame, QWidget *parent = nullptr);
    /// A button made in code without pictures.
    explicit KPHoverButton(const QRect &frame, QWidget *parent = nullptr);
    /// A button made by an interface definition; awakeFromNib() finishes it.
    explicit KPHoverButton(QWidget *parent);
    ~KPHoverButton() override;

    QPixmap hoverImage() const;
    void setHoverImage(const QPixmap &image);
    QPixmap normalImage() const;
    void setNormalImage(const QPixmap &image);
    QPixmap applicationNotActiveImage() const;
    void setApplicationNotActiveImage(const QPixmap &image);
    bool isAlwaysInactive() const;
    /// Stores the flag; when it becomes true the button shows its inactive picture.
    void setIsAlwaysInactive(bool alwaysInactive);

    /// The picture the button shows.
    QPixmap image() const;
    void setImage(const QPixmap &image);
    /// The picture shown while the button is pressed, when there is one.
    QPixmap alternateImage() const;
    void setAlternateImage(const QPixmap &image);

    /// Finishes a button made by an interface definition; the base does nothing.
    virtual void awakeFromNib();

    void setToHoverState();
    void setToNormalState();
    void setToDeactiveState();

    /// The pointer entered the button.
    void mouseEntered();
    /// The pointer left the button.
    void mouseExited();

    QSize sizeHint() const override;

public slots:
    void applicationDidResignActiveNotification();
    void applicationWillBecomeActiveNotification();
    void applicationDidBecomeActiveNotification();

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void postInit();
    void showImage(const QPixmap &image, const QString &notification);

    std::unique_ptr<KPHoverButtonPrivate> d;
};
