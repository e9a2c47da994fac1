/*
 * Checks that ZIP support is loaded only when it is first needed, and how archives and their
 * entries behave once it is. The first test finds out whether the library is in memory by reading
 * the process's own memory map. It points the module lookup at an empty directory and expects
 * every entry point to fail with one shared reason. It then restores the real directory and
 * expects the next open to load the library. The other tests open the same ODT sample from a path
 * and from bytes, and check lookup, sizes, reading after the archive is gone, and failures on
 * input that is not an archive.
 */
#include "QSMZipArchive.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// libzip is in memory only once an archive is opened; without the module, archives cannot be
// opened but nothing else fails.
class ZipModuleTest : public QObject
{
    Q_OBJECT

private:
    // Searches the kernel's list of files mapped into this process. An unreadable list aborts the
    // whole run, because the test could then not tell whether the library is loaded.
    static bool libzipIsMapped()
    {
        QFile maps(u"/proc/self/maps"_qs);
        if (!maps.open(QIODevice::ReadOnly))
            qFatal("no /proc/self/maps");
        return maps.readAll().contains("/libzip.so");
    }

    // The sample lives with the import tests, two levels above QSM_TEST_DATA_DIR; cleanPath folds
    // the ".." parts away.
    static QString letterPath()
    {
        return QDir::cleanPath(QStringLiteral(QSM_TEST_DATA_DIR "/../../import/data/letter.odt"));
    }

    // Reads in chunks of step bytes until read returns 0 (end) or a negative value (error). On
    // error the partial bytes are dropped and an empty array is returned, so a failed read never
    // equals the expected content. Example: with step 7, the 39-byte mimetype entry arrives as 7,
    // 7, 7, 7, 7 and 4 bytes, then 0.
    static QByteArray readWhole(QSMZipEntry &entry, qint64 step)
    {
        QByteArray bytes;
        QByteArray buffer(step, Qt::Uninitialized);
        qint64 count = 0;
        while ((count = entry.read(buffer.data(), step)) > 0)
            bytes.append(buffer.constData(), count);
        return count == 0 ? bytes : QByteArray();
    }

private Q_SLOTS:
    // Runs first: the module is not loaded before.
    void missingModuleThenLoadedOnFirstOpen()
    {
        QVERIFY(!libzipIsMapped());
        // Kept so the real module directory can be put back after the negative checks.
        const QByteArray moduleDir = qgetenv("QSM_MODULE_DIR");
        QTemporaryDir empty;
        // An empty temporary directory cannot hold the module, so the lookup must fail.
        qputenv("QSM_MODULE_DIR", QFile::encodeName(empty.path()));
        QString reason;
        QVERIFY(!QSMZipArchive::isAvailable(&reason));
        QVERIFY2(reason.startsWith(u"ZIP support is missing: "), qPrintable(reason));
        QString error;
        QVERIFY(!QSMZipArchive::openFile(letterPath(), &error));
        // Opening reports exactly the reason that isAvailable gave, for paths as well as for data.
        QCOMPARE(error, reason);
        error.clear();
        // Only the four signature bytes of a ZIP local header; with the module missing, the call
        // fails with the module's reason, not with a parse error.
        QVERIFY(!QSMZipArchive::openData(QByteArray("PK\x03\x04"), &error));
        QCOMPARE(error, reason);
        // The failed lookups must not have mapped the library.
        QVERIFY(!libzipIsMapped());

        // Tried again once it can be found.
        qputenv("QSM_MODULE_DIR", moduleDir);
        // Once the variable points back to the real directory, the lookup is tried again instead
        // of the earlier failure being remembered.
        QVERIFY(QSMZipArchive::openFile(letterPath(), &error));
        QVERIFY(libzipIsMapped());
        QVERIFY(QSMZipArchive::isAvailable());
    }

    // An entry stays readable after its archive, and the bytes an archive was opened from, are
    // gone; names are found with or without case.
    void entriesOutliveTheirArchive_data()
    {
        QTest::addColumn<bool>("fromData");
        QTest::newRow("file") << false;
        QTest::newRow("data") << true;
    }
    void entriesOutliveTheirArchive()
    {
        QFETCH(bool, fromData);
        // Declared outside the inner block so they outlive the archive and, in the data case, the
        // file and its bytes.
        std::unique_ptr<QSMZipEntry> mimeType;
        std::unique_ptr<QSMZipEntry> content;
        {
            QString error;
            std::unique_ptr<QSMZipArchive> archive;
            if (fromData) {
                QFile file(letterPath());
                QVERIFY(file.open(QIODevice::ReadOnly));
                // The file and the bytes read from it go out of scope at the end of the block, so
                // the entries must not depend on either.
                archive = QSMZipArchive::openData(file.readAll(), &error);
            } else {
                archive = QSMZipArchive::openFile(letterPath(), &error);
            }
            QVERIFY2(archive, qPrintable(error));
            // The sample holds 15 entries with "mimetype" at index 0; -1 means not found.
            QCOMPARE(archive->entryCount(), qint64(15));
            QCOMPARE(archive->indexOf(u"mimetype"_qs, Qt::CaseSensitive), qint64(0));
            QCOMPARE(archive->indexOf(u"MimeType"_qs, Qt::CaseSensitive), qint64(-1));
            QCOMPARE(archive->indexOf(u"MimeType"_qs, Qt::CaseInsensitive), qint64(0));
            const qint64 contentIndex = archive->indexOf(u"content.xml"_qs, Qt::CaseSensitive);
            bool ok = false;
            // The size declared for content.xml is the same size the full read below must produce.
            QCOMPARE(archive->declaredSize(contentIndex, &ok), std::optional<quint64>(10786));
            QVERIFY(ok);
            mimeType = archive->openEntry(0, &error);
            content = archive->openEntry(contentIndex, &error);
            QVERIFY2(mimeType && content, qPrintable(error));
        }
        // A small step forces several reads through one entry.
        QCOMPARE(readWhole(*mimeType, 7), QByteArray("application/vnd.oasis.opendocument.text"));
        const QByteArray xml = readWhole(*content, 4096);
        QCOMPARE(xml.size(), 10786);
        QVERIFY(xml.startsWith("<?xml"));
    }

    // Three failures, each of which must return null with a non-empty error: a plain text file, a
    // path that does not exist, and data that starts with the ZIP signature and then stops.
    void notAnArchive()
    {
        QTemporaryDir dir;
        QFile text(dir.filePath(u"note.txt"_qs));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("Not an archive, only some words.");
        text.close();
        for (const QString &path : {text.fileName(), dir.filePath(u"missing.zip"_qs)}) {
            QString error;
            QVERIFY(!QSMZipArchive::openFile(path, &error));
            QVERIFY(!error.isEmpty());
        }
        QString error;
        QVERIFY(!QSMZipArchive::openData(QByteArray("PK\x03\x04 truncated"), &error));
        QVERIFY(!error.isEmpty());
    }
};

QTEST_GUILESS_MAIN(ZipModuleTest)
#include "tst_zip_module.moc"
