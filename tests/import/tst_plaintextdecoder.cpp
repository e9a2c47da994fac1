/*
 * Checks the plain-text decoder on three fronts. It must detect the encoding from byte order
 * marks, from UTF-16 without a mark, or from UTF-8 validity, falling back to Windows-1252. It must
 * refuse input that looks binary. And startLooksBinary must judge only the start of a buffer. Rows
 * are built by encoding one sample string in each Unicode form, with and without a mark, alongside
 * hand-written byte strings. decode returns an empty optional and fills the error string when it
 * refuses.
 */
#include "QSMPlainTextDecoder.h"

#include <QStringEncoder>
#include <QTest>

using Encoding = QSMPlainTextDecoder::Encoding;
// Needed so the Encoding enum can be stored in a QTest data column.
Q_DECLARE_METATYPE(QSMPlainTextDecoder::Encoding)

class TestPlainTextDecoder : public QObject
{
    Q_OBJECT

private slots:
    void decodesByEncoding_data();
    void decodesByEncoding();
    void rejectsBinary_data();
    void rejectsBinary();
    void binaryShowsInTheFirstBytes_data();
    void binaryShowsInTheFirstBytes();
    void emptyFileIsEmptyText();
};

namespace {

// Every line terminator, a tab, a no-break space, Latin, Greek and a character outside the BMP.
const QString kSample = QStringLiteral("caf\u00e9 one\r\ntwo\rthree\nfour\u2028five\u2029\tsix\u00a0seven "
                                       "\u03b1\u03b2 \U0001F600 end\n");

// With withMark set, the encoder writes a byte order mark before the text.
QByteArray encoded(QStringConverter::Encoding encoding, const QString &text, bool withMark)
{
    QStringEncoder encoder(encoding,
                           withMark ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
    return encoder.encode(text);
}

} // namespace

void TestPlainTextDecoder::decodesByEncoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Encoding>("encoding");

    QTest::newRow("UTF-8") << encoded(QStringConverter::Utf8, kSample, false) << kSample << Encoding::Utf8;
    QTest::newRow("UTF-8 with mark") << encoded(QStringConverter::Utf8, kSample, true) << kSample
                                     << Encoding::Utf8;
    QTest::newRow("UTF-16LE with mark")
        << encoded(QStringConverter::Utf16LE, kSample, true) << kSample << Encoding::Utf16LE;
    QTest::newRow("UTF-16BE with mark")
        << encoded(QStringConverter::Utf16BE, kSample, true) << kSample << Encoding::Utf16BE;
    QTest::newRow("UTF-32LE with mark")
        << encoded(QStringConverter::Utf32LE, kSample, true) << kSample << Encoding::Utf32LE;
    QTest::newRow("UTF-32BE with mark")
        << encoded(QStringConverter::Utf32BE, kSample, true) << kSample << Encoding::Utf32BE;
    // Without a mark, UTF-16 must still be recognised and its byte order chosen correctly.
    QTest::newRow("UTF-16LE without mark")
        << encoded(QStringConverter::Utf16LE, kSample, false) << kSample << Encoding::Utf16LE;
    QTest::newRow("UTF-16BE without mark")
        << encoded(QStringConverter::Utf16BE, kSample, false) << kSample << Encoding::Utf16BE;
    // These bytes are not valid UTF-8, so Windows-1252 is chosen; its mapping of the high bytes is
    // shown in the expected text, for example 0x80 becoming the euro sign.
    QTest::newRow("Windows-1252") << QByteArray("caf\xe9 \x93quoted\x94 \x80 5\x96"
                                                "6\r\n")
                                  << QStringLiteral("caf\u00e9 \u201cquoted\u201d \u20ac 5\u20136\r\n")
                                  << Encoding::Windows1252;
    // C3 A9 alone would be valid UTF-8, but the final lone E9 invalidates the whole buffer. All
    // three bytes are therefore read as Windows-1252, which is why the first two come out as Ã©.
    QTest::newRow("UTF-8 broken by one Latin-1 byte")
        << QByteArray("\xc3\xa9t\xe9") << QStringLiteral("\u00c3\u00a9t\u00e9") << Encoding::Windows1252;
    // Pure ASCII is reported as UTF-8.
    QTest::newRow("ASCII") << QByteArray("plain\n") << QStringLiteral("plain\n") << Encoding::Utf8;
    // Only the first U+FEFF is a byte order mark; the next is a character of the text.
    QTest::newRow("UTF-8 mark, then U+FEFF") << QByteArray("\xef\xbb\xbf\xef\xbb\xbf"
                                                           "abc")
                                             << QStringLiteral("\ufeffabc") << Encoding::Utf8;
    // The first FF FE is the mark, the second decodes to U+FEFF, and "a\0" decodes to a.
    QTest::newRow("UTF-16LE mark, then U+FEFF") << QByteArray("\xff\xfe\xff\xfe"
                                                              "a\0",
                                                              6)
                                                << QStringLiteral("\ufeffa") << Encoding::Utf16LE;
    // Valid UTF-8 for more than the first bytes looked at, then a byte that is not.
    QTest::newRow("UTF-8 broken after 64 KiB")
        << QByteArray(70000, 'a') + "\xe9" << QString(70000, u'a') + QChar(0xe9) << Encoding::Windows1252;
}

