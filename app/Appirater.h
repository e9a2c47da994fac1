#pragma once

#include <QString>

class QSettings;

// Asks the user now and then to rate the program. It keeps its own launch and use counts and the
// date of the first use in the program's settings, and offers to open the program's store page once
// the program has been used long and often enough. Everything is class-level; the caller only
// reports launches and activations.
class Appirater
{
public:
    Appirater() = delete;

    static void setAppId(const QString &appId);
    static void setDaysUntilPrompt(double days);
    static void setUsesUntilPrompt(qint64 uses);
    static void setAttemptToShowAsSheet(bool asSheet);
    static void setRequiresMainWindowToPresent(bool requiresMainWindow);

    // Counts a use; may ask for a rating when canPromptForRating is true.
    static void appLaunched(bool canPromptForRating);
    static void appEnteredForeground(bool canPromptForRating);

    // The address opened by "Rate"; %1 in it stands for the store identifier. Empty: no page.
    static QString storePageAddress();
    static void setStorePageAddress(const QString &address);

    // Settings keys, exposed for tests.
    static constexpr auto FirstUseDateKey = "Appirater/FirstUseDate";
    static constexpr auto UseCountKey = "Appirater/UseCount";
    static constexpr auto RatedKey = "Appirater/Rated";
    static constexpr auto DeclinedKey = "Appirater/Declined";
    static constexpr auto ReminderRequestDateKey = "Appirater/ReminderRequestDate";

    // Whether the counts and dates recorded so far call for a prompt.
    static bool ratingConditionsHaveBeenMet();

private:
    static void incrementUseCount();
    static void showRatingAlertIfAllowed(bool canPromptForRating);
};
