#pragma once

#include <KPSubscribeToNewsletterKit/KPAppInfoObject.h>

#include <QList>
#include <QObject>

#include <functional>
#include <optional>

class QNetworkReply;

/**
 * Asks the application store once for all programs of the maker and keeps those for this
 * desktop ("wrapperType" "software", "kind" "mac-software"), in the store's order.
 *
 * The fetcher deletes itself once the completion has run, so a caller need not keep it; giving it
 * a parent cancels the request when the parent goes away.
 */
class KPSUBSCRIBETONEWSLETTERKIT_EXPORT KPSubscribeToNewsletterMoreAppsFetcher : public QObject
{
    Q_OBJECT
public:
    /**
     * Called once on the main thread: with the programs and an empty error after an answer (an
     * answer that is not JSON, is too large or has no "results" gives an empty list), or with no
     * list and the error when the store could not be reached.
     */
    using CompletionBlock =
        std::function<void(const std::optional<QList<KPAppInfoObject>> &apps, const QString &error)>;

    /// Answers larger than this are not read to the end and count as unusable.
    static constexpr qint64 MaximumAnswerSize = 16 * 1024 * 1024;

    explicit KPSubscribeToNewsletterMoreAppsFetcher(QObject *parent = nullptr);
    ~KPSubscribeToNewsletterMoreAppsFetcher() override;

    CompletionBlock completionBlock() const;
    void setCompletionBlock(const CompletionBlock &block);

    /// Stores @p block and starts the lookup.
    void fetchAppsWithCompletionBlock(const CompletionBlock &block);

    /// The lookup address: the endpoint with "?at=TOKEN&id=DEVELOPER&entity=software&country=US".
    static QUrl lookupURL();
    /// The programs of a lookup answer; an empty list when it is not a JSON object with "results".
    static QList<KPAppInfoObject> appsFromLookupAnswer(const QByteArray &answer);

private:
    void finish(const std::optional<QList<KPAppInfoObject>> &apps, const QString &error);
    void replyFinished(QNetworkReply *reply);

    CompletionBlock m_completionBlock;
    bool m_answerTooLarge = false;
};
