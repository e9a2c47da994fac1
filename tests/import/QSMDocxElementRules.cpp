/*
 * Parses a main document part into a pruned element tree, then counts over it. The parse filter
 * keeps only the elements the counters read, chosen by depth and by the name of the parent. Both
 * counters reach paragraphs through bodyParagraphs(). indentedParagraphs() passes each paragraph
 * through checks on its properties, run text, sentence count and indentation. hardLineBreaks()
 * adds up the "w:br" children of each paragraph's runs.
 */
#include "QSMDocxElementRules.h"

#include "QSMStringExtension.h"

namespace QSMDocxElementRules {

namespace {

QList<QSMDocxElement> bodyParagraphs(const QSMDocxElement &mainDocument)
{
    // A document without "w:body" yields an empty list, so both counters return zero for it.
    const QSMDocxElement *body = mainDocument.firstElementForName(u"w:body");
    return body ? body->elementsForName(u"w:p") : QList<QSMDocxElement>();
}

} // namespace

std::optional<QSMDocxElement> parseMainDocument(const QByteArray &xml, QString *error)
{
    return QSMDocxElement::parse(
        xml,
        [](const QSMDocxElement &parent, int depth, QStringView name) {
            // Any name not listed for its depth is dropped. For example, a "w:t" placed directly
            // in a "w:p" is at depth 3 and is not kept.
            switch (depth) {
            case 1:
                return name == u"w:body";
            case 2:
                return name == u"w:p";
            case 3:
                return name == u"w:pPr" || name == u"w:r";
            case 4:
                // At depth 4 the parent picks the allowed set: under "w:pPr" only "w:ind" passes,
                // so a "w:t" inside "w:pPr" is dropped.
                return parent.name == u"w:pPr" ? name == u"w:ind" : (name == u"w:t" || name == u"w:br");
            default:
                return false;
            }
        },
        error);
}

quint64 indentedParagraphs(const QSMDocxElement &mainDocument, const QSMCountingOptions &options)
{
    const QSMTextCounter counter(options);
    quint64 count = 0;
    for (const QSMDocxElement &paragraph : bodyParagraphs(mainDocument)) {
        const QSMDocxElement *properties = paragraph.firstElementForName(u"w:pPr");
        if (!properties)
            continue;
        const QList<QSMDocxElement> runs = QSMDocxMetaData::getAllRunsForParagraphElement(paragraph);
        if (runs.isEmpty() || !QSMDocxMetaData::doRunElementsHaveText(runs))
            continue;
        // Paragraphs with fewer sentences than minNumberOfSentencesForParagraph are skipped before
        // the indentation is looked at.
        if (counter.numberOfSentences(QSMDocxMetaData::allTextForRuns(runs)) <
            options.minNumberOfSentencesForParagraph)
            continue;
        const QSMDocxElement *indentation = properties->firstElementForName(u"w:ind");
        if (!indentation)
            continue;
        // "w:hanging" only cancels "w:firstLine". An indentation with "w:left" and "w:hanging"
        // still counts, but one with only "w:firstLine" and "w:hanging" does not.
        if (indentation->hasAttribute(u"w:start") || indentation->hasAttribute(u"w:left") ||
            (indentation->hasAttribute(u"w:firstLine") && !indentation->hasAttribute(u"w:hanging")))
            ++count;
    }
    return count;
}

quint64 hardLineBreaks(const QSMDocxElement &mainDocument)
{
    quint64 count = 0;
    for (const QSMDocxElement &paragraph : bodyParagraphs(mainDocument)) {
        // Counts each "w:br" child of each run, whatever its attributes.
        for (const QSMDocxElement &run : QSMDocxMetaData::getAllRunsForParagraphElement(paragraph))
            count += quint64(run.elementsForName(u"w:br").size());
    }
    return count;
}

} // namespace QSMDocxElementRules
