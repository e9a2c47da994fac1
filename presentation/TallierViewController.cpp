/*
 * Drives the statistics panel through two paths. In-process counts are queued on the event loop,
 * hand the text or figures to the TallierModel and then refresh the labels. Out-of-process counts
 * pass through beginAsyncRequest, which creates the service connection on demand and refuses a
 * request while another is in progress; the data is made on a named worker by m_requests, sent
 * from the main thread by sendRequest and ended by finishRequest. Every later step checks the
 * ticket of m_requests, so a request stopped by stopAsyncOperation ends without touching the
 * panel. The visible labels can also be exported as HTML or read back as rich text.
 */
#include "TallierViewController.h"
#include "QSMConfig.h"

#include "QSMDocxMetaData.h"
#include "QSMLogger.h"
#include "QSMRTFWriter.h"
#include "QSMTallierServiceConnection.h"
#include "TallierServiceProtocol.h"

#include <QFile>
#include <QFont>
#include <QLabel>
#include <QTextCharFormat>
#include <QTextDocument>
#include <memory>

namespace {

// Names given to the worker that makes each kind of request's data; serializeOnWorkQueue picks the
// DocX one for DocX requests and the RTFD one for every other request.
constexpr auto RTFDCreatorQueue = "com.rtfdCreatorQueue";
constexpr auto DocxCreatorQueue = "com.docxCreatorQueue";

// Logged as a warning on every call to updateStatsWithString, before the count is queued.
constexpr auto UpdateStatsWithStringMessage = "Called update stats with string..you should use the "
                                              "updateStatsWithAttributedString: if possible...as it "
                                              "will result in more accurate line number calculations. We are "
                                              "going to default to a 12 point helvitica font.";

// A single character format is paired with the whole string, so every character is counted in the
// same 12-point font.
QSMAttributedString inHelvetica12(const QString &string)
{
    QTextCharFormat format;
    format.setFont(QFont(QStringLiteral("Helvetica"), 12));
    return QSMAttributedString(string, format);
}

// The whole file, or empty bytes when it cannot be read or is larger than the service accepts.
QByteArray contentsOfDocxFile(const QUrl &url)
{
    // A URL that is not a local file gives an empty path, which fails to open and so also ends in
    // empty bytes.
    QFile file(url.toLocalFile());
    if (!file.open(QIODevice::ReadOnly)) {
        qCCritical(qsmPresentationLog, "Could not read the DOCX file %s: %s", qUtf8Printable(url.toString()),
                   qUtf8Printable(file.errorString()));
        return {};
    }
    // Larger files cannot travel to the service; reading the first byte too many is enough to
    // refuse them when they are sent.
    return file.read(TallierServiceProtocol::MaximumDataSize + 1);
}

} // namespace

QString TallierViewController::defaultTallierServiceName()
{
    return QStringLiteral(QSM_TALLIER_SERVICE_NAME);
}

QString TallierViewController::providerTallierServiceName()
{
    return QStringLiteral(QSM_PROVIDER_TALLIER_SERVICE_NAME);
}

// Delegates to the named constructor, so both constructors share one setup through _setUpOnInit.
TallierViewController::TallierViewController(QObject *parent)
    : TallierViewController(defaultTallierServiceName(), parent)
{
}

TallierViewController::TallierViewController(const QString &tallierServiceName, QObject *parent)
    : BaseTallierViewController(parent), m_tallierServiceName(tallierServiceName)
{
    _setUpOnInit();
}

TallierViewController::~TallierViewController() = default;

void TallierViewController::_setUpOnInit()
{
    // Only the model is reset; the labels keep their text until showFiguresOfModel runs.
    m_tallier = TallierModel();
}

void TallierViewController::setIsAsyncCountOperationInProgress(bool inProgress)
{
    // The signal is emitted on every call, even when the value does not change.
    m_isAsyncCountOperationInProgress = inProgress;
    Q_EMIT isAsyncCountOperationInProgressChanged(inProgress);
}

void TallierViewController::updateStatsWithString(const QString &string)
{
    qWarning("%s", UpdateStatsWithStringMessage);
    // Queued on this object's thread: the string is captured by value, is counted after the caller
    // returns, and calls made in sequence are applied in that order.
    QMetaObject::invokeMethod(
        this,
        [this, string] {
            m_tallier.setAttributedStringToCount(inHelvetica12(string));
            showFiguresOfModel();
        },
        Qt::QueuedConnection);
}

void TallierViewController::updateStatsWithAttributedString(const std::optional<QSMAttributedString> &string)
{
    QMetaObject::invokeMethod(
        this,
        [this, string] {
            m_tallier.setAttributedStringToCount(string);
            showFiguresOfModel();
        },
        Qt::QueuedConnection);
}