void TestPlainTextDecoder::decodesByEncoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(Encoding, encoding);
    // Detection and decoding are checked separately, so a row fails if decode is right but the
    // reported encoding is wrong.
    QCOMPARE(QSMPlainTextDecoder::detectEncoding(bytes).encoding, encoding);
    QString error;
    const auto decoded = QSMPlainTextDecoder::decode(bytes, &error);
    QVERIFY2(decoded, qPrintable(error));
    QCOMPARE(*decoded, text);
}

void TestPlainTextDecoder::rejectsBinary_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QByteArray png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10", 20);
    QTest::newRow("PNG header") << png;
    QTest::newRow("NUL inside UTF-8 text") << QByteArray("some text\0more text", 19);
    QTest::newRow("control characters") << QByteArray("\x01\x02\x03\x04 a \x05\x06\x07\x08\x0e\x0f");
    // After the mark, the pair 00 00 decodes to U+0000 between a and b, which counts as binary
    // even in UTF-16.
    QTest::newRow("UTF-16 with NUL characters") << QByteArray("\xff\xfe"
                                                              "a\0\0\0b\0",
                                                              8);
    // decode must find a NUL anywhere, even though startLooksBinary reports the same bytes as text
    // in a row below.
    QTest::newRow("NUL after the first 64 KiB") << QByteArray(70000, 'a') + QByteArray(1, '\0');
}

void TestPlainTextDecoder::rejectsBinary()
{
    QFETCH(QByteArray, bytes);
    QString error;
    QVERIFY(!QSMPlainTextDecoder::decode(bytes, &error));
    QVERIFY(error.contains(QStringLiteral("binary")));
}

void TestPlainTextDecoder::binaryShowsInTheFirstBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("binary");
    // A buffer made only of zeros is binary from its first bytes.
    QTest::newRow("zeros") << QByteArray(200000, '\0') << true;
    // The zeros begin after the first 70000 bytes, beyond the start that is examined, so this
    // returns false.
    QTest::newRow("text, then zeros past the start")
        << QByteArray(70000, 'a') + QByteArray(1000, '\0') << false;
    // Every other byte of this UTF-16 text is zero, and it must still not be judged binary.
    QTest::newRow("UTF-16 text") << encoded(QStringConverter::Utf16LE,
                                            QStringLiteral("text ").repeated(20000), false)
                                 << false;
    // Each é is two bytes, 80000 in total. A sequence left incomplete where the examined start
    // ends must not count as binary.
    QTest::newRow("UTF-8 sequence cut by the end of the start")
        << QStringLiteral("\u00e9").repeated(40000).toUtf8() << false;
}

void TestPlainTextDecoder::binaryShowsInTheFirstBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, binary);
    QCOMPARE(QSMPlainTextDecoder::startLooksBinary(bytes), binary);
}

void TestPlainTextDecoder::emptyFileIsEmptyText()
{
    // Empty input is a success that yields empty text, not an error.
    const auto decoded = QSMPlainTextDecoder::decode(QByteArray());
    QVERIFY(decoded);
    QVERIFY(decoded->isEmpty());
}

QTEST_GUILESS_MAIN(TestPlainTextDecoder)
#include "tst_plaintextdecoder.moc"
