/*
 * Checks how QSMRequestAdmission sorts documents into a Small or a Large lane and bounds what each
 * lane holds at once. Each test builds its own admission from fixed limits. It asks laneFor which
 * lane a document belongs in, asks admit whether that lane takes it now, and calls release to give
 * the room back. Under Limits the rows show requests of up to 100 bytes going Small, the Small
 * lane holding 300 bytes, the Large lane 1000, and two file-holding requests across both lanes.
 * DOCX packages are built in memory with libzip, and some have their declared sizes rewritten, to
 * check that the lane follows the bytes they really unpack to.
 */
#include "QSMRequestAdmission.h"

#include <QTest>
#include <zip.h>

namespace {

using Lane = QSMRequestAdmission::Lane;
using Kind = TallierServiceProtocol::DocumentKind;

// Shared by the lane and file tests, while the DOCX test builds its own. In the rows below, 100 is
// the largest request sent Small, 300 and 1000 are the bytes the Small and Large lanes hold, and 2
// is the number of file-holding requests.
constexpr QSMRequestAdmission::Limits Limits{100, 400, 300, 1000, 2};

// Which lane takes the document, if any.
std::optional<Lane> admit(QSMRequestAdmission &admission, Kind kind, const QByteArray &data)
{
    // The lane is chosen first from kind and bytes, then asked to take the size; a refusal becomes
    // nullopt, so results compare directly with the busy rows.
    const Lane lane = admission.laneFor(kind, data);
    return admission.admit(lane, data.size()) ? std::optional(lane) : std::nullopt;
}

std::optional<Lane> admit(QSMRequestAdmission &admission, qint64 size)
{
    // Size-only requests go as RTF of one repeated byte, whose lane the rows expect to follow from
    // length alone.
    return admit(admission, Kind::RTF, QByteArray(size, 'r'));
}

// A package of the parts, stored or deflated as libzip chooses.
QByteArray zipOf(const QList<std::pair<const char *, QByteArray>> &parts)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *output = zip_source_buffer_create(nullptr, 0, 0, &error);
    // The extra reference keeps the buffer source alive through zip_close, which frees the archive
    // along with its own reference, so the written bytes can still be read back.
    zip_source_keep(output);
    zip_t *archive = zip_open_from_source(output, ZIP_TRUNCATE, &error);
    // Each part's buffer source borrows contents without taking ownership (freep 0), which holds
    // because parts stays alive until zip_close writes the archive.
    for (const auto &[name, contents] : parts)
        zip_file_add(archive, name,
                     zip_source_buffer(archive, contents.constData(), zip_uint64_t(contents.size()), 0), 0);
    // The archive is compressed into output only here; errors from any step go unchecked.
    zip_close(archive);
    QByteArray bytes;
    zip_stat_t stat;
    // The source is opened again for reading from its start; the second resize trims bytes to the
    // count zip_source_read returned.
    if (zip_source_stat(output, &stat) == 0 && zip_source_open(output) == 0) {
        bytes.resize(qsizetype(stat.size));
        bytes.resize(qsizetype(zip_source_read(output, bytes.data(), stat.size)));
        zip_source_close(output);
    }
    // Drops the reference taken by zip_source_keep.
    zip_source_free(output);
    zip_error_fini(&error);
    return bytes;
}

// Overwrites the uncompressed size that the package's local header and directory give each part.
QByteArray withDeclaredSizes(QByteArray package, quint32 size)
{
    // Writes size as 4 little-endian bytes at offset from every match of a signature, searching on
    // past each match; e.g. size 100 writes 64 00 00 00.
    const auto patch = [&](const char *signature, qsizetype offset) {
        for (qsizetype at = package.indexOf(signature); at >= 0; at = package.indexOf(signature, at + 4))
            for (int byte = 0; byte < 4; ++byte)
                package[at + offset + byte] = char(size >> (8 * byte));
    };
    // In a ZIP local file header the uncompressed size sits 22 bytes in, and in a central
    // directory entry 24.
    patch("PK\x03\x04", 22);
    patch("PK\x01\x02", 24);
    return package;
}

} // namespace

