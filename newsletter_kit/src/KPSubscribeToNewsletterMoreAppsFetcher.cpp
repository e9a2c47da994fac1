/*
 * Asks a store lookup service for the programs listed under the configured developer identifier
 * and hands the Mac ones to a completion block. fetchAppsWithCompletionBlock checks the address,
 * sends the request and caps the answer's size. replyFinished tells a failure from an answer and
 * parses the answer on a worker thread. finish calls the block and then deletes the fetcher, so
 * each fetcher serves one fetch and must not be used after its block has run.
 */
#include "KPSubscribeToNewsletterKit/KPSubscribeToNewsletterMoreAppsFetcher.h"

#include "KPSubscribeToNewsletterKit/KPSubscribeToNewsletterKitSettings.h"

#include <QFutureWatcher>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtConcurrent>

Q_LOGGING_CATEGORY(lcMoreAppsFetcher, "com.kp.newsletterkit.moreapps")

KPSubscribeToNewsletterMoreAppsFetcher::KPSubscribeToNewsletterMoreAppsFetcher(QObject *parent)
    : QObject(parent)
{
}

KPSubscribeToNewsletterMoreAppsFetcher::~KPSubscribeToNewsletterMoreAppsFetcher() = default;

KPSubscribeToNewsletterMoreAppsFetcher::CompletionBlock
KPSubscribeToNewsletterMoreAppsFetcher::completionBlock() const
{
    return m_completionBlock;
}

void KPSubscribeToNewsletterMoreAppsFetcher::setCompletionBlock(const CompletionBlock &block)
{
    m_completionBlock = block;
}

QUrl KPSubscribeToNewsletterMoreAppsFetcher::lookupURL()
{
    const QString address = KPSubscribeToNewsletterKitSettings::storeLookupEndpoint().toString() +
                            QStringLiteral("?at=%1&id=%2&entity=software&country=US")
                                .arg(KPSubscribeToNewsletterKitSettings::storeAffiliateToken(),
                                     KPSubscribeToNewsletterKitSettings::storeDeveloperIdentifier());
    return QUrl(address, QUrl::TolerantMode);
}

QList<KPAppInfoObject> KPSubscribeToNewsletterMoreAppsFetcher::appsFromLookupAnswer(const QByteArray &answer)
{
    // Runs on a worker thread and reads only its argument; bad JSON, or a results value that is
    // missing or not an array, gives an empty list rather than a failure.
    const QJsonValue results = QJsonDocument::fromJson(answer).object().value(QLatin1String("results"));
    QList<KPAppInfoObject> apps;
    const QJsonArray records = results.toArray();
    for (const QJsonValue &value : records) {
        const QJsonObject record = value.toObject();
        if (record.value(QLatin1String("wrapperType")).toString() == QLatin1String("software") &&
            record.value(QLatin1String("kind")).toString() == QLatin1String("mac-software"))
            apps.append(KPAppInfoObject(record));
    }
    return apps;
}

void KPSubscribeToNewsletterMoreAppsFetcher::fetchAppsWithCompletionBlock(const CompletionBlock &block)
{
    m_completionBlock = block;
    const QUrl url = lookupURL();
    if (!KPSubscribeToNewsletterKitSettings::isPermittedURL(url)) {
        const QString error = tr("The store address %1 is not a secure address.").arg(url.toDisplayString());
        // Queued so that the block runs after this call returns, as it does on the network path.
        QMetaObject::invokeMethod(
            this, [this, error] { finish(std::nullopt, error); }, Qt::QueuedConnection);
        return;
    }
    auto *network = new QNetworkAccessManager(this);
    QNetworkRequest request(url);
    request.setTransferTimeout(30000);
    QNetworkReply *reply = network->get(request);
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 received, qint64 total) {
        // Either the bytes received so far or the size the server announces can trip the cap; the
        // flag is what tells replyFinished that the abort was this fetcher's own.
        if (received > MaximumAnswerSize || total > MaximumAnswerSize) {
            m_answerTooLarge = true;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { replyFinished(reply); });
}

void KPSubscribeToNewsletterMoreAppsFetcher::replyFinished(QNetworkReply *reply)
{
    reply->deleteLater();
    // Checked before the error, because the abort leaves a cancel error that would otherwise be
    // reported as no answer; an oversized answer instead gives an empty list and no message.
    if (m_answerTooLarge) {
        qCWarning(lcMoreAppsFetcher) << "The store's answer is larger than" << MaximumAnswerSize << "bytes";
        finish(QList<KPAppInfoObject>(), QString());
        return;
    }
    // Transport and proxy failures mean no answer; an HTTP error status still brings a body,
    // which is read like any other answer.
    const QNetworkReply::NetworkError error = reply->error();
    const bool noAnswer = (error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied) &&
                          reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isNull();
    if (noAnswer) {
        qCWarning(lcMoreAppsFetcher) << "Store lookup failed:" << reply->errorString();
        finish(std::nullopt, reply->errorString());
        return;
    }
    // The body is read on this thread and copied into the task; the watcher, a child of the
    // fetcher, delivers the parsed list back on this thread before finish runs.
    auto *watcher = new QFutureWatcher<QList<KPAppInfoObject>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this,
            [this, watcher] { finish(watcher->result(), QString()); });
    watcher->setFuture(
        QtConcurrent::run(&KPSubscribeToNewsletterMoreAppsFetcher::appsFromLookupAnswer, reply->readAll()));
}

void KPSubscribeToNewsletterMoreAppsFetcher::finish(const std::optional<QList<KPAppInfoObject>> &apps,
                                                    const QString &error)
{
    if (m_completionBlock)
        m_completionBlock(apps, error);
    deleteLater();
}
