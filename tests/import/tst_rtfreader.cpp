/*
 * Checks the RTF reader from several sides: data rows feed small documents, most built by wrap,
 * and compare the plain text the reader returns, while other tests inspect character and paragraph
 * formats at chosen offsets. Malformed, deeply nested and oversized input must still give text,
 * and bytes that are not RTF must come back as a failure with a message. The writer is checked by
 * writing an attributed string, reading it back and comparing text and formats character by
 * character. The last two sets read fixture files from QSM_TEST_DATA_DIR and an optional corpus
 * under QSM_CORPUS_DIR, which is skipped when absent.
 */
#include "QSMRTFReader.h"
#include "QSMRTFWriter.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFont>
#include <QRegularExpression>
#include <QTest>

// Each slot ending in _data fills the rows that QTest then runs, one at a time, through the slot
// of the same name without the suffix.
class TestRTFReader : public QObject
{
    Q_OBJECT

private slots:
    void readsText_data();
    void readsText();
    void readsFormats();
    void toleratesBadInput_data();
    void toleratesBadInput();
    void refusesNonRTF();
    void writerRoundTrip();
    void writerEscapesToASCII();
    void matchesLibreOfficeText_data();
    void matchesLibreOfficeText();
    void readsCorpus_data();
    void readsCorpus();
};

namespace {

// Turns a read into one string so that rows compare success and failure alike: a failure becomes
// the "<error: …>" marker with the reader's message, which no row expects, so the message shows up
// in the mismatch.
QString readText(const QByteArray &rtf)
{
    QString error;
    const auto result = QSMRTFReader::read(rtf, &error);
    if (!result)
        return QStringLiteral("<error: %1>").arg(error);
    return result->string();
}

// Puts a header with code page 1252, default font 0 and a two-font table around body and closes
// the outer group, so rows only spell the body; readsFormats relies on font 0 being Times New
// Roman and font 1 Arial.
QByteArray wrap(const QByteArray &body)
{
    return "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}{\\f1\\fswiss "
           "Arial;}}" +
           body + "}";
}

// Gives an empty array when the file cannot be opened, so a missing .rtf fixture fails the read
// and a missing .txt fails the non-empty check.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList words(const QString &text)
{
    // Lists the line separator U+2028 and the no-break space U+00A0 beside \s, so that those and
    // ordinary newlines all count as one separator; static so the pattern is built once for all
    // rows.
    static const QRegularExpression whitespace(QStringLiteral("[\\s\\x{2028}\\x{00a0}]+"));
    return text.split(whitespace, Qt::SkipEmptyParts);
}

// An unset family compares as Helvetica, so a format without a family and one naming Helvetica
// count as equal.
QString familyOf(const QTextCharFormat &format)
{
    const QStringList families = format.property(QTextFormat::FontFamilies).toStringList();
    return families.isEmpty() ? QStringLiteral("Helvetica") : families.first();
}

// An unset or zero size counts as 12 pt, the size readsFormats expects after \plain, so an unsized
// source run matches 12 pt read back.
double sizeOf(const QTextCharFormat &format)
{
    return format.fontPointSize() > 0 ? format.fontPointSize() : 12.0;
}

} // namespace

