/*
 * Reads and writes the app's preferences in one INI file under the user's config directory,
 * through a single QSettings object kept for the life of the process and guarded by one lock.
 * Every read syncs the store first, then falls back to in-memory values for keys the store lacks.
 * Writes set their keys in order, sync at once, and most setters then broadcast a
 * preferences-changed notice. At first launch the defaults, including the default paper's name and
 * margins, are either written to the store with a marker set last, or held only in memory, leaving
 * the store untouched.
 */
#include "QSMUserDefaultsController.h"
#include "QSMConfig.h"

#include "QSMDistributedNotificationCenter.h"
#include "QSMEngineLog.h"
#include "QSMPaper.h"
#include "QSMPrintSystem.h"

#include <QDir>
#include <QHash>
#include <QMutex>
#include <QSettings>

Q_LOGGING_CATEGORY(qsmEngineLog, "com.QSM.engine")

namespace {

// QSettings is not meant to be shared between threads; every access goes through this lock.
QMutex &storeLock()
{
    // A function-local static, so it is built on first use whatever order the program's statics
    // start in.
    static QMutex lock;
    return lock;
}

// Names are converted as Latin-1, so key names are expected to hold only Latin-1 characters.
QString key(const char *name)
{
    return QString::fromLatin1(name);
}

// Values that stand in for keys missing from the store, without being written to it.
QHash<QString, QVariant> &valuesInMemory()
{
    // Read and written only under storeLock, like the store itself.
    static QHash<QString, QVariant> values;
    return values;
}

QVariant readValue(const char *name)
{
    QMutexLocker lock(&storeLock());
    QSettings &store = QSMUserDefaultsController::sharedUserDefaults();
    // Syncing before each read picks up what was written to the file elsewhere since the last
    // sync.
    store.sync();
    const QString storeKey = key(name);
    // A key in the store hides its in-memory value. A key in neither gives an invalid QVariant,
    // which the typed readers turn into false, 0 or 0.0.
    if (!store.contains(storeKey))
        return valuesInMemory().value(storeKey);
    return store.value(storeKey);
}

bool readBool(const char *name)
{
    return readValue(name).toBool();
}

using Values = QList<std::pair<const char *, QVariant>>;

// Stores the values in order, writes them through at once, and broadcasts when asked.
void write(const Values &values, bool broadcast)
{
    {
        QMutexLocker lock(&storeLock());
        QSettings &store = QSMUserDefaultsController::sharedUserDefaults();
        // Values are set in list order, so for a repeated key the later entry wins.
        for (const auto &[name, value] : values)
            store.setValue(key(name), value);
        store.sync();
    }
    // The broadcast comes after the lock is released, so code it sets off can take the lock to
    // read preferences.
    if (broadcast)
        QSMUserDefaultsController::postPreferencesChangedNotification();
}

} // namespace

QString QSMUserDefaultsController::storeFilePath()
{
    // An empty XDG_CONFIG_HOME counts as unset: with a home of /home/u, the file lies in
    // /home/u/.config, in the app's folder, named after the suite with a .conf ending.
    QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (configHome.isEmpty())
        configHome = QDir::homePath() + QLatin1String("/.config");
    return configHome + QLatin1String("/Inkhollow/") + QLatin1String(QSM_SUITE_NAME) + QLatin1String(".conf");
}

QSettings &QSMUserDefaultsController::sharedUserDefaults()
{
    // Built once on first use and never deleted, so the returned reference stays valid for the
    // whole process. This file touches it only under storeLock.
    static QSettings *store = new QSettings(storeFilePath(), QSettings::IniFormat);
    return *store;
}

