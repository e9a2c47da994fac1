#pragma once

#include <KPTitleBarKit/KPHoverButton.h>

#include <memory>

class KPPlusButtonPrivate;

/**
 * The title bar's plus button: it zooms the window, or toggles full screen when fullScreenMode()
 * is set.
 */
class KPTITLEBARKIT_EXPORT KPPlusButton : public KPHoverButton
{
    Q_OBJECT
    Q_PROPERTY(bool fullScreenMode READ fullScreenMode WRITE setFullScreenMode)

public:
    /// A zoom button, 16 × 16 at the origin or at @p frame.
    explicit KPPlusButton(const QRect &frame = QRect(0, 0, 16, 16), QWidget *parent = nullptr);
    /// A button made by an interface definition; awakeFromNib() finishes it.
    explicit KPPlusButton(QWidget *parent);
    /// A button in full-screen or zoom mode. Its hover picture is "titleBarMaximizeHover" in
    /// full-screen mode and "titleBarFullScreenHover" in zoom mode.
    KPPlusButton(bool fullScreenMode, const QRect &frame, QWidget *parent = nullptr);
    ~KPPlusButton() override;

    bool fullScreenMode() const;
    void setFullScreenMode(bool fullScreenMode);

    /// Runs setUp().
    void awakeFromNib() override;
    /// Sets the normal picture to "titleBarMaximizeEmpty", loads the missing inactive and hover
    /// pictures and shows the normal (or inactive) picture.
    void setUp();

private:
    std::unique_ptr<KPPlusButtonPrivate> p;
};
