#pragma once

#include <QString>
#include <QStringView>

// Bounds how deeply HTML elements nest before the markup reaches QTextDocument, whose reader takes
// time in the square of the depth. Elements deeper than the limit are dropped; where such an
// element opens or closes a block after some text, a paragraph starts, so that the text and its
// paragraph breaks stay. Markup within the limit passes unchanged.
class QSMHtmlNesting
{
public:
    QSMHtmlNesting() = delete;

    static constexpr int kMaximumDepth = 128;

    static QString flattened(QStringView html, int maximumDepth = kMaximumDepth);
};