void TestRTFReader::readsText_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("text");

    // \par ends a paragraph with \n, \line gives U+2028 rather than \n, and the source newline
    // after the last \par adds nothing.
    QTest::newRow("paragraphs, line break, tab")
        << wrap("One\\par Two\\line three\\tab four\\par\n") << QStringLiteral("One\nTwo\u2028three\tfour\n");
    // The CR LF in the source is dropped, so the words join with only the space that follows it.
    QTest::newRow("newlines in the source are not text")
        << wrap("Long\r\n line\\par") << QStringLiteral("Long line\n");
    // A backslash before a newline acts as a paragraph break, giving \n between a and b.
    QTest::newRow("escaped symbol after backslash newline") << wrap("a\\\nb") << QStringLiteral("a\nb");
    // \~ gives a no-break space, \_ the non-breaking hyphen U+2011, and \- disappears; the space
    // after a control word is its delimiter, which is why x follows \lquote directly.
    QTest::newRow("special characters")
        << wrap("\\emdash\\endash\\bullet\\lquote x\\rquote\\ldblquote y\\rdblquote a\\~b c\\_d op\\-tional")
        << QStringLiteral("\u2014\u2013\u2022\u2018x\u2019\u201cy\u201da\u00a0b c\u2011d optional");
    QTest::newRow("escaped braces and backslash") << wrap("\\{x\\} \\\\") << QStringLiteral("{x} \\");
    // Hex escapes are decoded through the 1252 code page from wrap's header, as the expected curly
    // quotes and euro sign show.
    QTest::newRow("Windows-1252 bytes")
        << wrap("caf\\'e9 \\'93q\\'94 \\'80") << QStringLiteral("caf\u00e9 \u201cq\u201d \u20ac");
    QTest::newRow("document code page 1251")
        << QByteArray("{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2}")
        << QStringLiteral("Привет");
    // \fcharset on font 1 selects its own code page, so the same byte \'e1 reads as á under \f0
    // and as α under \f1.
    QTest::newRow("font charset overrides the document code page")
        << QByteArray("{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset161 Arial Greek;}}"
                      "\\f0 \\'e1 \\f1 \\'e1\\'e2}")
        << QStringLiteral("\u00e1 \u03b1\u03b2");
    // A lead byte given as hex may take a literal trail byte: \'83 followed by the plain letter A
    // forms one double-byte character.
    QTest::newRow("Shift-JIS with literal trail bytes")
        << QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset128 MS Mincho;}}\\f0 \\'82\\'a0\\'83A}")
        << QStringLiteral("\u3042\u30a2");
    QTest::newRow("Mac Roman") << QByteArray("{\\rtf1\\mac \\'8e\\'d2}") << QStringLiteral("\u00e9\u201c");
    QTest::newRow("unicode with one fallback")
        << wrap("\\u945?\\u946\\'3f x") << QStringLiteral("\u03b1\u03b2 x");
    QTest::newRow("unicode with two fallbacks")
        << wrap("{\\uc2\\u8364\\'80\\'80 e} \\u8364? f") << QStringLiteral("\u20ac e \u20ac f");
    QTest::newRow("unicode without fallback")
        << wrap("\\uc0\\u1488\\u1489 ok") << QStringLiteral("\u05d0\u05d1ok");
    // Values above 32767 are written negative: -10179 and -8704 plus 65536 give 0xD83D and 0xDE00,
    // a surrogate pair forming U+1F600, and -4064 gives U+F020.
    QTest::newRow("negative unicode and surrogate pairs")
        << wrap("\\u-10179?\\u-8704? \\u-4064?") << QStringLiteral("\U0001F600 \uf020");
    QTest::newRow("fallback ends at the group end") << wrap("{\\uc3\\u945?}bc") << QStringLiteral("\u03b1bc");
    // Tables, info, header, footer, footnote, annotation, picture and \* destinations add no text,
    // whether the reader knows their name or not.
    QTest::newRow("skipped destinations")
        << wrap(
               "{\\colortbl;\\red0\\green0\\blue0;}{\\stylesheet{\\s0 Normal;}}{\\info{\\title T}{\\author "
               "A}}"
               "{\\*\\generator Gen;}{\\header Head}{\\footer Foot}{\\*\\unknown x}{\\pict\\pngblip 89504e47}"
               "Body{\\footnote\\ftnalt Note} text{\\*\\bkmkstart b}{\\annotation note}.")
        << QStringLiteral("Body text.");
    // Only \fldrslt text is kept; the \fldinst instruction is dropped with or without \*.
    QTest::newRow("field result kept, instruction skipped")
        << wrap("See {\\field{\\*\\fldinst HYPERLINK \"http://x\"}{\\fldrslt the link}} and "
                "{\\field{\\fldinst PAGE}{\\fldrslt 3}}.")
        << QStringLiteral("See the link and 3.");
    // \sect, \page and \cell each end a paragraph, and \row right after a \cell adds no second
    // break.
    QTest::newRow("sections, pages and cells break paragraphs")
        << wrap("a\\sect b\\page c\\cell d\\cell\\row e") << QStringLiteral("a\nb\nc\nd\ne");
    // \bin6 is followed by six raw bytes holding braces, backslashes and a quote; they are skipped
    // unparsed so the picture group still closes, and the later \bin3 skips the three braces
    // before z.
    QTest::newRow("binary data skipped")
        << wrap("x{\\pict\\bin6 {}\\\\}\"}y\\bin3 }}}z") << QStringLiteral("xyz");
    // \v hides text until \v0 or until its group closes.
    QTest::newRow("hidden text") << wrap("shown{\\v hidden} shown\\v again\\v0 !")
                                 << QStringLiteral("shown shown!");
    // \listtext is kept as text, unlike other destinations, so the bullet and tab of the list
    // marker precede the item.
    QTest::newRow("list text kept") << wrap("{\\listtext \\'95\\tab}Item\\par")
                                    << QStringLiteral("\u2022\tItem\n");
    // Font entries may appear without a group each; the reader must still find each entry's end
    // and where the body starts.
    QTest::newRow("font table without braces per font")
        << QByteArray("{\\rtf1{\\fonttbl\\f0\\fnil Helvetica;\\f1\\fnil Times;}\\f1 t}")
        << QStringLiteral("t");
}

