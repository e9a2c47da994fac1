/*
 * Close button of the title bar, built on the hover button. The frame constructor loads its three
 * pictures by name at once. The interface-definition constructor leaves them empty for
 * awakeFromNib(), which fills only the pictures still null and then picks the one to show.
 */
#include "KPTitleBarKit/KPCloseWindowButton.h"

#include "KPTitleBarKitImages.h"

namespace {
const QString NormalImageName = QStringLiteral("titlecontrolcloseempty");
const QString HoverImageName = QStringLiteral("titlecontrolclosehover");
const QString InactiveImageName = QStringLiteral("titlebarcontrols_deactived");
} // namespace

KPCloseWindowButton::KPCloseWindowButton(const QRect &frame, QWidget *parent)
    : KPHoverButton(KPTitleBarKitImage(NormalImageName), KPTitleBarKitImage(HoverImageName),
                    KPTitleBarKitImage(InactiveImageName), frame, parent)
{
    setAccessibleName(tr("Close"));
}

KPCloseWindowButton::KPCloseWindowButton(QWidget *parent) : KPHoverButton(parent)
{
    setAccessibleName(tr("Close"));
}

KPCloseWindowButton::~KPCloseWindowButton() = default;

// Pictures the definition already set are kept. An always-inactive button shows the inactive
// picture both at rest and while pressed.
void KPCloseWindowButton::awakeFromNib()
{
    KPHoverButton::awakeFromNib();
    if (normalImage().isNull())
        setNormalImage(KPTitleBarKitImage(NormalImageName));
    if (hoverImage().isNull())
        setHoverImage(KPTitleBarKitImage(HoverImageName));
    if (applicationNotActiveImage().isNull())
        setApplicationNotActiveImage(KPTitleBarKitImage(InactiveImageName));
    if (isAlwaysInactive()) {
        setImage(applicationNotActiveImage());
        setAlternateImage(applicationNotActiveImage());
    } else {
        setImage(normalImage());
    }
}
