#pragma once

#include <KPSubscribeToNewsletterKit/KPAppInfoObject.h>
#include <KPSubscribeToNewsletterKit/KPSubscribeToNewsletterMoreAppsThumbnailCache.h>

#include <QStringList>
#include <QWidget>

class QItemSelection;
class QListView;
class KPActivityIndicator;
class KPMoreAppsListModel;

/**
 * The pane that lists the maker's other programs: fetched once when it is made, without the
 * excluded ones, with the featured ones first. Selecting a row opens that program's store page.
 */
class KPSUBSCRIBETONEWSLETTERKIT_EXPORT KPSubscribeToNewsletterMoreAppsDisplayViewController
    : public QWidget,
      public KPSubscribeToNewsletterMoreAppsThumbnailCacheDelegate
{
    Q_OBJECT
    Q_INTERFACES(KPSubscribeToNewsletterMoreAppsThumbnailCacheDelegate)
public:
    /// Thumbnails are this size in points.
    static constexpr QSizeF ThumbnailSize{58, 58};

    /// Makes the pane and starts fetching the list.
    explicit KPSubscribeToNewsletterMoreAppsDisplayViewController(
        const QStringList &appIdentifiersToExclude = {}, const QStringList &highPriorityAppIdentifiers = {},
        QWidget *parent = nullptr);
    ~KPSubscribeToNewsletterMoreAppsDisplayViewController() override;

    QListView *tableView() const;
    QList<KPAppInfoObject> apps() const;
    KPSubscribeToNewsletterMoreAppsThumbnailCache *thumbnailCache() const;
    QStringList appIdentifiersToExclude() const;
    QStringList highPriorityAppIdentifiers() const;
    /// Spins while the list is fetched.
    QWidget *activityIndicator() const;
    bool isFetching() const;

    /// Starts one lookup; its answer replaces the rows.
    void fetchApps();

    /// @p fetched without the excluded programs, the featured ones first in the featured order.
    static QList<KPAppInfoObject> orderedApps(QList<KPAppInfoObject> fetched, const QStringList &exclude,
                                              const QStringList &featured);

    void thumbnailCache(KPSubscribeToNewsletterMoreAppsThumbnailCache *cache,
                        const QList<QUrl> &urls) override;

signals:
    /// The list was fetched and shown.
    void appsListed();

private:
    void tableViewSelectionDidChange(const QItemSelection &selected);

    QListView *m_tableView;
    KPMoreAppsListModel *m_model;
    KPSubscribeToNewsletterMoreAppsThumbnailCache *m_thumbnailCache;
    KPActivityIndicator *m_activityIndicator;
    QStringList m_appIdentifiersToExclude;
    QStringList m_highPriorityAppIdentifiers;
};
