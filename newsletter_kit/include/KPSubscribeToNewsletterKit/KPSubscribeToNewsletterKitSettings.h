#pragma once

#include <KPSubscribeToNewsletterKit/kpsubscribetonewsletterkit_export.h>

#include <QStringList>
#include <QUrl>

/**
 * The maker's settings of the kit. Each value is fixed when the kit is built and can be replaced
 * at run time through an environment variable: QSM_NEWSLETTER_URL, QSM_STORE_LOOKUP_URL,
 * QSM_STORE_AFFILIATE_TOKEN and QSM_STORE_DEVELOPER_ID.
 */
namespace KPSubscribeToNewsletterKitSettings {

/// The newsletter sign-up page.
KPSUBSCRIBETONEWSLETTERKIT_EXPORT QUrl signUpPageURL();
/// The lookup endpoint of the application store, without query.
KPSUBSCRIBETONEWSLETTERKIT_EXPORT QUrl storeLookupEndpoint();
/// The affiliate token sent with each lookup.
KPSUBSCRIBETONEWSLETTERKIT_EXPORT QString storeAffiliateToken();
/// The maker's developer identifier in the store.
KPSUBSCRIBETONEWSLETTERKIT_EXPORT QString storeDeveloperIdentifier();
/// Store identifiers of the maker's programs that the more-apps list never shows.
KPSUBSCRIBETONEWSLETTERKIT_EXPORT QStringList alwaysExcludedAppIdentifiers();
/// Store identifiers of the maker's programs that the more-apps list shows first, in order.
KPSUBSCRIBETONEWSLETTERKIT_EXPORT QStringList featuredAppIdentifiers();

/**
 * Whether the kit may reach @p url: https with a host, or plain http to the loopback address.
 * Addresses from outside (lookup answers) are checked with this before they are fetched or opened.
 */
KPSUBSCRIBETONEWSLETTERKIT_EXPORT bool isPermittedURL(const QUrl &url);

} // namespace KPSubscribeToNewsletterKitSettings