void TestRTFReader::readsText()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, text);
    QCOMPARE(readText(rtf), text);
}

void TestRTFReader::readsFormats()
{
    // Twips become points by dividing by 20 and half-points by 2: \li720 is 36 pt, \ri360 18 pt,
    // \fi-360 an indent of -18 pt and \fs28 14 pt.
    const QByteArray rtf =
        wrap("\\pard\\li720\\ri360\\fi-360\\qj\\f1\\fs28 Plain {\\b bold {\\i both}} {\\ul under}"
             "\\par\\pard\\qc\\plain centred\\par\\pard\\f0 left");
    const auto result = QSMRTFReader::read(rtf);
    QVERIFY(result);
    const QString text = result->string();
    QCOMPARE(text, QStringLiteral("Plain bold both under\ncentred\nleft"));

    // Formats are looked up at the first character of each word, found with indexOf in the text
    // read back.
    const QTextCharFormat plain = result->characterFormatAt(text.indexOf(u"Plain"));
    QCOMPARE(familyOf(plain), QStringLiteral("Arial"));
    QCOMPARE(plain.fontPointSize(), 14.0);
    QCOMPARE(plain.fontWeight(), int(QFont::Normal));
    const QTextCharFormat bold = result->characterFormatAt(text.indexOf(u"bold"));
    QCOMPARE(bold.fontWeight(), int(QFont::Bold));
    QVERIFY(!bold.fontItalic());
    const QTextCharFormat both = result->characterFormatAt(text.indexOf(u"both"));
    QCOMPARE(both.fontWeight(), int(QFont::Bold));
    QVERIFY(both.fontItalic());
    QVERIFY(result->characterFormatAt(text.indexOf(u"under")).fontUnderline());
    // " under" starts at the space before the underlined group, which lies outside it and stays
    // plain.
    QVERIFY(!result->characterFormatAt(text.indexOf(u" under")).fontUnderline());
    // \plain goes back to the default font (\deff0) at 12 pt.
    const QTextCharFormat centred = result->characterFormatAt(text.indexOf(u"centred"));
    QCOMPARE(familyOf(centred), QStringLiteral("Times New Roman"));
    QCOMPARE(centred.fontPointSize(), 12.0);

    // Offset 0 lies in the first paragraph, the one set by the first \pard.
    const QTextBlockFormat first = result->paragraphFormatAt(0);
    QCOMPARE(first.leftMargin(), 36.0);
    QCOMPARE(first.rightMargin(), 18.0);
    QCOMPARE(first.textIndent(), -18.0);
    QCOMPARE(first.alignment(), Qt::Alignment(Qt::AlignJustify));
    // \pard resets paragraph properties, so the second paragraph drops the margins and keeps only
    // \qc.
    const QTextBlockFormat second = result->paragraphFormatAt(text.indexOf(u"centred"));
    QCOMPARE(second.leftMargin(), 0.0);
    QCOMPARE(second.alignment(), Qt::Alignment(Qt::AlignHCenter));
    // The third \pard sets no alignment, so only the absence of centring is checked.
    QVERIFY(!(result->paragraphFormatAt(text.indexOf(u"left")).alignment() & Qt::AlignHCenter));

    // A last paragraph without \par keeps the format of its text after its group has closed.
    const auto last = QSMRTFReader::read(wrap("First\\par {\\pard\\li1440 Last}"));
    QVERIFY(last);
    QCOMPARE(last->paragraphFormatAt(last->string().indexOf(u"Last")).leftMargin(), 72.0);
    // The \par before the group ends the first paragraph with its own default margin.
    QCOMPARE(last->paragraphFormatAt(0).leftMargin(), 0.0);
}

