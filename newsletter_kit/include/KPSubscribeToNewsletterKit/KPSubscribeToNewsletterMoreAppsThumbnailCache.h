#pragma once

#include <KPSubscribeToNewsletterKit/kpsubscribetonewsletterkit_export.h>

#include <QList>
#include <QObject>
#include <QPixmap>
#include <QSizeF>
#include <QUrl>
#include <QtPlugin>

#include <memory>

class KPSubscribeToNewsletterMoreAppsThumbnailCache;
class KPSubscribeToNewsletterMoreAppsThumbnailCachePrivate;

/// Told when thumbnails have arrived. Implement it in a QObject with Q_INTERFACES.
class KPSubscribeToNewsletterMoreAppsThumbnailCacheDelegate
{
public:
    virtual ~KPSubscribeToNewsletterMoreAppsThumbnailCacheDelegate() = default;
    /// @p urls were loaded since the previous call (at least one).
    virtual void thumbnailCache(KPSubscribeToNewsletterMoreAppsThumbnailCache *cache,
                                const QList<QUrl> &urls) = 0;
};
#define KPSubscribeToNewsletterMoreAppsThumbnailCacheDelegate_iid                                            \
    "org.inkhollow.KPSubscribeToNewsletterKit.KPSubscribeToNewsletterMoreAppsThumbnailCacheDelegate/1.0"
Q_DECLARE_INTERFACE(KPSubscribeToNewsletterMoreAppsThumbnailCacheDelegate,
                    KPSubscribeToNewsletterMoreAppsThumbnailCacheDelegate_iid)

/**
 * Icon thumbnails of the more-apps list, loaded in the background at most four at a time and kept
 * in memory (at most 64). A request never blocks: it gives the cached thumbnail or the placeholder
 * and queues a load when needed. Finished loads are reported to the delegate in batches.
 * Main thread only.
 */
class KPSUBSCRIBETONEWSLETTERKIT_EXPORT KPSubscribeToNewsletterMoreAppsThumbnailCache : public QObject
{
    Q_OBJECT
public:
    static constexpr int MaximumConcurrentLoads = 4;
    static constexpr int MaximumCachedThumbnails = 64;
    /// Icons larger than this, in bytes or in pixels, are not loaded.
    static constexpr qint64 MaximumIconBytes = 4 * 1024 * 1024;
    static constexpr int MaximumIconSide = 4096;

    explicit KPSubscribeToNewsletterMoreAppsThumbnailCache(QObject *parent = nullptr);
    ~KPSubscribeToNewsletterMoreAppsThumbnailCache() override;

    QPixmap placeholderImage() const;
    QSizeF thumbnailSize() const;
    void registerThumbnailSize(const QSizeF &size);
    QObject *delegate() const;
    void setDelegate(QObject *delegate);

    /// The thumbnail of @p url when it is cached and current; otherwise the stale thumbnail or the
    /// placeholder, and the URL is queued for loading unless it already is.
    QPixmap loadThumbnailForURL(const QUrl &url);
    /// Marks the thumbnails of @p urls stale: they are shown until a reload replaces them.
    void invalidateCacheForURLs(const QList<QUrl> &urls);

    /// URLs waiting for or being loaded, loads in progress first.
    QList<QUrl> pendingThumbnailURLs() const;
    /// Number of loads in progress.
    quint64 runningDocumentIDCount() const;

private:
    void scheduleThumbnailLoading();
    void loadThumbnailInBackgroundForURL(const QUrl &url);
    void finishLoading(const QUrl &url, const QImage &thumbnail, qreal scale);
    void flush();

    std::unique_ptr<KPSubscribeToNewsletterMoreAppsThumbnailCachePrivate> d;
};
