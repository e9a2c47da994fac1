#pragma once

#include <QString>
#include <QtGlobal>

// Operations added to the application: speaking a word count aloud through the speech command
// (QSMSpeechLauncher).
namespace QSMExtension {

// The words said for a count: its spell-out in the current locale put into "%@ words" (the plural
// even for one); the decimal digits when the locale has no spell-out.
QString spokenWordCount(quint64 wordCount);

// Says spokenWordCount(wordCount). A count of 0 is never said and returns false. True when the
// speech process was started; otherwise false with the reason in error.
bool sayWordCountOutloud(quint64 wordCount, QString *error = nullptr);

// Starts one speech process with the string as its single argument. An empty string says
// nothing and returns false.
bool sayStringOutloud(const QString &string, QString *error = nullptr);

} // namespace QSMExtension
