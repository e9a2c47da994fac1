/*
 * Builds the more-apps pane: a list view over a private model, plus a thumbnail cache and a
 * spinner that shares the list's grid cell. The constructor starts one lookup, and its answer is
 * filtered, reordered and shown, after which the spinner is hidden. While painting, the model asks
 * the cache for icons; the cache reports loaded icons through its delegate call, and that call
 * refreshes every row's picture. Selecting a row opens that program's store page if the address
 * passes the settings check, then clears the selection.
 */
#include "KPSubscribeToNewsletterKit/KPSubscribeToNewsletterMoreAppsDisplayViewController.h"

#include "KPActivityIndicator.h"
#include "KPSubscribeToNewsletterKit/KPSubscribeToNewsletterKitSettings.h"
#include "KPSubscribeToNewsletterKit/KPSubscribeToNewsletterMoreAppsDisplayTableViewCell.h"
#include "KPSubscribeToNewsletterKit/KPSubscribeToNewsletterMoreAppsFetcher.h"

#include <QAbstractListModel>
#include <QDesktopServices>
#include <QGridLayout>
#include <QListView>
#include <QPointer>

// The rows of the list. Asking for a row's picture asks the thumbnail cache, which queues the
// icon's load when needed.
class KPMoreAppsListModel : public QAbstractListModel
{
public:
    // The model does not own the cache; the controller creates and parents both the cache and the
    // model.
    KPMoreAppsListModel(KPSubscribeToNewsletterMoreAppsThumbnailCache *cache, QObject *parent)
        : QAbstractListModel(parent), m_cache(cache)
    {
    }

    const QList<KPAppInfoObject> &apps() const { return m_apps; }

    void setApps(const QList<KPAppInfoObject> &apps)
    {
        // A full reset is used because each fetch replaces every row.
        beginResetModel();
        m_apps = apps;
        endResetModel();
    }

    void reloadAll()
    {
        // Only the picture role is reported as changed, so the view asks again for icons and gets
        // the loaded ones. An empty list is skipped because index(-1) would be invalid.
        if (!m_apps.isEmpty())
            emit dataChanged(index(0), index(int(m_apps.size()) - 1), {Qt::DecorationRole});
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_apps.size());
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_apps.size())
            return {};
        const KPAppInfoObject &app = m_apps.at(index.row());
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return app.appName();
        case Qt::DecorationRole:
            // Rows without an icon address get no picture and start no load; otherwise the call
            // returns the cached picture or the placeholder and may queue a load.
            return app.iconImageURL().isEmpty() ? QVariant()
                                                : QVariant(m_cache->loadThumbnailForURL(app.iconImageURL()));
        default:
            return {};
        }
    }

private:
    KPSubscribeToNewsletterMoreAppsThumbnailCache *m_cache;
    QList<KPAppInfoObject> m_apps;
};

KPSubscribeToNewsletterMoreAppsDisplayViewController::KPSubscribeToNewsletterMoreAppsDisplayViewController(
    const QStringList &appIdentifiersToExclude, const QStringList &highPriorityAppIdentifiers,
    QWidget *parent)
    : QWidget(parent), m_tableView(new QListView(this)),
      m_thumbnailCache(new KPSubscribeToNewsletterMoreAppsThumbnailCache(this)),
      m_activityIndicator(new KPActivityIndicator(this)), m_appIdentifiersToExclude(appIdentifiersToExclude),
      m_highPriorityAppIdentifiers(highPriorityAppIdentifiers)
{
    setAccessibleName(tr("More apps"));
    // The size is set before the model can request any thumbnail.
    m_thumbnailCache->registerThumbnailSize(ThumbnailSize);
    // Thumbnails that arrive then come back through thumbnailCache(), which refreshes the rows.
    m_thumbnailCache->setDelegate(this);

    m_model = new KPMoreAppsListModel(m_thumbnailCache, this);
    m_tableView->setModel(m_model);
    m_tableView->setItemDelegate(new KPSubscribeToNewsletterMoreAppsDisplayTableViewCell(m_tableView));
    // Uniform sizes let the view measure one row, 74 high, instead of measuring each row.
    m_tableView->setUniformItemSizes(true);
    m_tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tableView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_tableView->setFrameShape(QFrame::NoFrame);
    m_tableView->setAccessibleName(tr("Other apps of the maker"));
    // The viewport and the list are both made transparent so the pane's parent shows through; the
    // rows paint their own background.
    m_tableView->viewport()->setAutoFillBackground(false);
    m_tableView->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    // This is connected after setModel because setting a model replaces the view's selection
    // model.
    connect(m_tableView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection &selected) { tableViewSelectionDidChange(selected); });

    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tableView, 0, 0);
    // Sharing cell 0,0 with the list centres the spinner over it.
    layout->addWidget(m_activityIndicator, 0, 0, Qt::AlignCenter);

    fetchApps();
}

