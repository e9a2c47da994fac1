#pragma once

#include <QString>
#include <QTextDocumentFragment>

// Rich text for an extension item, from what a host has at hand. HTML is read without loading
// anything it refers to (style sheets, images).
namespace QSMExtensionText {

QTextDocumentFragment fromHtml(const QString &html);
QTextDocumentFragment fromPlainText(const QString &text);

} // namespace QSMExtensionText
