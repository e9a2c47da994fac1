/*
 * Keeps the rating prompter's tuning in one process-wide configuration and its record of use in
 * QSettings under the Appirater keys. Each launch or activation first counts a use, writing the
 * first-use date only once, then checks the stored flags, days and count against the configuration
 * before opening a question box that does not block the caller. The box's button handler writes
 * the outcome back to the settings as rated, declined or a reminder date, and only rated or
 * declined stop later prompts for good.
 */
#include "Appirater.h"

#include <QApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QUrl>
#include <QWidget>

namespace {

// Tuning for the prompt. With the defaults it asks after 30 days and 20 uses and shows
// application-modal, whether or not a main window exists.
struct Configuration
{
    QString appId;
    double daysUntilPrompt = 30.0;
    qint64 usesUntilPrompt = 20;
    bool attemptToShowAsSheet = false;
    bool requiresMainWindowToPresent = false;
    QString storePageAddress;
};

// A function-local static, so every setter and check shares one instance, built on first use and
// kept until the process exits.
Configuration &configuration()
{
    static Configuration shared;
    return shared;
}

// A prompt that the user asked to postpone comes back after this many days.
constexpr double DaysBeforeReminding = 1.0;

// Days, with fractions, from a stored time to now in UTC. A stamp 36 hours old gives 129600 /
// 86400 = 1.5. A missing or unreadable value counts as 0 days, so it never meets a positive
// threshold.
double daysSince(const QVariant &stored)
{
    const QDateTime then = stored.toDateTime();
    if (!then.isValid())
        return 0.0;
    return double(then.secsTo(QDateTime::currentDateTimeUtc())) / 86400.0;
}

// Picks a parent for the box: the active window if it is a visible window, else the first visible,
// non-minimized top-level plain window. Null when there is none, and the box then stands alone.
QWidget *mainWindow()
{
    QWidget *active = QApplication::activeWindow();
    if (active && active->isWindow() && active->isVisible())
        return active;
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (window->isVisible() && !window->isMinimized() && window->windowType() == Qt::Window)
            return window;
    }
    return nullptr;
}

} // namespace

void Appirater::setAppId(const QString &appId)
{
    configuration().appId = appId;
}

void Appirater::setDaysUntilPrompt(double days)
{
    configuration().daysUntilPrompt = days;
}

void Appirater::setUsesUntilPrompt(qint64 uses)
{
    configuration().usesUntilPrompt = uses;
}

void Appirater::setAttemptToShowAsSheet(bool asSheet)
{
    configuration().attemptToShowAsSheet = asSheet;
}

void Appirater::setRequiresMainWindowToPresent(bool requiresMainWindow)
{
    configuration().requiresMainWindowToPresent = requiresMainWindow;
}

QString Appirater::storePageAddress()
{
    return configuration().storePageAddress;
}

void Appirater::setStorePageAddress(const QString &address)
{
    configuration().storePageAddress = address;
}

void Appirater::appLaunched(bool canPromptForRating)
{
    incrementUseCount();
    showRatingAlertIfAllowed(canPromptForRating);
}

void Appirater::appEnteredForeground(bool canPromptForRating)
{
    incrementUseCount();
    showRatingAlertIfAllowed(canPromptForRating);
}

// The first-use date is written only when absent, so later uses keep the first one. The count
// starts from 0 when unset, so a stored 19 becomes 20.
void Appirater::incrementUseCount()
{
    QSettings settings;
    if (!settings.contains(QLatin1String(FirstUseDateKey)))
        settings.setValue(QLatin1String(FirstUseDateKey), QDateTime::currentDateTimeUtc());
    settings.setValue(QLatin1String(UseCountKey),
                      settings.value(QLatin1String(UseCountKey), 0).toLongLong() + 1);
}

// Every condition must hold: neither rated nor declined, at least daysUntilPrompt days since first
// use, at least usesUntilPrompt uses, and no reminder within the last day. With the defaults, 31
// days and 20 uses pass, but a reminder set 12 hours ago holds the prompt back until it is 24
// hours old.
bool Appirater::ratingConditionsHaveBeenMet()
{
    const QSettings settings;
    const Configuration &config = configuration();
    if (settings.value(QLatin1String(RatedKey), false).toBool() ||
        settings.value(QLatin1String(DeclinedKey), false).toBool())
        return false;
    if (daysSince(settings.value(QLatin1String(FirstUseDateKey))) < config.daysUntilPrompt)
        return false;
    if (settings.value(QLatin1String(UseCountKey), 0).toLongLong() < config.usesUntilPrompt)
        return false;
    const QVariant reminder = settings.value(QLatin1String(ReminderRequestDateKey));
    // A reminder that was never set reads as an invalid variant and lets the prompt through.
    return !reminder.isValid() || daysSince(reminder) >= DaysBeforeReminding;
}

void Appirater::showRatingAlertIfAllowed(bool canPromptForRating)
{
    // The conditions are checked before a parent is looked for, so a refused call costs only a
    // settings read.
    if (!canPromptForRating || !ratingConditionsHaveBeenMet())
        return;
    const Configuration &config = configuration();
    QWidget *parent = mainWindow();
    // Nothing is recorded when the prompt is skipped here, so a later use can still show it once a
    // main window is up.
    if (config.requiresMainWindowToPresent && !parent)
        return;

    const QString name = QApplication::applicationName();
    auto *box = new QMessageBox(
        QMessageBox::Question, QObject::tr("Rate %1").arg(name),
        QObject::tr("If you enjoy using %1, would you mind taking a moment to rate it?").arg(name),
        QMessageBox::NoButton, parent);
    // The box deletes itself when closed, so no pointer to it is kept anywhere.
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton *rate = box->addButton(QObject::tr("Rate %1").arg(name), QMessageBox::AcceptRole);
    QPushButton *later = box->addButton(QObject::tr("Remind me later"), QMessageBox::RejectRole);
    box->addButton(QObject::tr("No, Thanks"), QMessageBox::DestructiveRole);
    box->setDefaultButton(rate);
    // Window-modal only when a sheet is asked for and a parent exists; otherwise it blocks every
    // window of the program.
    box->setWindowModality(config.attemptToShowAsSheet && parent ? Qt::WindowModal : Qt::ApplicationModal);
    // The handler tells the buttons apart by the captured pointers. Any button other than rate and
    // later, which means the destructive one, counts as a decline.
    QObject::connect(box, &QMessageBox::buttonClicked, box, [box, rate, later](QAbstractButton *clicked) {
        QSettings settings;
        if (clicked == rate) {
            settings.setValue(QLatin1String(RatedKey), true);
            const QString address = storePageAddress();
            // The %1 in the address is filled with the configured store identifier.
            if (!address.isEmpty())
                QDesktopServices::openUrl(QUrl(address.arg(configuration().appId)));
        } else if (clicked == later) {
            settings.setValue(QLatin1String(ReminderRequestDateKey), QDateTime::currentDateTimeUtc());
        } else {
            settings.setValue(QLatin1String(DeclinedKey), true);
        }
        box->close();
    });
    // open() returns at once; the answer arrives later through buttonClicked.
    box->open();
}
