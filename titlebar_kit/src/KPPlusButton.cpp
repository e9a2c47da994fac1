/*
 * Plus button of the title bar. Its only added state is the full-screen flag, which the bar reads
 * in plusButtonAction() to choose between zoom and full screen. The frame constructors load the
 * pictures at once; the parent-only constructor leaves them empty for setUp(), which
 * awakeFromNib() runs. The flag also picks which hover picture gets loaded, so on the definition
 * path it must be set before setUp().
 */
#include "KPTitleBarKit/KPPlusButton.h"

#include "KPTitleBarKitImages.h"

class KPPlusButtonPrivate
{
public:
    bool fullScreenMode = false;
};

namespace {
const QString NormalImageName = QStringLiteral("titleBarMaximizeEmpty");
const QString MaximizeHoverImageName = QStringLiteral("titleBarMaximizeHover");
const QString FullScreenHoverImageName = QStringLiteral("titleBarFullScreenHover");
const QString InactiveImageName = QStringLiteral("titlebarcontrols_deactived");
} // namespace

// A button given only a frame is in zoom mode.
KPPlusButton::KPPlusButton(const QRect &frame, QWidget *parent) : KPPlusButton(false, frame, parent) {}

KPPlusButton::KPPlusButton(QWidget *parent)
    : KPHoverButton(parent), p(std::make_unique<KPPlusButtonPrivate>())
{
    setAccessibleName(tr("Zoom"));
}

// Made in code, the button hovers with the maximize picture in full-screen mode and with the
// full-screen picture in zoom mode; setUp() chooses the other way round.
KPPlusButton::KPPlusButton(bool fullScreenMode, const QRect &frame, QWidget *parent)
    : KPHoverButton(KPTitleBarKitImage(NormalImageName),
                    KPTitleBarKitImage(fullScreenMode ? MaximizeHoverImageName : FullScreenHoverImageName),
                    KPTitleBarKitImage(InactiveImageName), frame, parent),
      p(std::make_unique<KPPlusButtonPrivate>())
{
    p->fullScreenMode = fullScreenMode;
    setAccessibleName(tr("Zoom"));
}

KPPlusButton::~KPPlusButton() = default;

bool KPPlusButton::fullScreenMode() const
{
    return p->fullScreenMode;
}
// Only the flag changes; the hover picture already loaded stays as it was.
void KPPlusButton::setFullScreenMode(bool fullScreenMode)
{
    p->fullScreenMode = fullScreenMode;
}

void KPPlusButton::awakeFromNib()
{
    KPHoverButton::awakeFromNib();
    setUp();
}

void KPPlusButton::setUp()
{
    // Unlike the other two pictures, the normal picture is replaced even when one is already set.
    setNormalImage(KPTitleBarKitImage(NormalImageName));
    if (applicationNotActiveImage().isNull())
        setApplicationNotActiveImage(KPTitleBarKitImage(InactiveImageName));
    if (hoverImage().isNull())
        setHoverImage(
            KPTitleBarKitImage(p->fullScreenMode ? FullScreenHoverImageName : MaximizeHoverImageName));
    if (isAlwaysInactive()) {
        setImage(applicationNotActiveImage());
        setAlternateImage(applicationNotActiveImage());
    } else {
        setImage(normalImage());
    }
}