namespace {

Values firstLaunchValues()
{
    using C = QSMUserDefaultsController;
    // The markdown, writing-history and daily-goal keys are not among these, so at first they read
    // as their missing-key defaults.
    Values values{{C::ShowCharacterCountUserDefaultKey, true},
                  {C::ShowCharacterCountUserDefaultKeyUsingWhitespace, true},
                  {C::ShowSentencesCountUserDefaultKey, true},
                  {C::ShowLineCountUserDefaultKey, true},
                  {C::ShowHardLineBreaksCountUserDefaultKey, true},
                  {C::ShowParagraphCountUserDefaultKey, true},
                  {C::ShowHardIndentParagraphCountUserDefaultKey, true},
                  {C::MinNumberOfSentencesToEnforceForParagraphCountDefaultsKey, 0},
                  {C::EnforceSentencesEndWithPeriodUserDefaultKey, true},
                  {C::SayWordCountOutloudOnSaveInWatchFileMode, false}};

    if (const auto defaultPaper = QSMPrintSystem::defaultPaper()) {
        const QSMPaper paper(*defaultPaper);
        // A paper without a name still gives its margins; only the name key is left out.
        if (const auto name = paper.paperName())
            values.append({C::PaperNameForPageToLineMeasureUserDefaultsKey, *name});
        values.append({C::PaperLeftMarginValueUserDefaultsKey, paper.leftMarginInInches()});
        values.append({C::PaperRightMarginValueUserDefaultsKey, paper.rightMarginInInches()});
    } else {
        // Without a default paper neither the name nor the margins are set, so the margin readers
        // give 0.0 until they are set.
        qCCritical(qsmEngineLog, "Error getting default paper name/margins!");
        qCCritical(qsmEngineLog, "%i", -1);
    }
    return values;
}

} // namespace

void QSMUserDefaultsController::configureUserDefaultsOnApplicationLaunch()
{
    // Once the marker reads true, later launches write nothing.
    if (readBool(HasAppBeenOpenedKey))
        return;
    Values values = firstLaunchValues();
    // The marker goes last: an interrupted first launch is done again at the next one.
    values.append({HasAppBeenOpenedKey, true});
    // Written without a broadcast.
    write(values, false);
}

void QSMUserDefaultsController::useFirstLaunchValuesInMemory()
{
    // The marker itself is never put in memory, so this keeps acting until the store holds it.
    if (readBool(HasAppBeenOpenedKey))
        return;
    const Values values = firstLaunchValues();
    // Taken only after readBool returns, since readBool takes the same lock and QMutex is not
    // recursive.
    QMutexLocker lock(&storeLock());
    for (const auto &[name, value] : values)
        valuesInMemory().insert(key(name), value);
}

bool QSMUserDefaultsController::isShowCharacterCountPreferenceOn()
{
    return readBool(ShowCharacterCountUserDefaultKey);
}

bool QSMUserDefaultsController::isShowCharacterCountIncludingWhitespacePreferenceOn()
{
    return readBool(ShowCharacterCountUserDefaultKeyUsingWhitespace);
}

bool QSMUserDefaultsController::isShowSentencesCountPreferenceOn()
{
    return readBool(ShowSentencesCountUserDefaultKey);
}

bool QSMUserDefaultsController::isShowLineCountPreferenceOn()
{
    return readBool(ShowLineCountUserDefaultKey);
}

bool QSMUserDefaultsController::isShowHardLineBreakCountPreferenceOn()
{
    return readBool(ShowHardLineBreaksCountUserDefaultKey);
}

bool QSMUserDefaultsController::isShowParagraphCountPreferenceOn()
{
    return readBool(ShowParagraphCountUserDefaultKey);
}

bool QSMUserDefaultsController::isShowHardIndentParagraphCountPreferenceOn()
{
    return readBool(ShowHardIndentParagraphCountUserDefaultKey);
}

bool QSMUserDefaultsController::shouldEnforceTrailingPeriodForSentencesCount()
{
    return readBool(EnforceSentencesEndWithPeriodUserDefaultKey);
}

bool QSMUserDefaultsController::shouldSayWordCountOutloudOnSaveInWatchFileMode()
{
    return readBool(SayWordCountOutloudOnSaveInWatchFileMode);
}

bool QSMUserDefaultsController::shouldCountMarkdownAsPlainText()
{
    return readBool(CountMarkdownAsPlainTextUserDefaultKey);
}

bool QSMUserDefaultsController::shouldKeepWritingHistory()
{
    const QVariant value = readValue(KeepWritingHistoryUserDefaultKey);
    // A missing key means on here, while the other boolean preferences read a missing key as off.
    return !value.isValid() || value.toBool();
}

quint64 QSMUserDefaultsController::dailyWordGoal()
{
    return readValue(DailyWordGoalUserDefaultKey).toULongLong();
}