void TallierViewController::updateStatsWithDocXMetaData(const std::optional<QSMDocxFigures> &figures)
{
    QMetaObject::invokeMethod(
        this,
        [this, figures] {
            m_tallier.setDocXMetaDataToFormat(figures);
            showFiguresOfModel();
        },
        Qt::QueuedConnection);
}

void TallierViewController::updateStatsWithDocXMetaData(const QSMDocxMetaData &metaData)
{
    // Only the figures of the metadata are passed on, through the deferred overload, so this form
    // is deferred too.
    updateStatsWithDocXMetaData(std::optional<QSMDocxFigures>(metaData.figures()));
}

void TallierViewController::updateInterfaceWithPrepopulatedStats(const QSMTallierStats &stats)
{
    // Runs at once, unlike the update calls; finishRequest relies on this so that the reply's
    // figures are on screen before the completion runs.
    m_tallier.updateModelWithPrepopulatedStats(stats);
    showFiguresOfModel();
}

void TallierViewController::showFiguresOfModel()
{
    // Texts and sizes are set first, then repositionLabels runs.
    updateLabels();
    repositionLabels();
}

void TallierViewController::updateLabels()
{
    // Each label is paired with a pointer to its model string, so the texts are read from
    // m_tallier as it is at this call.
    const std::array<std::pair<QLabel *, const QString *>, NumberOfLabels> fields = {{
        {wordCountTextField(), &m_tallier.wordCountFormattedString},
        {characterCountTextField(), &m_tallier.characterCountFormattedString},
        {characterCountTextFieldIncludingWhiteSpace(),
         &m_tallier.characterCountFormattedStringIncludingWhiteSpace},
        {numberOfSentecesTextField(), &m_tallier.numberOfSentencesCountFormattedString},
        {numberOfLinesTextField(), &m_tallier.numberOfLinesFormattedString},
        {numberOfHardLineBreaksTextField(), &m_tallier.numberOfHardLineBreaksFormattedString},
        {numberOfParagraphsTextField(), &m_tallier.numberOfParagraphsFormattedString},
        {numberOfIndentedParagraphsTextField(), &m_tallier.numberOfIndentedParagraphsFormattedString},
    }};
    for (const auto &[label, text] : fields) {
        // A label getter that returns null skips only that field; the rest still update.
        if (!label)
            continue;
        label->setText(*text);
        label->adjustSize();
    }
}

bool TallierViewController::beginAsyncRequest()
{
    // The connection is made on the first request after construction or after stopAsyncOperation,
    // taking the current service name and retry policy; this is why both setters take effect only
    // then. It is made even when the request is then refused.
    if (!m_connectionToTallierService) {
        m_connectionToTallierService = new QSMTallierServiceConnection(m_tallierServiceName, this);
        m_connectionToTallierService->setBusyRetryPolicy(m_busyRetryPolicy);
    }
    // A second request while one is in progress returns false, and its caller drops it without
    // calling its completion.
    if (m_isAsyncCountOperationInProgress)
        return false;
    setIsAsyncCountOperationInProgress(true);
    return true;
}

void TallierViewController::asyncUpdateStatsWithAttributedString(const QSMAttributedString &string,
                                                                 Completion completion)
{
    if (!beginAsyncRequest())
        return;
    // The string is captured by value, so the worker serialises its own copy to RTF bytes.
    serializeOnWorkQueue(
        Request::AttributedStringRTFD, [string] { return QSMRTFWriter::write(string); },
        std::move(completion));
}

void TallierViewController::asyncUpdateStatsDocXFileURL(const QUrl &url, Completion completion)
{
    if (!beginAsyncRequest())
        return;
    // Only the URL travels to the worker, where the file is read; an unreadable file gives empty
    // bytes, which are sent like any other data.
    serializeOnWorkQueue(
        Request::DocX, [url] { return contentsOfDocxFile(url); }, std::move(completion));
}

void TallierViewController::serializeOnWorkQueue(Request request, std::function<QByteArray()> serialize,
                                                 Completion completion)
{
    // The data is made on a named worker and sent from the main thread; a request stopped, or a
    // panel destroyed, meanwhile ends there silently.
    m_requests.start(
        std::move(serialize),
        [this, request, completion = std::move(completion)](const QByteArray &data,
                                                            QSMBackgroundWork::Ticket ticket) {
            // The ticket handed back with the data identifies this request in every later step.
            sendRequest(ticket, request, data, completion);
        },
        QString::fromLatin1(request == Request::DocX ? DocxCreatorQueue : RTFDCreatorQueue));
}

