#include "QSMPDFText.h"

#include "QSMImportLog.h"
#include "QSMModules.h"
#include "QSMPDFPageReader.h"

#include <QFileInfo>
#include <QMutex>
#include <QPluginLoader>

namespace {

constexpr auto kModuleFileName = "QSMPDFReader.so";

bool endsWithLineTerminator(const QString &text)
{
    const char16_t last = text.back().unicode();
    return last == u'\n' || last == u'\r' || last == u'\u0085' || last == u'\u2028' || last == u'\u2029';
}

// Loaded once per process, the first time a PDF is read; a module that cannot be loaded is reported
// every time a PDF is asked for.
const QSMPDFPageReader *pageReader()
{
    static QMutex lock;
    static const QSMPDFPageReader *reader = nullptr;
    const QMutexLocker locker(&lock);
    if (reader)
        return reader;
    QPluginLoader loader(QSMModules::pathOf(QString::fromLatin1(kModuleFileName)));
    reader = qobject_cast<QSMPDFPageReader *>(loader.instance());
    if (!reader)
        qCCritical(qsmImportLog).noquote()
            << "PDF support is missing, PDF documents cannot be read:" << loader.errorString();
    return reader;
}

} // namespace

namespace QSMExtension {

std::optional<QSMAttributedString> attributedStringFromPDFFileURL(const QUrl &fileUrl)
{
    if (!fileUrl.isLocalFile())
        return std::nullopt;
    // A pipe or a device with a PDF name would block the reader or never end.
    if (!QFileInfo(fileUrl.toLocalFile()).isFile()) {
        qCDebug(qsmImportLog) << "Not a regular file:" << fileUrl.toLocalFile();
        return std::nullopt;
    }
    const QSMPDFPageReader *reader = pageReader();
    if (!reader)
        return std::nullopt;
    const std::optional<QStringList> pages = reader->pageTexts(fileUrl.toLocalFile());
    if (!pages) {
        qCDebug(qsmImportLog) << "PDF document cannot be opened:" << fileUrl.toLocalFile();
        return std::nullopt;
    }
    QSMAttributedString result;
    for (QString text : *pages) {
        // A page's text ends its last line; without that, the last word of a page and the first
        // of the next would run together.
        if (!text.isEmpty() && !endsWithLineTerminator(text))
            text += QLatin1Char('\n');
        result.append(text);
    }
    return result;
}

bool isPDFSupportAvailable()
{
    return pageReader() != nullptr;
}

} // namespace QSMExtension
