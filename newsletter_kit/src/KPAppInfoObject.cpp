/*
 * Builds a program entry from one store lookup result, turning its name, icon, page and numeric
 * identifier into typed values.
 */
#include "KPSubscribeToNewsletterKit/KPAppInfoObject.h"

#include <QJsonValue>

#include <cmath>

namespace {
QUrl urlValue(const QJsonValue &value)
{
    // A value that is not a string gives an empty URL instead of failing.
    return value.isString() ? QUrl(value.toString()) : QUrl();
}

// Store identifiers are whole numbers; anything else (text, fractions, huge values) is no identifier.
QString identifierValue(const QJsonValue &value)
{
    if (!value.isDouble())
        return {};
    const double number = value.toDouble();
    // For example, 123 becomes "123", while 1.5, -1, NaN or a string give an empty identifier.
    if (!std::isfinite(number) || number < 0 || number > 9007199254740992.0 || std::floor(number) != number)
        return {};
    return QString::number(qint64(number));
}
} // namespace

KPAppInfoObject::KPAppInfoObject(const QJsonObject &dictionary)
    : m_appName(dictionary.value(QLatin1String("trackName")).toString()),
      m_iconImageURL(urlValue(dictionary.value(QLatin1String("artworkUrl512")))),
      m_appStoreLinkURL(urlValue(dictionary.value(QLatin1String("trackViewUrl")))),
      m_appID(identifierValue(dictionary.value(QLatin1String("trackId"))))
{
}

KPAppInfoObject KPAppInfoObject::appInfoObjectFromJSONAppDictionary(const QJsonObject &dictionary)
{
    return KPAppInfoObject(dictionary);
}
