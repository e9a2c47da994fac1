#include "QSMMarkdownReader.h"

#include <QGuiApplication>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Any text read as Markdown gives a text within the bounds of its formats, without the object
// characters of pictures (an object character written in the text itself is text and stays), and
// front matter removal only ever takes a prefix.
namespace {

void check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "%s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString markdown = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QStringView body = QSMMarkdownReader::withoutFrontMatter(markdown);
    check(markdown.endsWith(body), "front matter removal changed the text");
    const QSMAttributedString text = QSMMarkdownReader::attributedStringFromMarkdown(markdown);
    check(text.string().count(QChar::ObjectReplacementCharacter) <=
              markdown.count(QChar::ObjectReplacementCharacter),
          "a picture left its object character");
    for (const auto &range : text.characterFormats())
        check(range.start >= 0 && range.length > 0 && range.start + range.length <= text.length(),
              "character format outside the text");
    return 0;
}