void TestRTFReader::toleratesBadInput_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("text");

    // Groups still open at the end of input are closed, keeping the text read so far.
    QTest::newRow("missing closing braces")
        << QByteArray("{\\rtf1 one\\par {\\b two") << QStringLiteral("one\ntwo");
    // Once the outer group closes the reader stops, so nothing after the first brace that closes
    // it is kept.
    QTest::newRow("extra closing brace ends the document")
        << QByteArray("{\\rtf1 one} two}} three") << QStringLiteral("one");
    // Text written inside a font table that is never closed is still read after the table's
    // entries.
    QTest::newRow("font table left open")
        << QByteArray("{\\rtf1{\\fonttbl{\\f0 Arial;} \\pard\\f0 text\\par}") << QStringLiteral("text\n");
    const int depth = 1000000;
    // Groups a million deep, closed or not, must still be read with the text at the innermost
    // level kept.
    QTest::newRow("a million nested groups")
        << QByteArray("{\\rtf1 a") + QByteArray(depth, '{') + "deep" + QByteArray(depth, '}') + "b}"
        << QStringLiteral("adeepb");
    QTest::newRow("a million unclosed groups")
        << QByteArray("{\\rtf1 a") + QByteArray(depth, '{') + "deep" << QStringLiteral("adeep");
    // A \bin count longer than the rest of the input swallows the remainder, leaving only a.
    QTest::newRow("bin count beyond the end")
        << QByteArray("{\\rtf1 a\\bin999999999999999 bcd}") << QStringLiteral("a");
    // A negative count skips no bytes, so b after the delimiter space is text.
    QTest::newRow("negative bin count") << QByteArray("{\\rtf1 a\\bin-5 b}") << QStringLiteral("ab");
    QTest::newRow("absurd numbers")
        << QByteArray("{\\rtf1\\ansicpg99999999999999999999 \\fs99999999999999 \\li-999999999999999 "
                      "\\u99999999 ?a\\u-99999999 ?b\\f-2147483649 c\\'e9{\\uc99999999 \\u945 lost}d}")
        << QStringLiteral("abc\u00e9\u03b1d");
    // A control word of 100000 letters is consumed as one unknown word and ignored, with its
    // trailing space as delimiter.
    QTest::newRow("over-long control word")
        << QByteArray("{\\rtf1 a\\") + QByteArray(100000, 'x') + " b}" << QStringLiteral("ab");
    // An escape cut short keeps no byte; with non-hex digits the escape is dropped and zz stays as
    // text.
    QTest::newRow("truncated hex escape") << QByteArray("{\\rtf1 a\\'") << QStringLiteral("a");
    QTest::newRow("bad hex escape") << QByteArray("{\\rtf1 a\\'zzb}") << QStringLiteral("azzb");
    QTest::newRow("backslash at the end") << QByteArray("{\\rtf1 a\\") << QStringLiteral("a");
    // The explicit length keeps the embedded NUL that would otherwise end the literal; NUL and
    // other control bytes are dropped from the text.
    QTest::newRow("NUL and control bytes") << QByteArray("{\\rtf1 a\0\x01"
                                                         "b}",
                                                         11)
                                           << QStringLiteral("ab");
    // A bare header is still RTF and reads as empty text, not as an error.
    QTest::newRow("only the header") << QByteArray("{\\rtf") << QString();
}

void TestRTFReader::toleratesBadInput()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, text);
    QCOMPARE(readText(rtf), text);
}

