#pragma once

#include "QSMAttributedString.h"

#include <QStringView>

// Reads Markdown (CommonMark with the GitHub extensions) as the text a reader of the rendered page
// sees: headings, emphasis, links (their text, not their target), lists, block quotes and table
// cells give their text, a picture its alternative text, and every line of a code block is a line.
// Front matter between "---" lines at the very top is metadata and is left out, and so are the
// blank blocks rendering puts around tables and rules.
class QSMMarkdownReader
{
public:
    QSMMarkdownReader() = delete;

    static QSMAttributedString attributedStringFromMarkdown(QStringView markdown);

    // The text after a front matter block at its start ("---" alone on the first line up to the next
    // line that is "---" or "..."); the whole text when it has none.
    static QStringView withoutFrontMatter(QStringView markdown);
};
