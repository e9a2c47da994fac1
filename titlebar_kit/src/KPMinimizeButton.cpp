/*
 * Minimize button of the title bar, built like the close button with its own normal and hover
 * picture names and the shared inactive picture. Its pictures come from the frame constructor, or
 * from awakeFromNib() for a button made by an interface definition.
 */
#include "KPTitleBarKit/KPMinimizeButton.h"

#include "KPTitleBarKitImages.h"

namespace {
const QString NormalImageName = QStringLiteral("titlecontrolminimizeempty");
const QString HoverImageName = QStringLiteral("titlecontrolminimizehover");
const QString InactiveImageName = QStringLiteral("titlebarcontrols_deactived");
} // namespace

KPMinimizeButton::KPMinimizeButton(const QRect &frame, QWidget *parent)
    : KPHoverButton(KPTitleBarKitImage(NormalImageName), KPTitleBarKitImage(HoverImageName),
                    KPTitleBarKitImage(InactiveImageName), frame, parent)
{
    setAccessibleName(tr("Minimize"));
}

KPMinimizeButton::KPMinimizeButton(QWidget *parent) : KPHoverButton(parent)
{
    setAccessibleName(tr("Minimize"));
}

KPMinimizeButton::~KPMinimizeButton() = default;

// Pictures already set stay. setImage() is called directly, so no notification is posted and the
// sibling buttons are not touched.
void KPMinimizeButton::awakeFromNib()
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
