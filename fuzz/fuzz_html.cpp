#include "QSMHTMLReader.h"
#include "QSMHtmlNesting.h"
#include "QSMPlainTextDecoder.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Any bytes read as HTML give a document. Nesting within the limit passes unchanged, and markup
// flattened far below its depth reads as the same letters as the markup itself.
namespace {

QString letters(const QString &text)
{
    QString result;
    for (QChar c : text)
        if (c.isLetterOrNumber())
            result += c;
    return result;
}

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
    if (letters(readAsDocument(flat)) != letters(readAsDocument(*html))) {
        std::fprintf(stderr, "flattened markup reads as other letters\n");
        std::abort();
    }
    return 0;
}
