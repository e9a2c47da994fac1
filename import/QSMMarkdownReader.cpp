/*
 * Converts Markdown to an attributed string. QTextDocument parses it with the GitHub dialect, and
 * each block that holds text, or belongs to a code block, is copied with its character formats as
 * one line. Front matter is cut off before parsing; lineAt walks the lines whatever their endings
 * are.
 */
#include "QSMMarkdownReader.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextImageFormat>

namespace {

// The end of the line that starts at `from`, and the start of the next one.
std::pair<qsizetype, qsizetype> lineAt(QStringView text, qsizetype from)
{
    // A line may end in \n, \r or \r\n: in "a\r\nb" from 0, the line ends at 1 and the next one
    // starts at 3.
    qsizetype end = from;
    while (end < text.size() && text[end] != u'\n' && text[end] != u'\r')
        ++end;
    qsizetype next = end;
    if (next < text.size() && text[next] == u'\r')
        ++next;
    if (next < text.size() && text[next] == u'\n')
        ++next;
    return {end, next};
}

bool isCodeBlock(const QTextBlock &block)
{
    return block.blockFormat().hasProperty(QTextFormat::BlockCodeLanguage) ||
           block.blockFormat().hasProperty(QTextFormat::BlockCodeFence);
}

} // namespace

QStringView QSMMarkdownReader::withoutFrontMatter(QStringView markdown)
{
    // A leading byte order mark is stepped over for the test, but when there is no front matter it
    // stays in the returned text.
    qsizetype start = markdown.startsWith(u'\uFEFF') ? 1 : 0;
    auto [end, next] = lineAt(markdown, start);
    if (markdown.sliced(start, end - start).trimmed() != u"---")
        return markdown;
    while (next < markdown.size()) {
        const qsizetype lineStart = next;
        std::tie(end, next) = lineAt(markdown, lineStart);
        const QStringView line = markdown.sliced(lineStart, end - lineStart).trimmed();
        if (line == u"---" || line == u"...")
            return markdown.sliced(next);
        if (next == lineStart)
            break;
    }
    return markdown;
}

QSMAttributedString QSMMarkdownReader::attributedStringFromMarkdown(QStringView markdown)
{
    QTextDocument document;
    document.setMarkdown(withoutFrontMatter(markdown).toString(), QTextDocument::MarkdownDialectGitHub);

    QSMAttributedString result;
    bool first = true;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // A block of length 1 holds only its separator, so blank blocks are dropped; an empty line
        // inside a code block is kept.
        if (block.length() <= 1 && !isCodeBlock(block))
            continue;
        if (!first)
            result.append(QStringLiteral("\n"));
        first = false;
        result.setParagraphFormat(result.length(), block.blockFormat());
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const QTextCharFormat format = fragment.charFormat();
            if (format.isImageFormat()) {
                // A picture stands in the text as its description.
                const QString alt = format.stringProperty(QTextFormat::ImageAltText);
                // Each image is one object character, and adjacent images with equal formats share
                // a fragment, so the description is written once for each character.
                for (qsizetype i = 0; i < fragment.length(); ++i)
                    result.append(alt);
                continue;
            }
            result.append(fragment.text(), format);
        }
    }
    return result;
}
