#pragma once

#include "BaseTallierViewController.h"

#include "QSMAttributedString.h"
#include "QSMBackgroundWork.h"
#include "QSMDocxFigures.h"
#include "QSMTallierServiceConnection.h"
#include "QSMTallierStats.h"
#include "TallierModel.h"

#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

class QSMDocxMetaData;

// The statistics panel every window embeds: the label panel filled with the figures of its own
// TallierModel. Text typed by the user is counted here, on the main thread; documents go to the
// out-of-process counting service, one request at a time per panel.
class TallierViewController : public BaseTallierViewController
{
    Q_OBJECT
    Q_PROPERTY(bool isAsyncCountOperationInProgress READ isAsyncCountOperationInProgress WRITE
                   setIsAsyncCountOperationInProgress NOTIFY isAsyncCountOperationInProgressChanged)
public:
    using Completion = std::function<void()>;

    // The counting service of the main program (a build setting).
    static QString defaultTallierServiceName();
    // The counting service of the Services provider program (a build setting).
    static QString providerTallierServiceName();

    explicit TallierViewController(QObject *parent = nullptr);
    // A panel that reaches the counting service under another name.
    explicit TallierViewController(const QString &tallierServiceName, QObject *parent = nullptr);
    ~TallierViewController() override;

    TallierModel &tallier() { return m_tallier; }
    const TallierModel &tallier() const { return m_tallier; }

    QString tallierServiceName() const { return m_tallierServiceName; }
    // Takes effect with the next connection (after stopAsyncOperation or before the first request).
    void setTallierServiceName(const QString &name) { m_tallierServiceName = name; }

    // How a busy service is asked again (takes effect with the next connection, as the name does).
    // When it stays busy, the request fails with QSMTallierServiceConnection::StillBusyMessage.
    void setBusyRetryPolicy(const QSMTallierServiceConnection::BusyRetryPolicy &policy)
    {
        m_busyRetryPolicy = policy;
    }

    bool isAsyncCountOperationInProgress() const { return m_isAsyncCountOperationInProgress; }
    void setIsAsyncCountOperationInProgress(bool inProgress);

    // In-process counts. Each defers to the next turn of the event loop, so the labels change after
    // the call returns, in the order of the calls.
    // Sets the whole string in 12-point Helvetica and counts it.
    void updateStatsWithString(const QString &string);
    void updateStatsWithAttributedString(const std::optional<QSMAttributedString> &string);
    void updateStatsWithDocXMetaData(const std::optional<QSMDocxFigures> &figures);
    void updateStatsWithDocXMetaData(const QSMDocxMetaData &metaData);
    // At once, on the calling thread.
    void updateInterfaceWithPrepopulatedStats(const QSMTallierStats &stats);
    // Writes the model's eight strings into the labels and sizes each label to its text.
    void updateLabels();

    // Out-of-process counts. A request is accepted only while no other one of this panel is in
    // progress; an ignored request never calls its completion. The figures of the reply are shown
    // on the main thread, then the completion runs (the flag is still set), then the flag clears.
    // When the service cannot count the document, the failure is logged, the labels keep their
    // figures, the completion is not called, asyncCountOperationFailed() is emitted and the flag
    // clears.
    void asyncUpdateStatsWithAttributedString(const QSMAttributedString &string, Completion completion);
    void asyncUpdateStatsDocXFileURL(const QUrl &url, Completion completion);
    // Drops the connection and the request in progress (whose completion is then never called).
    void stopAsyncOperation();

    // The visible figures as HTML: a title (unless empty) in <strong>, escaped, then the label texts with the
    // bullet replaced by "-", separated by "</br>"; as a fragment or a complete document.
    QString htmlRepresentationWithTitle(const QString &title, bool fullHTMLDocument) const;
    // The complete HTML document read back as rich text.
    std::optional<QSMAttributedString> attributedStringRepresentationWithTitle(const QString &title) const;

Q_SIGNALS:
    void isAsyncCountOperationInProgressChanged(bool inProgress);
    // An accepted out-of-process count ended without figures.
    void asyncCountOperationFailed(const QString &message);

private:
    enum class Request
    {
        AttributedStringRTFD,
        DocX
    };

    void _setUpOnInit();
    void showFiguresOfModel();
    bool beginAsyncRequest();
    void serializeOnWorkQueue(Request request, std::function<QByteArray()> serialize, Completion completion);
    void sendRequest(QSMBackgroundWork::Ticket request, Request kind, const QByteArray &data,
                     Completion completion);
    void finishRequest(QSMBackgroundWork::Ticket request, const std::optional<QSMTallierStats> &stats,
                       const QString &error, const Completion &completion);

    TallierModel m_tallier;
    QString m_tallierServiceName;
    QSMTallierServiceConnection::BusyRetryPolicy m_busyRetryPolicy;
    bool m_isAsyncCountOperationInProgress = false;
    QPointer<QSMTallierServiceConnection> m_connectionToTallierService;
    // Makes each request's data off the main thread; the ticket of its job identifies the request
    // in progress. Every stop cancels it, so late steps of a stopped request end silently.
    QSMBackgroundWork m_requests{this};
};
