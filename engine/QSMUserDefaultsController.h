#pragma once

#include <QString>
#include <optional>

class QSettings;

// The user's preferences, shared by every program of the system through one settings suite.
// Every reader reads the store anew, so a value written by another program is seen at the next
// read; most writers announce the change to every running program.
class QSMUserDefaultsController
{
public:
    QSMUserDefaultsController() = delete;

    // Store keys.
    static constexpr auto HasAppBeenOpenedKey = "HasAppBeenOpenedKey";
    static constexpr auto ShowCharacterCountUserDefaultKey = "ShowCharacterCountUserDefaultKey";
    static constexpr auto ShowCharacterCountUserDefaultKeyUsingWhitespace =
        "ShowCharacterCountUserDefaultKeyUsingWhitespace";
    static constexpr auto ShowSentencesCountUserDefaultKey = "ShowSentencesCountUserDefaultKey";
    static constexpr auto ShowLineCountUserDefaultKey = "ShowLineCountUserDefaultKey";
    static constexpr auto ShowHardLineBreaksCountUserDefaultKey = "ShowHardLineBreaksCountUserDefaultKey";
    static constexpr auto ShowParagraphCountUserDefaultKey = "ShowParagraphCountUserDefaultKey";
    static constexpr auto ShowHardIndentParagraphCountUserDefaultKey =
        "ShowHardIndentParagraphCountUserDefaultKey";
    static constexpr auto MinNumberOfSentencesToEnforceForParagraphCountDefaultsKey =
        "MinNumberOfSentencesToEnforceForParagraphCountDefaultsKey";
    static constexpr auto EnforceSentencesEndWithPeriodUserDefaultKey =
        "EnforceSentencesEndWithPeriodUserDefaultKey";
    static constexpr auto SayWordCountOutloudOnSaveInWatchFileMode =
        "SayWordCountOutloudOnSaveInWatchFileMode";
    static constexpr auto PaperNameForPageToLineMeasureUserDefaultsKey =
        "PaperNameForPageToLineMeasureUserDefaultsKey";
    static constexpr auto PaperLeftMarginValueUserDefaultsKey = "PaperLeftMarginValueUserDefaultsKey";
    static constexpr auto PaperRightMarginValueUserDefaultsKey = "PaperRightMarginValueUserDefaultsKey";
    static constexpr auto CountMarkdownAsPlainTextUserDefaultKey = "CountMarkdownAsPlainTextUserDefaultKey";
    static constexpr auto KeepWritingHistoryUserDefaultKey = "KeepWritingHistoryUserDefaultKey";
    static constexpr auto DailyWordGoalUserDefaultKey = "DailyWordGoalUserDefaultKey";

    // The store of the suite, created at the first call and kept for the life of the process.
    static QSettings &sharedUserDefaults();
    // Path of the suite's file.
    static QString storeFilePath();

    // Writes the first-launch values once; later calls change nothing.
    static void configureUserDefaultsOnApplicationLaunch();
    // For programs that count but never set the user's preferences up: until the main program has
    // written them, the first-launch values are read for every key the store lacks, and nothing is
    // written.
    static void useFirstLaunchValuesInMemory();

    static bool isShowCharacterCountPreferenceOn();
    static bool isShowCharacterCountIncludingWhitespacePreferenceOn();
    static bool isShowSentencesCountPreferenceOn();
    static bool isShowLineCountPreferenceOn();
    static bool isShowHardLineBreakCountPreferenceOn();
    static bool isShowParagraphCountPreferenceOn();
    static bool isShowHardIndentParagraphCountPreferenceOn();
    static bool shouldEnforceTrailingPeriodForSentencesCount();
    static bool shouldSayWordCountOutloudOnSaveInWatchFileMode();
    // Markdown files are counted as their rendered text unless this is on (off while unset).
    static bool shouldCountMarkdownAsPlainText();
    // On unless turned off: every count of a saved or opened document is kept in the history.
    static bool shouldKeepWritingHistory();
    // Words a day the writer aims at; 0 means no goal.
    static quint64 dailyWordGoal();

    // Also switches the whitespace variant of the character count.
    static void setShowCharacterCountPreference(bool on);
    static void setShowCharacterCountIncludingWhitespacePreference(bool on);
    static void setShowSentencesCountPreference(bool on);
    static void setShowLineCountPreference(bool on);
    static void setShowHardLineBreakCountPreference(bool on);
    static void setShowParagraphCountPreference(bool on);
    static void setShowHardIndentParagraphCountPreference(bool on);
    static void setShouldEnforceTrailingPeriodForSentencesCount(bool on);
    static void setSayWordCountOutLoudOnSaveInWatchFileMode(bool on);
    static void setShouldCountMarkdownAsPlainText(bool on);
    static void setShouldKeepWritingHistory(bool on);
    static void setDailyWordGoal(quint64 words);

    // Never negative: a stored negative value reads as 0.
    static qint64 minNumberOfSentencesForParagraphCount();
    static void setMinNumberOfSentencesForParagraphCount(quint64 minimum);

    static std::optional<QString> paperNameForLineMeasuring();
    static void setCurrentPaperNamePreference(const QString &paperName);

    // Inches; 0.0 while unset.
    static double leftMarginForPaperSizeLineMeasuring();
    static double rightMarginForPaperSizeLineMeasuring();
    static void setLeftMarginForPaperSizeLineMeasuring(double inches);
    static void setRightMarginForPaperSizeLineMeasuring(double inches);

    // Announces "QSMPreferencesChangedNotification" to every program of the system.
    static void postPreferencesChangedNotification();
};