KPSubscribeToNewsletterMoreAppsDisplayViewController::
    ~KPSubscribeToNewsletterMoreAppsDisplayViewController() = default;

QListView *KPSubscribeToNewsletterMoreAppsDisplayViewController::tableView() const
{
    return m_tableView;
}
QList<KPAppInfoObject> KPSubscribeToNewsletterMoreAppsDisplayViewController::apps() const
{
    return m_model->apps();
}
KPSubscribeToNewsletterMoreAppsThumbnailCache *
KPSubscribeToNewsletterMoreAppsDisplayViewController::thumbnailCache() const
{
    return m_thumbnailCache;
}
QStringList KPSubscribeToNewsletterMoreAppsDisplayViewController::appIdentifiersToExclude() const
{
    return m_appIdentifiersToExclude;
}
QStringList KPSubscribeToNewsletterMoreAppsDisplayViewController::highPriorityAppIdentifiers() const
{
    return m_highPriorityAppIdentifiers;
}
QWidget *KPSubscribeToNewsletterMoreAppsDisplayViewController::activityIndicator() const
{
    return m_activityIndicator;
}
bool KPSubscribeToNewsletterMoreAppsDisplayViewController::isFetching() const
{
    return m_activityIndicator->isAnimating();
}

void KPSubscribeToNewsletterMoreAppsDisplayViewController::fetchApps()
{
    m_activityIndicator->show();
    m_activityIndicator->startAnimation();
    // The fetcher is parented to the pane, so destroying the pane cancels the request; after its
    // completion runs, the fetcher deletes itself.
    auto *fetcher = new KPSubscribeToNewsletterMoreAppsFetcher(this);
    // The QPointer lets the completion tell whether the pane was destroyed first.
    QPointer<KPSubscribeToNewsletterMoreAppsDisplayViewController> self(this);
    fetcher->fetchAppsWithCompletionBlock(
        [self](const std::optional<QList<KPAppInfoObject>> &apps, const QString &) {
            // Without an answer the pane keeps waiting, its indicator spinning.
            if (!self || !apps)
                return;
            self->m_model->setApps(
                orderedApps(*apps, self->m_appIdentifiersToExclude, self->m_highPriorityAppIdentifiers));
            self->m_activityIndicator->stopAnimation();
            self->m_activityIndicator->hide();
            emit self->appsListed();
        });
}

QList<KPAppInfoObject> KPSubscribeToNewsletterMoreAppsDisplayViewController::orderedApps(
    QList<KPAppInfoObject> fetched, const QStringList &exclude, const QStringList &featured)
{
    if (!exclude.isEmpty()) {
        const QSet<QString> excluded(exclude.begin(), exclude.end());
        fetched.removeIf([&](const KPAppInfoObject &app) { return excluded.contains(app.appID()); });
    }
    if (featured.isEmpty())
        return fetched;
    QList<KPAppInfoObject> first;
    // Walking the featured list backwards and prepending each match keeps the featured order. For
    // example, featured [A, B] over fetched [x, B, A] gives [B], then [A, B], and the result [A,
    // B, x]. Featured identifiers missing from the answer add nothing.
    for (auto identifier = featured.crbegin(); identifier != featured.crend(); ++identifier) {
        QList<KPAppInfoObject> matching;
        for (const KPAppInfoObject &app : std::as_const(fetched)) {
            if (app.appID() == *identifier)
                matching.append(app);
        }
        first = matching + first;
    }
    const QSet<QString> featuredSet(featured.begin(), featured.end());
    // Featured programs are already in first, so they are removed from the rest to appear only
    // once.
    fetched.removeIf([&](const KPAppInfoObject &app) { return featuredSet.contains(app.appID()); });
    return first + fetched;
}

void KPSubscribeToNewsletterMoreAppsDisplayViewController::thumbnailCache(
    KPSubscribeToNewsletterMoreAppsThumbnailCache *, const QList<QUrl> &)
{
    // Which URLs arrived is ignored; every row's picture is refreshed.
    m_model->reloadAll();
}

void KPSubscribeToNewsletterMoreAppsDisplayViewController::tableViewSelectionDidChange(
    const QItemSelection &selected)
{
    // Clearing the selection below fires this again with nothing selected, which returns here.
    if (selected.indexes().isEmpty())
        return;
    const int row = selected.indexes().constFirst().row();
    const QUrl page = m_model->apps().value(row).appStoreLinkURL();
    // The address comes from the store's answer: only web pages are opened, never local files or
    // other programs.
    if (KPSubscribeToNewsletterKitSettings::isPermittedURL(page))
        QDesktopServices::openUrl(page);
    // Without clearing, picking the same row again would not change the selection and would not
    // reopen the page.
    m_tableView->clearSelection();
}
