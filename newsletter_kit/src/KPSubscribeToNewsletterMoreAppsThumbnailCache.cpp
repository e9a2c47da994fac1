/*
 * Keeps downloaded icons as pixmaps keyed by address and answers each request at once with the
 * best picture on hand, fetching what is missing or out of date. loadThumbnailForURL queues an
 * address, and scheduleThumbnailLoading starts downloads up to MaximumConcurrentLoads at a time.
 * Each download is decoded and scaled on loaderQueue, and finishLoading stores it and starts the
 * next. Finished addresses are batched and passed to the delegate by flush. registerThumbnailSize
 * must come before loading, since the pixel size is derived from it.
 */
#include "KPSubscribeToNewsletterKit/KPSubscribeToNewsletterMoreAppsThumbnailCache.h"

#include "KPCoalescingEventSource.h"
#include "KPSubscribeToNewsletterKit/KPSubscribeToNewsletterKitSettings.h"

#include <QBuffer>
#include <QCache>
#include <QGuiApplication>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QSet>
#include <QThreadPool>

class KPSubscribeToNewsletterMoreAppsThumbnailCachePrivate
{
public:
    QPixmap placeholderImage{
        QStringLiteral(":/KPSubscribeToNewsletterKit/images/KPMoreAppsThumbnailPlaceholderImage.png")};
    // Each insert uses the default cost of one, so the limit counts pictures; evicting one leaves
    // its key in cleanURLStrings, which is why both are checked on lookup.
    QCache<QString, QPixmap> thumbnailCache{
        KPSubscribeToNewsletterMoreAppsThumbnailCache::MaximumCachedThumbnails};
    QSet<QString> cleanURLStrings;
    QList<QUrl> pendingThumbnailURLs;
    QList<QUrl> urlsNeedingReload;
    // Number of loads in progress, which is also the index in pendingThumbnailURLs of the next
    // address to start.
    quint64 runningDocumentIDCount = 0;
    QSizeF thumbnailSize;
    QPointer<QObject> delegate;
    QNetworkAccessManager *network = nullptr;
    QThreadPool loaderQueue;
    KPCoalescingEventSource *scheduleSource = nullptr;
    KPCoalescingEventSource *flushSource = nullptr;
};

namespace {
// Decodes an icon and draws it over the whole thumbnail; a null image when the bytes are not a
// picture or declare a picture too large to decode.
QImage thumbnailFromIcon(const QByteArray &bytes, QSize pixelSize)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Reads only the declared size from the header, so an oversized picture is refused before its
    // pixels are decoded.
    const QSize declared = reader.size();
    const int side = KPSubscribeToNewsletterMoreAppsThumbnailCache::MaximumIconSide;
    if (!declared.isValid() || declared.width() > side || declared.height() > side)
        return {};
    const QImage icon = reader.read();
    if (icon.isNull() || pixelSize.isEmpty())
        return {};
    QImage thumbnail(pixelSize, QImage::Format_ARGB32_Premultiplied);
    thumbnail.fill(Qt::transparent);
    QPainter painter(&thumbnail);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Stretched to fill the thumbnail regardless of aspect ratio; a 512 by 256 icon at a pixel
    // size of 128 by 128 is squeezed into a square.
    painter.drawImage(thumbnail.rect(), icon);
    return thumbnail;
}
} // namespace

KPSubscribeToNewsletterMoreAppsThumbnailCache::KPSubscribeToNewsletterMoreAppsThumbnailCache(QObject *parent)
    : QObject(parent), d(std::make_unique<KPSubscribeToNewsletterMoreAppsThumbnailCachePrivate>())
{
    // The placeholder resource is drawn at half its pixel size.
    d->placeholderImage.setDevicePixelRatio(2.0);
    d->network = new QNetworkAccessManager(this);
    d->loaderQueue.setMaxThreadCount(MaximumConcurrentLoads);
    d->loaderQueue.setObjectName(QStringLiteral("com.kp.icloud.ios.documnts.thumbnailloader.queue"));
    d->scheduleSource = new KPCoalescingEventSource([this] { scheduleThumbnailLoading(); }, this);
    d->flushSource = new KPCoalescingEventSource([this] { flush(); }, this);
}

KPSubscribeToNewsletterMoreAppsThumbnailCache::~KPSubscribeToNewsletterMoreAppsThumbnailCache()
{
    // Downloads in progress report to this object: cut them off before it goes.
    const auto replies = d->network->findChildren<QNetworkReply *>();
    for (QNetworkReply *reply : replies)
        reply->disconnect();
    delete d->network;
    // Decoding in progress hands its result back to this object; let it end first.
    d->loaderQueue.waitForDone();
}

QPixmap KPSubscribeToNewsletterMoreAppsThumbnailCache::placeholderImage() const
{
    return d->placeholderImage;
}
QSizeF KPSubscribeToNewsletterMoreAppsThumbnailCache::thumbnailSize() const
{
    return d->thumbnailSize;
}
void KPSubscribeToNewsletterMoreAppsThumbnailCache::registerThumbnailSize(const QSizeF &size)
{
    d->thumbnailSize = size;
}
QObject *KPSubscribeToNewsletterMoreAppsThumbnailCache::delegate() const
{
    return d->delegate;
}
void KPSubscribeToNewsletterMoreAppsThumbnailCache::setDelegate(QObject *delegate)
{
    d->delegate = delegate;
}
QList<QUrl> KPSubscribeToNewsletterMoreAppsThumbnailCache::pendingThumbnailURLs() const
{
    return d->pendingThumbnailURLs;
}
quint64 KPSubscribeToNewsletterMoreAppsThumbnailCache::runningDocumentIDCount() const
{
    return d->runningDocumentIDCount;
}

