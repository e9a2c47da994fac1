#include "QSMHtmlNesting.h"

#include <QList>
#include <algorithm>
#include <array>

namespace {

using namespace Qt::StringLiterals;

bool isOneOf(QStringView name, std::initializer_list<QLatin1StringView> names)
{
    return std::any_of(names.begin(), names.end(), [name](QLatin1StringView candidate) {
        return name.compare(candidate, Qt::CaseInsensitive) == 0;
    });
}

// Elements that never have content or a closing tag.
bool isVoid(QStringView name)
{
    return isOneOf(name, {"area"_L1, "base"_L1, "br"_L1, "col"_L1, "embed"_L1, "hr"_L1, "img"_L1, "input"_L1,
                          "link"_L1, "meta"_L1, "param"_L1, "source"_L1, "track"_L1, "wbr"_L1});
}

// Elements that end an open one of their own kind (an unclosed paragraph or list item).
bool closesItsOwnKind(QStringView name)
{
    return isOneOf(name, {"p"_L1, "li"_L1, "dt"_L1, "dd"_L1, "tr"_L1, "td"_L1, "th"_L1, "option"_L1});
}

bool isBlock(QStringView name)
{
    return isOneOf(name, {"address"_L1, "article"_L1, "aside"_L1, "blockquote"_L1, "center"_L1, "dd"_L1,
                          "div"_L1,     "dl"_L1,      "dt"_L1,    "figure"_L1,     "footer"_L1, "form"_L1,
                          "h1"_L1,      "h2"_L1,      "h3"_L1,    "h4"_L1,         "h5"_L1,     "h6"_L1,
                          "header"_L1,  "li"_L1,      "main"_L1,  "nav"_L1,        "ol"_L1,     "p"_L1,
                          "pre"_L1,     "section"_L1, "table"_L1, "tbody"_L1,      "td"_L1,     "tfoot"_L1,
                          "th"_L1,      "thead"_L1,   "tr"_L1,    "ul"_L1});
}

// Elements whose content is not markup: kept whole, however deep.
bool holdsRawText(QStringView name)
{
    return isOneOf(name, {"script"_L1, "style"_L1, "title"_L1, "textarea"_L1, "xmp"_L1});
}

bool isNameCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == u'-' || c == u':' || c == u'_';
}

// The end of the markup that starts at html[start] == '<': one past its '>', or the end of html.
qsizetype endOfMarkup(QStringView html, qsizetype start)
{
    if (html.sliced(start).startsWith(u"<!--")) {
        const qsizetype end = html.indexOf(u"-->", start + 4);
        return end < 0 ? html.size() : end + 3;
    }
    QChar quote;
    for (qsizetype index = start + 1; index < html.size(); ++index) {
        const QChar c = html[index];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'>') {
            return index + 1;
        }
    }
    return html.size();
}

} // namespace

QString QSMHtmlNesting::flattened(QStringView html, int maximumDepth)
{
    // How far down the open elements a closing tag looks for its element; a tag that finds none is
    // a stray one.
    constexpr qsizetype closingReach = 256;

    QString result;
    result.reserve(html.size());
    // The names of the open elements; those from maximumDepth on are dropped from the result.
    QList<QStringView> open;
    // A paragraph break for a dropped block element is written before the text that follows it,
    // so that no empty paragraph is made.
    bool textSinceBreak = false;
    bool breakPending = false;
    const auto breakParagraph = [&](QStringView name) {
        if (isBlock(name) && textSinceBreak)
            breakPending = true;
    };
    const auto keep = [&](QStringView markup, QStringView name) {
        result += markup;
        if (isBlock(name))
            breakPending = false;
    };
    const auto sameName = [](QStringView a, QStringView b) { return a.compare(b, Qt::CaseInsensitive) == 0; };

    qsizetype index = 0;
    while (index < html.size()) {
        const qsizetype tag = html.indexOf(u'<', index);
        const qsizetype textEnd = tag < 0 ? html.size() : tag;
        const QStringView text = html.sliced(index, textEnd - index);
        if (!text.trimmed().isEmpty()) {
            if (breakPending)
                result += u"<p>"_s;
            breakPending = false;
            textSinceBreak = true;
        }
        result += text;
        if (tag < 0)
            break;

        index = endOfMarkup(html, tag);
        const QStringView markup = html.sliced(tag, index - tag);
        const bool closing = markup.size() > 1 && markup[1] == u'/';
        const qsizetype nameStart = tag + (closing ? 2 : 1);
        qsizetype nameEnd = nameStart;
        while (nameEnd < index && isNameCharacter(html[nameEnd]))
            ++nameEnd;
        const QStringView name = html.sliced(nameStart, nameEnd - nameStart);
        if (name.isEmpty() || isVoid(name) || (!closing && markup.endsWith(u"/>"))) {
            // Comments, declarations, processing instructions and empty elements do not nest.
            result += markup;
            continue;
        }

        if (!closing && holdsRawText(name)) {
            // Everything up to the element's own closing tag, or to the end.
            qsizetype close = index;
            while ((close = html.indexOf(u"</", close)) >= 0 &&
                   !html.sliced(close + 2).startsWith(name, Qt::CaseInsensitive))
                close += 2;
            const qsizetype end = close < 0 ? html.size() : endOfMarkup(html, close);
            result += html.sliced(tag, end - tag);
            index = end;
            continue;
        }
        if (closing) {
            qsizetype match = open.size() - 1;
            const qsizetype lowest = std::max<qsizetype>(0, open.size() - closingReach);
            while (match >= lowest && !sameName(open[match], name))
                --match;
            const bool kept = match >= lowest ? match < maximumDepth : open.size() <= maximumDepth;
            if (match >= lowest)
                open.resize(match);
            if (kept)
                keep(markup, name);
            else
                breakParagraph(name);
            continue;
        }

        if (closesItsOwnKind(name) && !open.isEmpty() && sameName(open.last(), name))
            open.removeLast();
        open.append(name);
        if (open.size() <= maximumDepth)
            keep(markup, name);
        else
            breakParagraph(name);
    }
    return result;
}
