#pragma once

#include "QSMDocxMetaData.h"

#include <QByteArray>
#include <QString>
#include <optional>

struct QSMCountingOptions;

// The indented-paragraph and hard-line-break rules on the element tree of a main document part:
// the reference that the one streaming pass of QSMDocxTextReader::bodyFromMainPart() is checked
// against, by the tests and the fuzz target. Both rules visit only the direct "w:p" children of
// the first "w:body" of the root element, by qualified names.
namespace QSMDocxElementRules {

// The main document part as the rules need it: the root, its "w:body" children, their "w:p"
// children with "w:pPr" ("w:ind" inside) and "w:r" ("w:t" and "w:br" inside).
std::optional<QSMDocxElement> parseMainDocument(const QByteArray &xml, QString *error);

// Paragraphs with a first "w:pPr" whose first "w:ind" has "w:start" or "w:left", or "w:firstLine"
// without "w:hanging"; whose runs hold a "w:t"; and whose runs' text has at least the options'
// minimum of sentences.
quint64 indentedParagraphs(const QSMDocxElement &mainDocument, const QSMCountingOptions &options);
// The "w:br" children of those paragraphs' direct runs, whatever their type.
quint64 hardLineBreaks(const QSMDocxElement &mainDocument);

} // namespace QSMDocxElementRules
