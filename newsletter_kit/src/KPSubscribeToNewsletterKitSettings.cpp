/*
 * Reads each setting from its environment variable and falls back to the value compiled in, and
 * splits the built-in identifier lists; isPermittedURL checks outside addresses by their scheme
 * and host.
 */
#include "KPSubscribeToNewsletterKit/KPSubscribeToNewsletterKitSettings.h"

#include <QHostAddress>

namespace {
QString setting(const char *variable, const char *builtIn)
{
    const QByteArray value = qgetenv(variable);
    // A variable set to an empty string counts as unset.
    return value.isEmpty() ? QString::fromUtf8(builtIn) : QString::fromUtf8(value);
}
} // namespace

QUrl KPSubscribeToNewsletterKitSettings::signUpPageURL()
{
    return QUrl(setting("QSM_NEWSLETTER_URL", KPSTN_NEWSLETTER_URL));
}

QUrl KPSubscribeToNewsletterKitSettings::storeLookupEndpoint()
{
    return QUrl(setting("QSM_STORE_LOOKUP_URL", KPSTN_STORE_LOOKUP_URL));
}

QString KPSubscribeToNewsletterKitSettings::storeAffiliateToken()
{
    return setting("QSM_STORE_AFFILIATE_TOKEN", KPSTN_STORE_AFFILIATE_TOKEN);
}

QString KPSubscribeToNewsletterKitSettings::storeDeveloperIdentifier()
{
    return setting("QSM_STORE_DEVELOPER_ID", KPSTN_STORE_DEVELOPER_ID);
}

QStringList KPSubscribeToNewsletterKitSettings::alwaysExcludedAppIdentifiers()
{
    // The list is comma-separated at build time and empty parts are dropped, so "1,,2" gives two
    // identifiers.
    return QString::fromLatin1(KPSTN_EXCLUDED_APP_IDS).split(QLatin1Char(','), Qt::SkipEmptyParts);
}

QStringList KPSubscribeToNewsletterKitSettings::featuredAppIdentifiers()
{
    return QString::fromLatin1(KPSTN_FEATURED_APP_IDS).split(QLatin1Char(','), Qt::SkipEmptyParts);
}

bool KPSubscribeToNewsletterKitSettings::isPermittedURL(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    if (url.host() == QLatin1String("localhost"))
        return true;
    const QHostAddress address(url.host());
    return !address.isNull() && address.isLoopback();
}
