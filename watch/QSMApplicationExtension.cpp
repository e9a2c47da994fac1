/*
 * Turns a word count into spoken words and hands them to QSMSpeechLauncher. ICU's rule-based
 * spell-out for the system locale names the number, with plain digits as the fallback. Each
 * speaking function refuses a zero count or empty text before any process starts.
 */
#include "QSMApplicationExtension.h"

#include "QSMSpeechLauncher.h"

#include <QLocale>
#include <memory>
#include <unicode/locid.h>
#include <unicode/rbnf.h>
#include <unicode/unistr.h>

namespace {

// Made at the first use and kept for the life of the process; none when the locale has no rules.
const icu::RuleBasedNumberFormat *spellOutFormatter()
{
    // The lambda runs once; a failed ICU status keeps a null formatter for good, so every later
    // call takes the digit path.
    static const std::unique_ptr<icu::RuleBasedNumberFormat> formatter = [] {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Locale locale(QLocale::system().name().toLatin1().constData());
        auto made = std::make_unique<icu::RuleBasedNumberFormat>(icu::URBNF_SPELLOUT, locale, status);
        return U_SUCCESS(status) ? std::move(made) : nullptr;
    }();
    return formatter.get();
}

} // namespace

namespace QSMExtension {

QString spokenWordCount(quint64 wordCount)
{
    QString number;
    if (const icu::RuleBasedNumberFormat *formatter = spellOutFormatter()) {
        icu::UnicodeString text;
        formatter->format(static_cast<int64_t>(wordCount), text);
        // UnicodeString holds UTF-16 code units, the same as QChar, so the buffer is copied
        // unchanged.
        number = QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
    }
    // Also covers a formatter that produced nothing.
    if (number.isEmpty())
        number = QString::number(wordCount);
    return QStringLiteral("%1 words").arg(number);
}

bool sayWordCountOutloud(quint64 wordCount, QString *error)
{
    if (wordCount == 0)
        return false;
    return sayStringOutloud(spokenWordCount(wordCount), error);
}

bool sayStringOutloud(const QString &string, QString *error)
{
    if (string.isEmpty())
        return false;
    return QSMSpeechLauncher::speak(string, error);
}

} // namespace QSMExtension
