/*
 * Keeps every count in an SQLite file, one row per count, through a connection named for this
 * store alone. open must succeed first: it makes the folder, opens the connection with the busy
 * timeout and brings the schema, whose version lives in user_version, up to date. append, clear
 * and entries then look the connection up by name. Each failure goes through fail, which leaves a
 * message naming the file in m_error and returns false. The destructor closes the connection and
 * removes its name.
 */
#include "QSMHistoryStore.h"

#include <QAtomicInt>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QTimeZone>
#include <QVariant>

namespace {

// The order here must match the bound values in append and the fields array in entries; moving one
// column without the others stores figures under the wrong names.
constexpr auto CountColumns =
    "words, characters, characters_with_whitespace, sentences, lines, hard_line_breaks, paragraphs, "
    "indented_paragraphs";

// SQLITE_BUSY and SQLITE_LOCKED: another program holds the write lock beyond the busy timeout.
bool isBusy(const QSqlError &error)
{
    // The driver gives the native code as text, so the codes are compared as strings.
    const QString code = error.nativeErrorCode();
    return code == QLatin1String("5") || code == QLatin1String("6");
}

QString nextConnectionName()
{
    // Stores made at once, even on different threads, get distinct names such as qsm-history-0 and
    // qsm-history-1, since connections are looked up by name.
    static QAtomicInt serial;
    return QStringLiteral("qsm-history-%1").arg(serial.fetchAndAddRelaxed(1));
}

} // namespace

QString QSMHistoryStore::defaultPath()
{
    // An unset or empty XDG_DATA_HOME falls back to ~/.local/share, as the XDG base directory
    // rules give.
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (dataHome.isEmpty())
        dataHome = QDir::homePath() + QLatin1String("/.local/share");
    return dataHome + QLatin1String("/Inkhollow/quillsum/history.sqlite");
}

QSMHistoryStore::QSMHistoryStore(QString path, int busyTimeoutMs)
    : m_path(std::move(path)), m_connectionName(nextConnectionName()), m_busyTimeoutMs(busyTimeoutMs)
{
}

QSMHistoryStore::~QSMHistoryStore()
{
    // database(name, false) gets the handle without opening it. That temporary handle is gone by
    // the end of the statement, so removeDatabase finds no copy still in use.
    if (QSqlDatabase::contains(m_connectionName)) {
        QSqlDatabase::database(m_connectionName, false).close();
        QSqlDatabase::removeDatabase(m_connectionName);
    }
}

bool QSMHistoryStore::fail(const QString &what, const QString &detail)
{
    // Each failure replaces the last message. The return value lets callers write return
    // fail(...).
    m_error = QStringLiteral("The writing history at %1 %2 (%3). Counting goes on without history.")
                  .arg(QDir::toNativeSeparators(m_path), what, detail);
    return false;
}

bool QSMHistoryStore::open()
{
    // mkpath also succeeds when the folder is already there.
    if (!QDir().mkpath(QFileInfo(m_path).absolutePath()))
        return fail(QStringLiteral("cannot be created"), QStringLiteral("the folder cannot be made"));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    db.setDatabaseName(m_path);
    // The timeout is in milliseconds: a locked file is waited on that long before the busy error
    // comes back.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(m_busyTimeoutMs));
    if (!db.open())
        return fail(QStringLiteral("cannot be opened"), db.lastError().text());
    return migrate();
}

bool QSMHistoryStore::exec(const QString &statement)
{
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    if (query.exec(statement))
        return true;
    const QSqlError error = query.lastError();
    // These codes are reported as damage; the busy codes follow, and any other error is reported
    // as a plain failure.
    if (error.nativeErrorCode() == QLatin1String("26") || error.nativeErrorCode() == QLatin1String("11"))
        return fail(QStringLiteral("is damaged"), error.text());
    if (isBusy(error))
        return fail(QStringLiteral("is locked by another program"), error.text());
    return fail(QStringLiteral("cannot be used"), error.text());
}