// Input without an RTF header is refused with a message, and an empty array is refused as well.
void TestRTFReader::refusesNonRTF()
{
    QString error;
    QVERIFY(!QSMRTFReader::read(QByteArray("plain text"), &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!QSMRTFReader::read(QByteArray(), &error));
}

void TestRTFReader::writerRoundTrip()
{
    // Three formats, a sized Times face, the same in bold italic and a small monospace face; the
    // first run has none, which checks default family and size through familyOf and sizeOf.
    QTextCharFormat times;
    times.setFontFamilies({QStringLiteral("Times New Roman")});
    times.setFontPointSize(14.5);
    QTextCharFormat boldItalic = times;
    boldItalic.setFontWeight(QFont::Bold);
    boldItalic.setFontItalic(true);
    QTextCharFormat other;
    other.setFontFamilies({QStringLiteral("DejaVu Sans Mono")});
    other.setFontPointSize(9);

    QSMAttributedString source;
    // The first run mixes characters RTF must escape, braces and backslash, with a tab, a no-break
    // space and a CR LF.
    source.append(QStringLiteral("Plain {braces} \\ back\tslash\u00a0nbsp\r\n"));
    source.append(QStringLiteral("Times caf\u00e9 \u03b1\u03b2\u03b3 \u4e2d\u6587"), times);
    source.append(QStringLiteral(" bold \U0001F600\U0001D538\u2028next line\r"), boldItalic);
    source.append(QStringLiteral("mono ~_-?;\u2029last \u2014 \u201cquoted\u201d\n"), other);
    source.append(QStringLiteral("\n"));
    QTextBlockFormat indented;
    indented.setLeftMargin(36);
    indented.setRightMargin(18.5);
    indented.setTextIndent(-12);
    // A paragraph format is set through an offset inside the target paragraph, as indexOf provides
    // it.
    source.setParagraphFormat(source.string().indexOf(u"Times"), indented);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    source.setParagraphFormat(source.string().indexOf(u"mono"), centred);

    const QByteArray rtf = QSMRTFWriter::write(source);
    const auto result = QSMRTFReader::read(rtf);
    QVERIFY(result);

    // Each paragraph terminator reads back as one \n, whether CR LF, a lone CR or U+2029; U+2028
    // stays as it is.
    QString expected = source.string();
    expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    expected.replace(u'\r', u'\n');
    expected.replace(QChar(0x2029), u'\n');
    QCOMPARE(result->string(), expected);

    // Offsets shift by one at the CR LF; compare formats character by character against the source.
    const QString &sourceText = source.string();
    qsizetype sourceIndex = 0;
    // index walks the text read back and sourceIndex the source; at the CR of the CR LF
    // sourceIndex steps on to the LF while index stays on the single \n, and from then on
    // sourceIndex runs one ahead.
    for (qsizetype index = 0; index < expected.size(); ++index, ++sourceIndex) {
        if (sourceText.mid(sourceIndex, 2) == QStringLiteral("\r\n"))
            ++sourceIndex;
        if (expected[index] == u'\n')
            continue;
        const QTextCharFormat want = source.characterFormatAt(sourceIndex);
        const QTextCharFormat got = result->characterFormatAt(index);
        QCOMPARE(familyOf(got), familyOf(want));
        QCOMPARE(sizeOf(got), sizeOf(want));
        // Weight is compared only as bold or not, with Medium as the threshold.
        QCOMPARE(got.fontWeight() > QFont::Medium, want.fontWeight() > QFont::Medium);
        QCOMPARE(got.fontItalic(), want.fontItalic());
        const QTextBlockFormat wantBlock = source.paragraphFormatAt(sourceIndex);
        const QTextBlockFormat gotBlock = result->paragraphFormatAt(index);
        QCOMPARE(gotBlock.leftMargin(), wantBlock.leftMargin());
        QCOMPARE(gotBlock.rightMargin(), wantBlock.rightMargin());
        QCOMPARE(gotBlock.textIndent(), wantBlock.textIndent());
        // Alignment is compared only as centred or not.
        QCOMPARE(bool(gotBlock.alignment() & Qt::AlignHCenter),
                 bool(wantBlock.alignment() & Qt::AlignHCenter));
    }
}

void TestRTFReader::writerEscapesToASCII()
{
    QTextCharFormat named;
    // The family name holds a non-ASCII letter and the RTF delimiters brace and semicolon; the
    // last check expects é kept and the braces and semicolon gone.
    named.setFontFamilies({QStringLiteral("Caf\u00e9 Sans {x};")});
    QSMAttributedString source(QStringLiteral("\u00e9\u0001"), named);
    const QByteArray rtf = QSMRTFWriter::write(source);
    // Every byte written must be 7-bit; the RTF is printed when one is not.
    for (char byte : rtf)
        QVERIFY2(static_cast<unsigned char>(byte) < 0x80, rtf.constData());
    const auto result = QSMRTFReader::read(rtf);
    QVERIFY(result);
    // U+0001 from the attributed text survives the round trip, unlike raw control bytes in input,
    // which toleratesBadInput expects dropped.
    QCOMPARE(result->string(), QStringLiteral("\u00e9\u0001"));
    QCOMPARE(familyOf(result->characterFormatAt(0)), QStringLiteral("Caf\u00e9 Sans x"));
}

void TestRTFReader::matchesLibreOfficeText_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("letters") << QStringLiteral("lo-letters");
    QTest::newRow("plain") << QStringLiteral("lo-plain");
}