// Each test builds a fresh admission, so no bytes or files carry over between cases.
class RequestAdmissionTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Requests taken one after the other, none answered: which lane takes each, or busy (no lane).
    void requestsAreTakenUpToTheBoundOfTheirLane_data()
    {
        QTest::addColumn<QList<qint64>>("sizes");
        QTest::addColumn<QList<std::optional<Lane>>>("lanes");
        const std::optional<Lane> small = Lane::Small;
        const std::optional<Lane> large = Lane::Large;
        // An empty optional stands for busy: no lane took the request.
        const std::optional<Lane> busy;
        // 100 is the last size sent Small; 101 already goes Large.
        QTest::newRow("small up to its size") << QList<qint64>{1, 100, 101} << QList{small, small, large};
        QTest::newRow("large fill their bound") << QList<qint64>{600, 400, 1} << QList{large, large, small};
        // 600 then 401 would make 1001 Large bytes, so busy; 101 fits at 701; 300 would again make
        // 1001, busy; 1 still goes Small.
        QTest::newRow("large over their bound are busy")
            << QList<qint64>{600, 401, 101, 300, 1} << QList{large, busy, large, busy, small};
        // The Large lane is full at 1000, yet Small takes three 100s up to its 300; the 1-byte
        // request would make 301 and is busy.
        QTest::newRow("large bytes never make small ones busy")
            << QList<qint64>{1000, 100, 100, 100, 1} << QList{large, small, small, small, busy};
        // 5000 is over the Large bound but the lane is empty, so it is taken; 101 is then busy,
        // while 50 goes to the still empty Small lane.
        QTest::newRow("an empty lane takes a request over its bound")
            << QList<qint64>{5000, 101, 50} << QList{large, busy, small};
    }

    void requestsAreTakenUpToTheBoundOfTheirLane()
    {
        QFETCH(QList<qint64>, sizes);
        QFETCH(QList<std::optional<Lane>>, lanes);
        QSMRequestAdmission admission(Limits);
        QList<std::optional<Lane>> taken;
        for (const qint64 size : sizes)
            taken.append(admit(admission, size));
        QCOMPARE(taken, lanes);
    }

    // Answered requests make room in their own lane only.
    void answeredRequestsMakeRoomInTheirLane()
    {
        QSMRequestAdmission admission(Limits);
        QCOMPARE(admit(admission, 700), Lane::Large);
        QCOMPARE(admit(admission, 100), Lane::Small);
        QCOMPARE(admit(admission, 100), Lane::Small);
        QCOMPARE(admit(admission, 100), Lane::Small);
        // Counted over both lanes: 700 Large plus 300 Small.
        QCOMPARE(admission.bytesInFlight(), 1000);
        // 400 goes Large, and 700 + 400 = 1100 is over 1000.
        QCOMPARE(admit(admission, 400), std::nullopt);
        admission.release(Lane::Small, 100);
        // Room freed in Small does nothing for a Large request.
        QCOMPARE(admit(admission, 400), std::nullopt);
        // Small is back at 200, so 100 fits and fills it to 300 again.
        QCOMPARE(admit(admission, 100), Lane::Small);
        admission.release(Lane::Large, 700);
        QCOMPARE(admission.bytesInFlight(Lane::Large), 0);
        QCOMPARE(admit(admission, 400), Lane::Large);
        QCOMPARE(admit(admission, 600), Lane::Large);
        // 400 + 600 Large plus 300 Small is 1300, more than either lane's bound on its own.
        QCOMPARE(admission.bytesInFlight(), 1300);
    }

    // Requests holding files are bounded in number across both lanes, whatever their bytes.
    void filesAreBoundedInNumber()
    {
        QSMRequestAdmission admission(Limits);
        // The third argument marks the request as holding a file; requests in both lanes count
        // toward the same bound of 2.
        QVERIFY(admission.admit(Lane::Small, 1, true));
        QVERIFY(admission.admit(Lane::Large, 200, true));
        // Refused in both lanes, though their byte bounds still have room.
        QVERIFY(!admission.admit(Lane::Small, 1, true));
        QVERIFY(!admission.admit(Lane::Large, 200, true));
        // Without a file the same request is taken: its bytes count, but not toward the file
        // bound.
        QVERIFY(admission.admit(Lane::Small, 1, false));
        // The release repeats the file flag so that the file count drops too.
        admission.release(Lane::Large, 200, true);
        QCOMPARE(admission.filesInFlight(), 1);
        QVERIFY(admission.admit(Lane::Small, 1, true));
        // Three 1-byte Small requests; refused requests and the released 200 hold nothing.
        QCOMPARE(admission.bytesInFlight(), 3);
    }

    // A DOCX package is as large as the text it unpacks to, whatever its own size or its
    // directory's claims; it holds only its own size in its lane.
    void docxPackagesTakeTheLaneOfWhatTheyUnpackTo_data()
    {
        QTest::addColumn<QByteArray>("package");
        QTest::addColumn<Lane>("lane");
        const QSMRequestAdmission::Limits limits{64 * 1024, 256 * 1024, 1 << 20, 1 << 30};
        // A 48-byte paragraph repeated 20000 times gives 960000 bytes of repetitive XML, which
        // deflates to a package under the 64 KiB small-request size, as the check below requires.
        const QByteArray paragraphs =
            QByteArray("<w:p><w:r><w:t>A line of text.</w:t></w:r></w:p>").repeated(20000);
        const QByteArray small =
            zipOf({{"word/document.xml", paragraphs.left(10000)}, {"word/styles.xml", "<s/>"}});
        const QByteArray unpacksLarge = zipOf({{"word/document.xml", paragraphs}});
        QVERIFY(unpacksLarge.size() <= limits.smallRequestSize);
        QTest::newRow("small, unpacking to little") << small << Lane::Small;
        QTest::newRow("small, unpacking to much") << unpacksLarge << Lane::Large;
        // Every declared uncompressed size now reads 100, so only the bytes that actually inflate
        // can put it Large.
        QTest::newRow("small, unpacking to much it claims is little")
            << withDeclaredSizes(unpacksLarge, 100) << Lane::Large;
        QTest::newRow("small, in many parts that together unpack to much")
            << zipOf({{"word/document.xml", paragraphs.left(200000)},
                      {"word/header1.xml", paragraphs.left(200000)}})
            << Lane::Large;
        // Starts with a local header signature but is no valid package, so its own 21 bytes
        // decide, and they go Small.
        QTest::newRow("not a package") << QByteArray("PK\x03\x04 and nothing more") << Lane::Small;
        // 65537 bytes is over the small-request size, so Large whether or not it unpacks.
        QTest::newRow("larger than a small request") << QByteArray(64 * 1024 + 1, 'x') << Lane::Large;
    }

    void docxPackagesTakeTheLaneOfWhatTheyUnpackTo()
    {
        QFETCH(QByteArray, package);
        QFETCH(Lane, lane);
        QSMRequestAdmission admission({64 * 1024, 256 * 1024, 1 << 20, 1 << 30});
        QCOMPARE(admit(admission, Kind::DocX, package), lane);
        // The lane holds the package's own size, not the size it unpacks to.
        QCOMPARE(admission.bytesInFlight(lane), package.size());
    }
};

// Runs the tests without creating an application object.
QTEST_APPLESS_MAIN(RequestAdmissionTest)
#include "tst_request_admission.moc"