bool QSMHistoryStore::migrate()
{
    // WAL is a property of the file: the first program to open it sets it for everyone.
    if (!exec(QStringLiteral("PRAGMA journal_mode=WAL")))
        return false;
    // IMMEDIATE takes the write lock first, so two programs opening a new file at once do not
    // both create the schema.
    if (!exec(QStringLiteral("BEGIN IMMEDIATE")))
        return false;
    QSqlQuery version(QSqlDatabase::database(m_connectionName, false));
    // user_version is read inside the write transaction, so no other program can migrate between
    // this read and the commit.
    if (!version.exec(QStringLiteral("PRAGMA user_version")) || !version.next()) {
        exec(QStringLiteral("ROLLBACK"));
        return fail(QStringLiteral("is damaged"), version.lastError().text());
    }
    const int current = version.value(0).toInt();
    // Frees the read statement so it is not left active while the schema statements and COMMIT
    // run.
    version.finish();
    // A newer schema is left untouched and the transaction is rolled back.
    if (current > SchemaVersion) {
        exec(QStringLiteral("ROLLBACK"));
        return fail(QStringLiteral("was written by a newer Quillsum"),
                    QStringLiteral("schema version %1").arg(current));
    }
    // steps[from] upgrades version from to from + 1, so a new version needs SchemaVersion raised
    // and its statements appended here.
    const QStringList steps[] = {
        // 0 -> 1
        {QStringLiteral("CREATE TABLE counts (id INTEGER PRIMARY KEY, counted_at INTEGER NOT NULL, "
                        "path TEXT NOT NULL, device INTEGER NOT NULL, inode INTEGER NOT NULL, "
                        "words INTEGER NOT NULL, characters INTEGER NOT NULL, "
                        "characters_with_whitespace INTEGER NOT NULL, sentences INTEGER NOT NULL, "
                        "lines INTEGER NOT NULL, hard_line_breaks INTEGER NOT NULL, "
                        "paragraphs INTEGER NOT NULL, indented_paragraphs INTEGER NOT NULL)"),
         QStringLiteral("CREATE INDEX counts_by_time ON counts (counted_at)")},
    };
    // A new file reads version 0 and runs steps[0]; a file already at SchemaVersion runs no step.
    for (int from = current; from < SchemaVersion; ++from) {
        for (const QString &statement : steps[from]) {
            if (!exec(statement)) {
                // The ROLLBACK may fail too and would overwrite the message, so the first cause is
                // kept and put back.
                const QString error = m_error;
                exec(QStringLiteral("ROLLBACK"));
                m_error = error;
                return false;
            }
        }
    }
    // The new version is written in the same transaction as the schema, so both are committed
    // together or neither is.
    if (current != SchemaVersion && !exec(QStringLiteral("PRAGMA user_version=%1").arg(SchemaVersion))) {
        exec(QStringLiteral("ROLLBACK"));
        return false;
    }
    return exec(QStringLiteral("COMMIT"));
}

bool QSMHistoryStore::append(const QSMHistoryEntry &entry)
{
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    query.prepare(QStringLiteral("INSERT INTO counts (counted_at, path, device, inode, %1) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                      .arg(QLatin1String(CountColumns)));
    const QSMTallierStats &s = entry.stats;
    // The twelve values are bound by position: time as milliseconds since the epoch, then path,
    // device and inode, then the eight figures in CountColumns order.
    const QVariantList values{entry.countedAt.toMSecsSinceEpoch(),
                              entry.path,
                              qint64(entry.device),
                              qint64(entry.inode),
                              qint64(s.numberOfWords),
                              qint64(s.numberOfCharacters),
                              qint64(s.numberOfCharactersIncludingWhitespace),
                              qint64(s.numberOfSentences),
                              qint64(s.numberOfLines),
                              qint64(s.numberOfHardLineBreaks),
                              qint64(s.numberOfParagraphs),
                              qint64(s.numberOfIndentedParagraphs)};
    for (const QVariant &value : values)
        query.addBindValue(value);
    // The busy timeout covers a normal wait for another writer; a few more tries cover a
    // burst of writers that outlasts it.
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (query.exec())
            return true;
        if (!isBusy(query.lastError()))
            break;
        QThread::msleep(50 * (attempt + 1));
    }
    // After the loop the last error decides the message, so five busy tries in a row are reported
    // as a lock.
    const QSqlError error = query.lastError();
    if (isBusy(error))
        return fail(QStringLiteral("is locked by another program"), error.text());
    return fail(QStringLiteral("cannot be written"), error.text());
}

bool QSMHistoryStore::clear()
{
    // Only the rows go: the table, its index and user_version stay, so the store remains open for
    // use.
    return exec(QStringLiteral("DELETE FROM counts"));
}

QList<QSMHistoryEntry> QSMHistoryStore::entries(bool *ok)
{
    QList<QSMHistoryEntry> result;
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    query.setForwardOnly(true);
    // Counts from the same millisecond keep the order of their ids.
    const bool read = query.exec(QStringLiteral("SELECT counted_at, path, device, inode, %1 FROM counts "
                                                "ORDER BY counted_at, id")
                                     .arg(QLatin1String(CountColumns)));
    if (!read)
        fail(QStringLiteral("cannot be read"), query.lastError().text());
    // When the query fails the list comes back empty and ok, if given, is false.
    while (read && query.next()) {
        QSMHistoryEntry entry;
        entry.countedAt = QDateTime::fromMSecsSinceEpoch(query.value(0).toLongLong(), QTimeZone::utc());
        entry.path = query.value(1).toString();
        entry.device = query.value(2).toULongLong();
        entry.inode = query.value(3).toULongLong();
        QSMTallierStats &s = entry.stats;
        // Column 4 + i fills fields[i]: the first four columns hold the time, path, device and
        // inode, and the rest follow CountColumns.
        quint64 *fields[] = {&s.numberOfWords,
                             &s.numberOfCharacters,
                             &s.numberOfCharactersIncludingWhitespace,
                             &s.numberOfSentences,
                             &s.numberOfLines,
                             &s.numberOfHardLineBreaks,
                             &s.numberOfParagraphs,
                             &s.numberOfIndentedParagraphs};
        for (int i = 0; i < 8; ++i)
            *fields[i] = query.value(4 + i).toULongLong();
        result.append(entry);
    }
    if (ok)
        *ok = read;
    return result;
}