QPixmap KPSubscribeToNewsletterMoreAppsThumbnailCache::loadThumbnailForURL(const QUrl &url)
{
    const QString key = url.toString(QUrl::FullyEncoded);
    if (key.isEmpty())
        return d->placeholderImage;
    const QPixmap *cached = d->thumbnailCache.object(key);
    // A cached picture counts only while its key is still clean; after invalidation the old
    // picture is returned while a new one loads.
    if (cached && d->cleanURLStrings.contains(key))
        return *cached;
    const QPixmap result = cached ? *cached : d->placeholderImage;
    if (!d->pendingThumbnailURLs.contains(url)) {
        d->pendingThumbnailURLs.append(url);
        d->scheduleSource->signal();
    }
    return result;
}

void KPSubscribeToNewsletterMoreAppsThumbnailCache::invalidateCacheForURLs(const QList<QUrl> &urls)
{
    for (const QUrl &url : urls)
        d->cleanURLStrings.remove(url.toString(QUrl::FullyEncoded));
}

void KPSubscribeToNewsletterMoreAppsThumbnailCache::scheduleThumbnailLoading()
{
    // Loads in progress stay at the front of the pending list, so the URL at the running count is
    // the oldest one not yet started.
    while (d->runningDocumentIDCount < quint64(MaximumConcurrentLoads) &&
           d->runningDocumentIDCount < quint64(d->pendingThumbnailURLs.size())) {
        const QUrl url = d->pendingThumbnailURLs.at(qsizetype(d->runningDocumentIDCount));
        ++d->runningDocumentIDCount;
        loadThumbnailInBackgroundForURL(url);
    }
}

void KPSubscribeToNewsletterMoreAppsThumbnailCache::loadThumbnailInBackgroundForURL(const QUrl &url)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const qreal scale = screen ? screen->devicePixelRatio() : 1.0;
    // Example: a registered 64 by 64 size on a screen with a ratio of 2 gives 128 by 128 pixels;
    // the unregistered default size of -1 by -1 gives an empty size and so no thumbnail.
    const QSize pixelSize = (d->thumbnailSize * scale).toSize();
    if (!KPSubscribeToNewsletterKitSettings::isPermittedURL(url)) {
        // Queued so that the pending list and running count do not change while
        // scheduleThumbnailLoading is still walking them; the null image frees the slot.
        QMetaObject::invokeMethod(
            this, [this, url, scale] { finishLoading(url, QImage(), scale); }, Qt::QueuedConnection);
        return;
    }
    QNetworkRequest request(url);
    request.setTransferTimeout(30000);
    QNetworkReply *reply = d->network->get(request);
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        if (received > MaximumIconBytes || total > MaximumIconBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, url, pixelSize, scale] {
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError) {
            finishLoading(url, QImage(), scale);
            return;
        }
        const QByteArray bytes = reply->readAll();
        // Decoding runs on loaderQueue with its own copy of the bytes, and the result comes back
        // to this object's thread through a queued call.
        d->loaderQueue.start([this, bytes, url, pixelSize, scale] {
            const QImage thumbnail = thumbnailFromIcon(bytes, pixelSize);
            QMetaObject::invokeMethod(
                this, [this, url, thumbnail, scale] { finishLoading(url, thumbnail, scale); },
                Qt::QueuedConnection);
        });
    });
}

void KPSubscribeToNewsletterMoreAppsThumbnailCache::finishLoading(const QUrl &url, const QImage &thumbnail,
                                                                  qreal scale)
{
    // Every load, whether it failed or not, ends here and gives back its slot; a failed address
    // leaves the pending list, so a later request queues it again.
    d->pendingThumbnailURLs.removeOne(url);
    --d->runningDocumentIDCount;
    if (!thumbnail.isNull()) {
        const QString key = url.toString(QUrl::FullyEncoded);
        auto *picture = new QPixmap(QPixmap::fromImage(thumbnail));
        picture->setDevicePixelRatio(scale);
        d->thumbnailCache.insert(key, picture);
        d->cleanURLStrings.insert(key);
        // Only successful loads reach the delegate; failures leave the caller with the placeholder
        // or the stale picture.
        d->urlsNeedingReload.append(url);
        d->flushSource->signal();
    }
    d->scheduleSource->signal();
}

void KPSubscribeToNewsletterMoreAppsThumbnailCache::flush()
{
    if (d->urlsNeedingReload.isEmpty())
        return;
    // The list is emptied before the delegate runs, so reloads it triggers collect in a fresh
    // batch; without a delegate of the right type the batch is dropped.
    const QList<QUrl> urls = std::exchange(d->urlsNeedingReload, {});
    if (auto *delegate =
            qobject_cast<KPSubscribeToNewsletterMoreAppsThumbnailCacheDelegate *>(d->delegate.data()))
        delegate->thumbnailCache(this, urls);
}
