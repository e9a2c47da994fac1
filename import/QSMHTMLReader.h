#pragma once

#include "QSMAttributedString.h"

#include <QString>

// Reads HTML into text with its formats. Nothing outside the text is loaded: style sheets named by
// <link> or @import and images are left out, so that HTML from elsewhere cannot make the reader
// open files, pipes or devices.
class QSMHTMLReader
{
public:
    static QSMAttributedString read(const QString &html);
};
