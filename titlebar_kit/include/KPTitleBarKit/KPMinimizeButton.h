#pragma once

#include <KPTitleBarKit/KPHoverButton.h>

/**
 * The title bar's minimize button, with the kit's default pictures.
 */
class KPTITLEBARKIT_EXPORT KPMinimizeButton : public KPHoverButton
{
    Q_OBJECT
public:
    /// A 16 × 16 button at the origin (or at @p frame) with the three default pictures.
    explicit KPMinimizeButton(const QRect &frame = QRect(0, 0, 16, 16), QWidget *parent = nullptr);
    /// A button made by an interface definition; awakeFromNib() loads what it lacks.
    explicit KPMinimizeButton(QWidget *parent);
    ~KPMinimizeButton() override;

    /// Loads every missing picture from its default name, then shows the normal picture (or, for
    /// an always-inactive button, the inactive one, also as the alternate picture).
    void awakeFromNib() override;
};