void QSMUserDefaultsController::setShowCharacterCountPreference(bool on)
{
    // Switching character counting also sets the including-whitespace preference to the same
    // value.
    write({{ShowCharacterCountUserDefaultKey, on}, {ShowCharacterCountUserDefaultKeyUsingWhitespace, on}},
          true);
}

void QSMUserDefaultsController::setShowCharacterCountIncludingWhitespacePreference(bool on)
{
    write({{ShowCharacterCountUserDefaultKeyUsingWhitespace, on}}, true);
}

void QSMUserDefaultsController::setShowSentencesCountPreference(bool on)
{
    write({{ShowSentencesCountUserDefaultKey, on}}, true);
}

void QSMUserDefaultsController::setShowLineCountPreference(bool on)
{
    write({{ShowLineCountUserDefaultKey, on}}, true);
}

void QSMUserDefaultsController::setShowHardLineBreakCountPreference(bool on)
{
    write({{ShowHardLineBreaksCountUserDefaultKey, on}}, true);
}

void QSMUserDefaultsController::setShowParagraphCountPreference(bool on)
{
    write({{ShowParagraphCountUserDefaultKey, on}}, true);
}

void QSMUserDefaultsController::setShowHardIndentParagraphCountPreference(bool on)
{
    write({{ShowHardIndentParagraphCountUserDefaultKey, on}}, true);
}

void QSMUserDefaultsController::setShouldEnforceTrailingPeriodForSentencesCount(bool on)
{
    // This setter and the two margin setters write without broadcasting.
    write({{EnforceSentencesEndWithPeriodUserDefaultKey, on}}, false);
}

void QSMUserDefaultsController::setSayWordCountOutLoudOnSaveInWatchFileMode(bool on)
{
    write({{SayWordCountOutloudOnSaveInWatchFileMode, on}}, true);
}

void QSMUserDefaultsController::setShouldCountMarkdownAsPlainText(bool on)
{
    write({{CountMarkdownAsPlainTextUserDefaultKey, on}}, true);
}

void QSMUserDefaultsController::setShouldKeepWritingHistory(bool on)
{
    write({{KeepWritingHistoryUserDefaultKey, on}}, true);
}

void QSMUserDefaultsController::setDailyWordGoal(quint64 words)
{
    write({{DailyWordGoalUserDefaultKey, words}}, true);
}

qint64 QSMUserDefaultsController::minNumberOfSentencesForParagraphCount()
{
    // Negative stored values are clamped: a stored -3 reads as 0, and a missing key also gives 0.
    return std::max<qint64>(
        0, readValue(MinNumberOfSentencesToEnforceForParagraphCountDefaultsKey).toLongLong());
}

void QSMUserDefaultsController::setMinNumberOfSentencesForParagraphCount(quint64 minimum)
{
    write({{MinNumberOfSentencesToEnforceForParagraphCountDefaultsKey, minimum}}, true);
}

std::optional<QString> QSMUserDefaultsController::paperNameForLineMeasuring()
{
    const QVariant value = readValue(PaperNameForPageToLineMeasureUserDefaultsKey);
    // A key absent from both the store and memory gives no name at all, as distinct from any
    // stored string.
    if (!value.isValid())
        return std::nullopt;
    return value.toString();
}

void QSMUserDefaultsController::setCurrentPaperNamePreference(const QString &paperName)
{
    write({{PaperNameForPageToLineMeasureUserDefaultsKey, paperName}}, true);
}

double QSMUserDefaultsController::leftMarginForPaperSizeLineMeasuring()
{
    return readValue(PaperLeftMarginValueUserDefaultsKey).toDouble();
}

double QSMUserDefaultsController::rightMarginForPaperSizeLineMeasuring()
{
    return readValue(PaperRightMarginValueUserDefaultsKey).toDouble();
}

void QSMUserDefaultsController::setLeftMarginForPaperSizeLineMeasuring(double inches)
{
    write({{PaperLeftMarginValueUserDefaultsKey, inches}}, false);
}

void QSMUserDefaultsController::setRightMarginForPaperSizeLineMeasuring(double inches)
{
    write({{PaperRightMarginValueUserDefaultsKey, inches}}, false);
}

void QSMUserDefaultsController::postPreferencesChangedNotification()
{
    QSMDistributedNotificationCenter::defaultCenter()->postPreferencesChangedNotification();
}