// The fixtures are documents saved as RTF by an office suite, next to the same suite's plain-text
// export of that RTF. List markers and line breaks are laid out differently by the export, so the
// texts are compared word by word.
void TestRTFReader::matchesLibreOfficeText()
{
    QFETCH(QString, name);
    // QSM_TEST_DATA_DIR is a string macro, so the fixture location is fixed when the test is
    // built.
    const QDir data(QStringLiteral(QSM_TEST_DATA_DIR));
    const auto result = QSMRTFReader::read(readFile(data.filePath(name + QStringLiteral(".rtf"))));
    QVERIFY(result);
    const QString reference = QString::fromUtf8(readFile(data.filePath(name + QStringLiteral(".txt"))));
    QVERIFY(!reference.isEmpty());
    QCOMPARE(words(result->string()), words(reference));
}

void TestRTFReader::readsCorpus_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");

    const QDir corpus(QStringLiteral(QSM_CORPUS_DIR "/rtf"));
    // Without the corpus directory no rows are added.
    if (!corpus.exists())
        return;
    // Texts checked by hand against the documents' sources.
    const QHash<QString, QString> verified = {
        {QStringLiteral("pandoc/unicode.rtf"),
         QStringLiteral("\u201chi\u201d\u2018hi\u2019\uf0b7\u03b1\u00e4\n")},
        {QStringLiteral("pandoc/accent.rtf"), QStringLiteral(" le caf\u00e9 o\u00f9 on ne fume pas ")},
        {QStringLiteral("rtfpipe/minimal.rtf"), QStringLiteral("foobar")},
        {QStringLiteral("rtfpipe/RtfParserTest_4.rtf"),
         QStringLiteral(
             "\u30d0\u30fc\u30b8\u30e7\u30f3\u30a2\u30c3\u30d7\u6ce8\u6587\u66f8\uff08\u9280\u884c\u632f"
             "\u8fbc\uff09\n")},
        {QStringLiteral("rtfpipe/rtf2xml__table_simple.rtf"),
         QStringLiteral("2 X 2 Table\nCell one\nCell two\nCell three\nCell four\n\n")},
        {QStringLiteral("rtfpipe/rtf2xml__headers_footers.rtf"),
         QStringLiteral("Body Text\n\nBody Text page 2\n\nBody Text page 3\n")},
    };
    // Every .rtf file below the corpus, at any depth, becomes a row named by its relative path;
    // files missing from verified get an empty expectation, which readsCorpus reads as text left
    // unchecked.
    QDirIterator files(corpus.path(), {QStringLiteral("*.rtf")}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        const QString relative = corpus.relativeFilePath(path);
        QTest::newRow(qPrintable(relative)) << path << verified.value(relative);
    }
}

// Every document of the corpus gives text or a clear error; some hold RTF that their own parsers
// reject, and those must still come back without a crash.
void TestRTFReader::readsCorpus()
{
    if (!QDir(QStringLiteral(QSM_CORPUS_DIR "/rtf")).exists())
        QSKIP("The corpus of real documents is not here");
    QFETCH(QString, path);
    QFETCH(QString, expected);
    const QByteArray bytes = readFile(path);
    QString error;
    const auto result = QSMRTFReader::read(bytes, &error);
    // A read must succeed exactly when isRTF accepts the bytes, so the header test and the parser
    // agree on what counts as RTF.
    QCOMPARE(bool(result), QSMRTFReader::isRTF(bytes));
    if (!result) {
        QVERIFY(!error.isEmpty());
        return;
    }
    // Every character of the text is printable or a terminator: no stray control bytes.
    for (QChar c : result->string())
        QVERIFY2(c.unicode() >= 0x20 || c == u'\n' || c == u'\t',
                 qPrintable(QString::number(c.unicode(), 16)));
    if (!expected.isEmpty())
        QCOMPARE(result->string(), expected);
}

QTEST_GUILESS_MAIN(TestRTFReader)
#include "tst_rtfreader.moc"
