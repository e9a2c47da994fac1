#include "QSMHTMLReader.h"
#include "QSMHtmlNesting.h"
#include "QSMPlainTextDecoder.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Any bytes read as HTML give a document. Nesting within the limit passes unchanged; flattening
// far below the depth of the markup adds at most one paragraph start per tag, and its result reads.
namespace {

QString readAsDocument(const QString &html)
{
    return QSMHTMLReader::read(html).string();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Traces of damaged input would flood the output and slow every run.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto html = QSMPlainTextDecoder::decode(bytes);
    if (!html)
        return 0;
    if (QSMHtmlNesting::flattened(*html, int(html->size()) + 1) != *html) {
        std::fprintf(stderr, "markup within the depth limit changed\n");
        std::abort();
    }
    const QString flat = QSMHtmlNesting::flattened(*html, 3);
    if (flat.size() > html->size() + 3 * html->count(u'<')) {
        std::fprintf(stderr, "flattening grew the markup beyond its tags\n");
        std::abort();
    }
    readAsDocument(flat);
    readAsDocument(*html);
    return 0;
}
