#pragma once

#include <KPSubscribeToNewsletterKit/kpsubscribetonewsletterkit_export.h>

#include <QJsonObject>
#include <QString>
#include <QUrl>

/**
 * One program from the store's lookup answer: its name, icon address, store page and store
 * identifier. A value type; properties whose keys are missing, or carry the wrong type, stay empty.
 */
class KPSUBSCRIBETONEWSLETTERKIT_EXPORT KPAppInfoObject
{
public:
    KPAppInfoObject() = default;
    /// Reads "trackName", "artworkUrl512", "trackViewUrl" and "trackId" (a number) of a record.
    explicit KPAppInfoObject(const QJsonObject &dictionary);
    static KPAppInfoObject appInfoObjectFromJSONAppDictionary(const QJsonObject &dictionary);

    QString appName() const { return m_appName; }
    void setAppName(const QString &name) { m_appName = name; }
    QUrl iconImageURL() const { return m_iconImageURL; }
    void setIconImageURL(const QUrl &url) { m_iconImageURL = url; }
    QUrl appStoreLinkURL() const { return m_appStoreLinkURL; }
    void setAppStoreLinkURL(const QUrl &url) { m_appStoreLinkURL = url; }
    /// The store identifier as a decimal string.
    QString appID() const { return m_appID; }

    friend bool operator==(const KPAppInfoObject &, const KPAppInfoObject &) = default;

private:
    QString m_appName;
    QUrl m_iconImageURL;
    QUrl m_appStoreLinkURL;
    QString m_appID;
};