void TallierViewController::sendRequest(QSMBackgroundWork::Ticket request, Request kind,
                                        const QByteArray &data, Completion completion)
{
    // The connection is null after stopAsyncOperation or once it has been destroyed; the data is
    // then dropped with no callback.
    if (!m_connectionToTallierService)
        return;
    // contentsOfDocxFile reads at most MaximumDataSize + 1 bytes, so a DocX file of any larger
    // size arrives here with exactly one byte too many and fails with this message; the failure
    // still goes through the ticket check.
    if (data.size() > TallierServiceProtocol::MaximumDataSize) {
        finishRequest(request, std::nullopt,
                      QStringLiteral("The document is too large to be counted: more than %1 bytes.")
                          .arg(TallierServiceProtocol::MaximumDataSize),
                      completion);
        return;
    }
    // Replies arrive on the main thread, possibly after this panel is gone; the weak pointer turns
    // those into no-ops.
    QPointer<TallierViewController> weakSelf(this);
    auto handler = [weakSelf, request, completion = std::move(completion)](
                       const std::optional<QSMTallierStats> &stats, const QString &error) {
        if (weakSelf)
            weakSelf->finishRequest(request, stats, error, completion);
    };
    // DocX data goes to the DocX method; every other kind is sent as RTFD data.
    if (kind == Request::DocX)
        m_connectionToTallierService->countWordsForDocX(data, std::move(handler));
    else
        m_connectionToTallierService->countWordsForAttributedStringRTFDData(data, std::move(handler));
}

void TallierViewController::finishRequest(QSMBackgroundWork::Ticket request,
                                          const std::optional<QSMTallierStats> &stats, const QString &error,
                                          const Completion &completion)
{
    // A reply whose ticket is no longer current, as after a stop, changes neither the labels nor
    // the flag.
    if (!m_requests.isCurrent(request))
        return;
    // Without figures the labels keep what they show and the completion is not called.
    if (!stats) {
        qCCritical(qsmPresentationLog, "The counting service %s could not count the document: %s",
                   qUtf8Printable(m_tallierServiceName), qUtf8Printable(error));
        setIsAsyncCountOperationInProgress(false);
        Q_EMIT asyncCountOperationFailed(error);
        return;
    }
    updateInterfaceWithPrepopulatedStats(*stats);
    // The completion may stop the panel or even destroy it.
    const QPointer<TallierViewController> guard(this);
    if (completion)
        completion();
    if (guard && m_requests.isCurrent(request))
        setIsAsyncCountOperationInProgress(false);
}

void TallierViewController::stopAsyncOperation()
{
    // Data still being made and replies still on their way are dropped; the connection goes once
    // control is back in the event loop, as it may be the caller.
    m_requests.cancel();
    if (m_connectionToTallierService) {
        m_connectionToTallierService->deleteLater();
        // Clearing the pointer makes the next request create a fresh connection with the current
        // name and policy.
        m_connectionToTallierService = nullptr;
    }
    // The flag is cleared, and the signal emitted, even when nothing was in progress.
    setIsAsyncCountOperationInProgress(false);
}

QString TallierViewController::htmlRepresentationWithTitle(const QString &title, bool fullHTMLDocument) const
{
    QString text;
    if (!title.isEmpty())
        text += QStringLiteral("<strong>%1</strong></br>").arg(title.toHtmlEscaped());
    // Only the visible labels are exported, in the order returned by visibleTextfieldsForLayout.
    const QList<QLabel *> &labels = visibleTextfieldsForLayout();
    for (qsizetype index = 0; index < labels.size(); ++index) {
        const QString labelText = labels.at(index)->text();
        if (labelText.isEmpty())
            continue;
        // Label texts are used as they are, each bullet character U+2022 turned into a hyphen;
        // only the title is escaped.
        text += QString(labelText).replace(QChar(0x2022), QLatin1Char('-'));
        if (index + 1 < labels.size())
            text += QLatin1String("</br>");
    }
    if (fullHTMLDocument)
        return QStringLiteral("<!DOCTYPE html><html><head><title></title></head><body>%1</body></html>")
            .arg(text);
    return text;
}

std::optional<QSMAttributedString>
TallierViewController::attributedStringRepresentationWithTitle(const QString &title) const
{
    // The full-document form is used, so QTextDocument parses a complete page.
    const QByteArray html = htmlRepresentationWithTitle(title, true).toUtf8();
    if (html.isEmpty())
        return std::nullopt;
    // Browsers read the stray "</br>" separators as line breaks; Qt's reader needs them spelt "<br>".
    QTextDocument document;
    document.setHtml(QString::fromUtf8(html).replace(QLatin1String("</br>"), QLatin1String("<br>")));
    return QSMAttributedString::fromTextDocument(document);
}
