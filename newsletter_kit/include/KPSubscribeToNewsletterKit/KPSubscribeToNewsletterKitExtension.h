#pragma once

#include <KPSubscribeToNewsletterKit/kpsubscribetonewsletterkit_export.h>

#include <QBrush>

/// The background of the newsletter window and of the more-apps rows: a pattern made from the
/// kit's picture "KPBackgroundColorImage".
KPSUBSCRIBETONEWSLETTERKIT_EXPORT QBrush kpstn_windowBackgroundColor();
