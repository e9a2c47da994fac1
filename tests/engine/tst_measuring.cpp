/*
 * Tests, in a widget program, the paper geometry and the page-size preview controller. They check
 * that QSMLineMeasurer's line counts match plain QTextLayout layouts. They check that the parallel
 * count of QSMFigureCounting matches one count of the whole text. They also cover TallierModel's
 * figures and labels. All tests share the preferences store, reset once in initTestCase. Tests
 * that change the paper or the margins set them back to Letter with one-inch margins, because
 * later tests assume a 468-point text width.
 */
#include "PageSizeForMeasuringPreviewViewController.h"
#include "QSMAttributedStringExtension.h"
#include "QSMFigureCounting.h"
#include "QSMLineMeasurer.h"
#include "QSMPaper.h"
#include "QSMPrintSystem.h"
#include "QSMStringExtension.h"
#include "QSMTestSupport.h"
#include "QSMUserDefaultsController.h"
#include "QSMViewExtension.h"
#include "TallierModel.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGlyphRun>
#include <QImage>
#include <QRawFont>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSettings>
#include <QTest>
#include <QTextLayout>
#include <QWheelEvent>
#include <atomic>
#include <thread>

using Defaults = QSMUserDefaultsController;

// Lets QSMAttributedString be used as a QTest data column and fetched with QFETCH.
Q_DECLARE_METATYPE(QSMAttributedString)

// Paper geometry, the page surface, line measuring and the statistics model, in a widget program.
class MeasuringTest : public QObject
{
    Q_OBJECT

private:
    // Gives one paragraph of the given number of "manuscript" words joined by single spaces.
    static QString paragraph(int words)
    {
        QStringList list;
        for (int i = 0; i < words; ++i)
            list << u"manuscript"_qs;
        return list.join(u' ');
    }

    // Lines of the text at the given width, laid out by Qt alone on a page of 72 dots per inch,
    // for comparison.
    static int qtLines(const QString &text, const QFont &font, double width)
    {
        QImage page(1, 1, QImage::Format_RGB32);
        // 2835 dots per metre is 72 dots per inch (2835 × 0.0254 ≈ 72), so a point of the font is
        // one device unit and widths compare directly with page points.
        page.setDotsPerMeterX(2835);
        page.setDotsPerMeterY(2835);
        QTextLayout layout(text, font, &page);
        QTextOption option;
        // Allows a break inside a word longer than the line, as the measurer must, so such a word
        // still yields lines.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        int lines = 0;
        // Each valid line gets the full width until the layout has no text left; the count of
        // lines created is the result.
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            ++lines;
        }
        layout.endLayout();
        return lines;
    }

    // Lines of a text of one paragraph, with its formats, laid out by Qt alone in one layout.
    static qint64 wholeParagraphLines(const QSMAttributedString &string, double width)
    {
        // The whole text is taken as one paragraph, so the format at offset 0 applies throughout.
        const QTextBlockFormat block = string.paragraphFormatAt(0);
        QTextLayout layout(string.string(), QSMLineMeasurer::defaultFont(), QSMLineMeasurer::layoutDevice());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        option.setTextDirection(block.layoutDirection());
        option.setTabs(block.tabPositions());
        layout.setTextOption(option);
        layout.setFormats(string.characterFormats());
        // Each indent level is taken as 40 points, added to both margins.
        const double sides = block.leftMargin() + block.rightMargin() + block.indent() * 40.0;
        qint64 lines = 0;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // Only the first line also loses the text indent: at 468 with margins of 18 and 9 and
            // an indent of 36, the first line is 405 wide and the others 441.
            line.setLineWidth(width - sides - (lines == 0 ? block.textIndent() : 0.0));
            ++lines;
        }
        layout.endLayout();
        return lines;
    }

    // Copies of the units, one after the other in turn, up to the length.
    static QString repeatedTo(const QStringList &units, qsizetype length)
    {
        QString text;
        // Units are appended whole, so the result can exceed the length by up to one unit minus
        // one code unit.
        for (qsizetype i = 0; text.size() < length; ++i)
            text += units[i % units.size()];
        return text;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QSMTestSupport::resetPreferencesStore();
        // Runs after the reset, so the first test finds Letter as the current paper.
        Defaults::configureUserDefaultsOnApplicationLaunch();
    }

    void conversions()
    {
        const QSMPaper letter = *QSMExtension::paperObjectForPaperName(u"Letter"_qs);
        // A scale factor of 1 means 72 screen units per inch: 1.5 inches is 108, and 612 units is
        // 8.5 inches.
        QCOMPARE(letter.getScreenScaleFactor(), 1.0);
        QCOMPARE(letter.screenNumberToInch(72), 1.0);
        QCOMPARE(letter.inchToScreenNumber(1.5), 108.0);
        QCOMPARE(letter.paperSize(), QSizeF(612, 792));
        QWidget view;
        QCOMPARE(QSMExtension::inchToScreenNumber(&view, 1.0), 72.0);
        QCOMPARE(QSMExtension::screenNumberToInch(&view, 612), 8.5);
        // Paper names are matched case-sensitively.
        QVERIFY(!QSMExtension::paperObjectForPaperName(u"letter"_qs).has_value());
    }

    void trimmedDecimals_data()
    {
        QTest::addColumn<double>("number");
        QTest::addColumn<QString>("text");
        QTest::newRow("8.5") << 8.5 << u"8.5"_qs;
        // At least one decimal is always kept, and at most three: 1.3333 becomes 1.333, and 1.0004
        // becomes 1.0.
        QTest::newRow("11") << 11.0 << u"11.0"_qs;
        QTest::newRow("0.75") << 0.75 << u"0.75"_qs;
        QTest::newRow("1.3333") << 1.3333 << u"1.333"_qs;
        QTest::newRow("1234.5") << 1234.5 << u"1234.5"_qs;
        QTest::newRow("0") << 0.0 << u"0.0"_qs;
        QTest::newRow("1.0004") << 1.0004 << u"1.0"_qs;
        // 0.0625 is exact in binary and rounds half to even on the third decimal, giving 0.062.
        QTest::newRow("half to even") << 0.0625 << u"0.062"_qs;
    }

    void trimmedDecimals()
    {
        QFETCH(double, number);
        QFETCH(QString, text);
        QCOMPARE(TrimTrailingNumbersOffDecimal::trimTrailingNumbersOffFloatingPointNumber(number), text);
    }

    void currentPaperFallbacks()
    {
        QCOMPARE(QSMExtension::currentPaperObject()->paperName(), u"Letter"_qs);

        // With the key gone, the lookup warns and falls back to Letter; ignoreMessage must precede
        // the call that warns.
        Defaults::sharedUserDefaults().remove(u"PaperNameForPageToLineMeasureUserDefaultsKey"_qs);
        QTest::ignoreMessage(QtWarningMsg, "Error retrieving current paper name. Defaulting to Letter.");
        QCOMPARE(QSMExtension::currentPaperObject()->paperName(), u"Letter"_qs);

        // An unknown name also falls back to Letter, and the stored preference is rewritten to
        // Letter as well.
        Defaults::setCurrentPaperNamePreference(u"Folio of Nowhere"_qs);
        QTest::ignoreMessage(QtWarningMsg, "Error instantiating paper object...attempt to restore default.");
        QCOMPARE(QSMExtension::currentPaperObject()->paperName(), u"Letter"_qs);
        QCOMPARE(Defaults::paperNameForLineMeasuring().value_or(QString()), u"Letter"_qs);
    }

    // Every piece of a long text is measured with one answer of the printing system, also when
    // the stored paper is not offered and the print settings' paper takes its place.
    void papersAreLookedUpOncePerCount_data()
    {
        QTest::addColumn<QString>("storedPaper");
        QTest::addColumn<int>("paragraphs");
        QTest::newRow("offered, one piece") << u"Letter"_qs << 3;
        QTest::newRow("offered, many pieces") << u"Letter"_qs << 4000;
        QTest::newRow("not offered, many pieces") << u"Folio of Nowhere"_qs << 4000;
    }

    void papersAreLookedUpOncePerCount()
    {
        QFETCH(QString, storedPaper);
        QFETCH(int, paragraphs);
        std::atomic_int lookups{0};
        // The source counts its calls atomically, because pieces of a long text may be measured on
        // other threads.
        QSMPrintSystem::setPrinterPapersSource([&lookups] {
            ++lookups;
            return QSMPrinterPapers{QSMPrintSystem::builtInPapers(), QSMPrintSystem::builtInPapers().first()};
        });
        // Puts the default source back even when a check below fails and returns early.
        const auto restore = qScopeGuard([] { QSMPrintSystem::setPrinterPapersSource({}); });
        Defaults::setCurrentPaperNamePreference(storedPaper);
        QStringList text;
        for (int i = 0; i < paragraphs; ++i)
            text << paragraph(40);
        // The stored name is not among the papers the source offers, so the count warns once while
        // falling back.
        if (storedPaper != u"Letter"_qs)
            QTest::ignoreMessage(QtWarningMsg,
                                 "Error instantiating paper object...attempt to restore default.");

        const QSMTallierStats stats =
            QSMFigureCounting::statsOfAttributedString(QSMAttributedString(text.join(u'\n')));

        // One lookup for the whole count, whether there are 3 paragraphs or 4000.
        QCOMPARE(lookups.load(), 1);
        // Every 40-word paragraph takes at least one line.
        QVERIFY(stats.numberOfLines >= quint64(paragraphs));
        Defaults::setCurrentPaperNamePreference(u"Letter"_qs);
    }

    void surfaceGeometry()
    {
        PageSizeForMeasuringPreviewViewController controller;
        QSMScrollView *view = controller.view();
        QVERIFY(view->disableScrolling());
        // The preview text is 1784 code units long and starts with a line break.
        QCOMPARE(controller.previewTextView()->attributedString().length(), 1784);
        QVERIFY(controller.previewTextView()->attributedString().string().startsWith(
            u"\nLorem ipsum dolor sit amet, consectetur adipiscing elit"_qs));

        // A 612-wide page with 72-point margins puts the text frame at x 72 with a width of 612 −
        // 144 = 468.
        controller.setPreviewContentFrameSize(QSizeF(612, 792), 72, 72);
        QCOMPARE(controller.textFrame().x(), 72.0);
        QCOMPARE(controller.textFrame().width(), 468.0);
        QCOMPARE(controller.previewTextView()->geometry().x(), 72);
        QCOMPARE(controller.formattedPageSizeInInches(), u"8.5 x 11.0 inches"_qs);

        // The magnified page leaves this much room beside it in the scroll view.
        view->resize(300, 400);
        // In a 300×400 view the page is shrunk, and the room beside it is the view width minus the
        // magnified page width.
        controller.setPreviewContentFrameSize(QSizeF(612, 792), 72, 72);
        QVERIFY(view->magnification() < 1.0);
        QCOMPARE(controller.embeddedTextViewOffsetMagnifiedWidth(), 300 - view->magnification() * 612);

        // Margins of 400 and 300 would leave a negative width (612 − 700), so the frame keeps its
        // previous 72 and 468.
        controller.setPreviewContentFrameSize(QSizeF(612, 792), 400, 300);
        QCOMPARE(controller.textFrame().x(), 72.0);
        QCOMPARE(controller.textFrame().width(), 468.0);

        // Wheel events do not scroll the page.
        view->resize(200, 200);
        view->setMagnification(1.0);
        view->show();
        const int before = view->verticalScrollBar()->value();
        // A vertical delta of −240 is two downward notches of 120.
        QWheelEvent wheel(QPointF(50, 50), view->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -240),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view->viewport(), &wheel);
        QCOMPARE(view->verticalScrollBar()->value(), before);
    }

    void lineMeasuring_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("lines");
        QTest::newRow("empty") << QString() << qint64(0);
        QTest::newRow("one line") << u"A short line."_qs << qint64(1);
        QTest::newRow("with terminator") << u"A short line.\n"_qs << qint64(1);
        QTest::newRow("two terminators") << u"\n\n"_qs << qint64(2);
        // A CR LF pair ends one line, not two.
        QTest::newRow("CR LF pairs") << u"a\r\nb\r\n"_qs << qint64(2);
        QTest::newRow("line separator") << u"a\u2028b"_qs << qint64(2);
        QTest::newRow("next line") << u"a\u0085b"_qs << qint64(2);
        // The empty line after a final line terminator does not count, whatever the terminator.
        QTest::newRow("final line separator") << u"a\u2028"_qs << qint64(1);
        QTest::newRow("final next line") << u"a\u0085"_qs << qint64(1);
        QTest::newRow("line separator alone") << u"\u2028"_qs << qint64(1);
        // Only the single empty line after the last separator is dropped, so two final separators
        // still give 2 lines.
        QTest::newRow("two final line separators") << u"a\u2028\u2028"_qs << qint64(2);
        // The separator ends "a", an empty line follows before the LF, then "b": 3 lines.
        QTest::newRow("line separator before a paragraph") << u"a\u2028\nb"_qs << qint64(3);
    }

    // Writers' scripts are measured with real glyphs of an installed font, never with the boxes that
    // stand in for missing glyphs: those change width with whatever font the machine has.
    void scriptsAreSetInFontsThatHaveTheirGlyphs_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("writingSystem");
        QTest::addColumn<QString>("package");
        QTest::newRow("Chinese") << u"我们今天在图书馆里写小说。"_qs << int(QFontDatabase::SimplifiedChinese)
                                 << u"fonts-wqy-microhei"_qs;
        QTest::newRow("Japanese") << u"私は学生です。カタカナも。"_qs << int(QFontDatabase::Japanese)
                                  << u"fonts-wqy-microhei"_qs;
        QTest::newRow("Thai") << u"สวัสดีครับ ผมชื่อสมชาย"_qs << int(QFontDatabase::Thai)
                              << u"fonts-tlwg-loma-ttf"_qs;
        QTest::newRow("Arabic") << u"مرحبا بالعالم"_qs << int(QFontDatabase::Arabic)
                                << u"fonts-dejavu-core"_qs;
        QTest::newRow("Hebrew") << u"שלום עולם"_qs << int(QFontDatabase::Hebrew) << u"fonts-dejavu-core"_qs;
        QTest::newRow("Devanagari") << u"नमस्ते दुनिया"_qs << int(QFontDatabase::Devanagari)
                                    << u"fonts-lohit-deva"_qs;
    }

    void scriptsAreSetInFontsThatHaveTheirGlyphs()
    {
        QFETCH(QString, text);
        QFETCH(int, writingSystem);
        QFETCH(QString, package);
        // Skips when no installed family supports the writing system, since missing glyphs would
        // make widths meaningless.
        if (QFontDatabase::families(QFontDatabase::WritingSystem(writingSystem)).isEmpty())
            QSKIP(qPrintable(u"No font for this script is installed; scripts/install-deps.sh installs "_qs +
                             package));
        QTextLayout layout(text, QSMLineMeasurer::defaultFont(), QSMLineMeasurer::layoutDevice());
        layout.beginLayout();
        // One very wide line, so the whole text is shaped in a single line.
        layout.createLine().setLineWidth(10000);
        layout.endLayout();
        const QList<QGlyphRun> runs = layout.glyphRuns();
        QVERIFY(!runs.isEmpty());
        for (const QGlyphRun &run : runs) {
            const QList<quint32> glyphs = run.glyphIndexes();
            // Glyph index 0 is the missing-glyph glyph of a TrueType or OpenType font; the failure
            // message names the family that lacked the glyph.
            QVERIFY2(!glyphs.contains(0u), qPrintable(run.rawFont().familyName()));
        }
    }

    // Ideographs are one em wide: at 12 points, 39 of them fill a line 468 points wide.
    void chineseLinesHoldWholeIdeographs()
    {
        if (QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty())
            QSKIP("No font for Chinese is installed; scripts/install-deps.sh installs fonts-wqy-microhei");
        const QString ideographs = u"我们今天在图书馆里写小说"_qs;
        QString text;
        // 468 / 12 = 39 ideographs per line, so 390 ideographs fill exactly 10 lines.
        while (text.size() < 390)
            text += ideographs;
        text.truncate(390);
        QCOMPARE(QSMLineMeasurer::countLines(QSMAttributedString(text), 468.0), qint64(10));
        // The 391st ideograph starts an 11th line.
        text += u"写"_qs;
        QCOMPARE(QSMLineMeasurer::countLines(QSMAttributedString(text), 468.0), qint64(11));
    }

    // A long paragraph has the lines of one layout of the whole paragraph, whatever it holds where
    // it is cut for measuring.
    void longParagraphs_data()
    {
        QTest::addColumn<QSMAttributedString>("string");
        QTest::addColumn<double>("width");

        QStringList words;
        // Word lengths cycle through 1 to 13 letters, because i * 7 % 13 visits every residue, and
        // every 11th word, starting with the first, is followed by a comma.
        for (int i = 0; i < 97; ++i)
            words << u"w"_qs.repeated(1 + i * 7 % 13) + (i % 11 ? u" "_qs : u", "_qs);
        const QString prose = repeatedTo(words, 30000);
        const QString chinese = repeatedTo({u"我们今天在图书馆里写小说，"_qs, u"「她说」。"_qs}, 20000);
        const QString thai = repeatedTo({u"สวัสดีครับผมชื่อสมชายวันนี้อากาศดีมาก"_qs, u"ภาษาไทย "_qs}, 20000);
        const QString mixed =
            repeatedTo({u"Draft "_qs, u"我们写小说。"_qs, u"مرحبا بالعالم "_qs, u"שלום עולם "_qs,
                        u"ภาษาไทย"_qs, u"नमस्ते दुनिया "_qs, u"👩‍👩‍👧🇫🇷 "_qs},
                       20000);
        // No spaces, so there is no word break and the measurer must break anywhere.
        const QString dna = repeatedTo({u"ACGTTGCAAGCTTCGA"_qs}, 24000);
        // Runs of spaces longer than a line and than the stretch searched for a break, and a space
        // that carries a combining mark. (Qt shapes text in items of at most 4096 code units and
        // breaks a line inside a run of spaces that crosses an item's end; no run crosses one here.)
        const QString spaces = repeatedTo(
            {u"word x \u0301y "_qs.repeated(20) + u"w"_qs.repeated(12) + QString(300, u' ')}, 30000);
        // No break opportunity, but characters of several code units and clusters of several
        // characters (none cut by Qt's items: the cycle divides 4096).
        const QString clusters = repeatedTo(
            {u"e\u0301\u0327"_qs, u"𝔸𝔹"_qs, u"👩‍👩‍👧"_qs, u"🇫🇷"_qs, u"ABCDEFGHIJKLM"_qs}, 20000);
        // Every 2990 characters of prose end with U+2028, and the trailing "end" keeps the text
        // from ending on a separator.
        const QString separators = repeatedTo({prose.left(2990) + QChar::LineSeparator}, 20000) + u"end"_qs;

        QTextBlockFormat tabStops;
        // A left tab at 50 and a right tab at 200, applied to the only paragraph.
        tabStops.setTabPositions(
            {QTextOption::Tab(50, QTextOption::LeftTab), QTextOption::Tab(200, QTextOption::RightTab)});
        QSMAttributedString tabs(
            repeatedTo({u"name\tvalue\t"_qs, u"a longer name\t12.5\t"_qs, u"x\t\t\t"_qs}, 20000));
        tabs.setParagraphFormat(0, tabStops);

        // Fonts that change across the places where the paragraph is cut, margins and a first-line
        // indent.
        QSMAttributedString formatted;
        QTextBlockFormat indents;
        indents.setTextIndent(36);
        indents.setLeftMargin(18);
        indents.setRightMargin(9);
        formatted.setParagraphFormat(0, indents);
        for (int i = 0; formatted.length() < 30000; ++i) {
            QTextCharFormat format;
            // Point sizes cycle through 8, 11.5, 15, 18.5 and 22, and every third run is bold.
            format.setFontPointSize(8 + i % 5 * 3.5);
            format.setFontWeight(i % 3 ? QFont::Normal : QFont::Bold);
            // Each run repeats its sentence 1 to 40 times, so runs of very different lengths meet
            // where the paragraph is cut.
            formatted.append(u"run %1 of text "_qs.arg(i).repeated(1 + i % 40), format);
        }

        QSMAttributedString rightToLeft(
            repeatedTo({u"مرحبا بالعالم "_qs, u"שלום עולם 123 "_qs, u"(draft) "_qs}, 20000));
        QTextBlockFormat rtl;
        rtl.setLayoutDirection(Qt::RightToLeft);
        rightToLeft.setParagraphFormat(0, rtl);
        // The direction of the first letter, for the whole paragraph.
        QSMAttributedString firstLetterDirection(u"שלום "_qs + prose);
        QTextBlockFormat automatic;
        automatic.setLayoutDirection(Qt::LayoutDirectionAuto);
        firstLetterDirection.setParagraphFormat(0, automatic);

        const QList<std::pair<const char *, QSMAttributedString>> cases = {
            {"Latin prose", QSMAttributedString(prose)},
            {"Chinese", QSMAttributedString(chinese)},
            {"Thai", QSMAttributedString(thai)},
            {"mixed scripts", QSMAttributedString(mixed)},
            {"one unbreakable run", QSMAttributedString(dna)},
            {"an unbreakable run inside prose",
             QSMAttributedString(prose.left(9000) + dna + prose.left(9000))},
            {"runs of spaces", QSMAttributedString(spaces)},
            {"clusters without a break", QSMAttributedString(clusters)},
            {"line separators", QSMAttributedString(separators)},
            {"tabs", tabs},
            {"fonts, margins and indent", formatted},
            {"right to left", rightToLeft},
            {"direction of the first letter", firstLetterDirection},
        };
        for (const auto &[name, string] : cases) {
            // Every case is checked at the text width of Letter with one-inch margins and at a
            // narrow 97.5.
            for (const double width : {468.0, 97.5})
                QTest::addRow("%s at %g", name, width) << string << width;
        }
        // Lines longer than the pieces the paragraph is cut into.
        QTest::addRow("Latin prose on a very wide page") << QSMAttributedString(prose) << 60000.0;
        QTest::addRow("one unbreakable run on a very wide page") << QSMAttributedString(dna) << 60000.0;
    }

    void longParagraphs()
    {
        QFETCH(QSMAttributedString, string);
        QFETCH(double, width);
        // The measurer's count, whatever pieces it uses, must equal one Qt layout of the whole
        // paragraph.
        QCOMPARE(QSMLineMeasurer::countLines(string, width), wholeParagraphLines(string, width));
    }

    // A paragraph of several segments is laid out on every core with the lines of one layout of
    // the whole paragraph, also where the lines laid out from a segment's start never meet the
    // lines of the text before it.
    void paragraphsOfSeveralSegments_data()
    {
        QTest::addColumn<QSMAttributedString>("string");
        QTest::addColumn<double>("width");

        QStringList words;
        for (int i = 0; i < 97; ++i)
            words << u"w"_qs.repeated(1 + i * 7 % 13) + (i % 11 ? u" "_qs : u", "_qs);
        // 200000 code units, long enough for the paragraph to be split into several segments.
        const QString prose = repeatedTo(words, 200000);
        const QString dna = repeatedTo({u"ACGTTGCAAGCTTCGA"_qs}, 24000);
        // Each unit ends in U+2028 and is appended whole, so this text ends on a separator; the
        // "line separators" case appends "end" to it.
        const QString separators = repeatedTo({prose.left(2990) + QChar::LineSeparator}, 150000);
        // Words of one width in a fixed-pitch font: lines from two starts a word apart never meet.
        const QString even = repeatedTo({u"abcd "_qs}, 200000);
        QSMAttributedString fixedPitch;
        QTextCharFormat courier;
        // A fixed-pitch family makes every "abcd " the same width, so lines started a word apart
        // keep the same offset and never line up.
        courier.setFontFamilies({u"DejaVu Sans Mono"_qs});
        fixedPitch.append(even, courier);

        QSMAttributedString formatted;
        QTextBlockFormat indents;
        indents.setTextIndent(36);
        indents.setLeftMargin(18);
        formatted.setParagraphFormat(0, indents);
        // Unlike the shorter case, no bold and no right margin; only sizes, the left margin and
        // the first-line indent change.
        for (int i = 0; formatted.length() < 150000; ++i) {
            QTextCharFormat format;
            format.setFontPointSize(8 + i % 5 * 3.5);
            formatted.append(u"run %1 of text "_qs.arg(i).repeated(1 + i % 40), format);
        }
        QSMAttributedString rightToLeft(repeatedTo({u"مرحبا بالعالم "_qs, u"שלום עולם 123 "_qs}, 150000));
        QTextBlockFormat rtl;
        rtl.setLayoutDirection(Qt::RightToLeft);
        rightToLeft.setParagraphFormat(0, rtl);

        const QList<std::tuple<const char *, QSMAttributedString, double>> cases = {
            {"Latin prose", QSMAttributedString(prose), 468.0},
            {"Latin prose, narrow", QSMAttributedString(prose), 97.5},
            {"Latin prose on a very wide page", QSMAttributedString(prose), 60000.0},
            {"Chinese",
             QSMAttributedString(repeatedTo({u"我们今天在图书馆里写小说，"_qs, u"「她说」。"_qs}, 150000)),
             468.0},
            {"an unbreakable run across a segment's start",
             QSMAttributedString(prose.left(50000) + dna + prose.left(90000)), 468.0},
            {"line separators", QSMAttributedString(separators + u"end"_qs), 468.0},
            {"a line separator at the end", QSMAttributedString(separators), 468.0},
            {"words of one width", fixedPitch, 468.0},
            {"fonts, margins and indent", formatted, 468.0},
            {"right to left", rightToLeft, 468.0},
        };
        for (const auto &[name, string, width] : cases)
            QTest::addRow("%s", name) << string << width;
    }

    void paragraphsOfSeveralSegments()
    {
        QFETCH(QSMAttributedString, string);
        QFETCH(double, width);
        // The empty line after a final line separator does not count.
        const bool endsInSeparator = string.string().endsWith(QChar::LineSeparator);
        QCOMPARE(QSMLineMeasurer::countLines(string, width),
                 wholeParagraphLines(string, width) - endsInSeparator);
    }

    void lineMeasuring()
    {
        QFETCH(QString, text);
        QFETCH(qint64, lines);
        // Counts with the current paper and margins, which initTestCase leaves at Letter with
        // one-inch margins.
        QCOMPARE(QSMExtension::numberOfLines(QSMAttributedString(text)), lines);
    }

    // Letter with one-inch margins lays text out 468 points wide, with the text's own fonts.
    void wrapsAtTheTextWidthWithTheStringsFonts()
    {
        // The measuring font is 12 points on the 72-dpi device.
        QCOMPARE(QFontInfo(QSMLineMeasurer::defaultFont()).pointSizeF(), 12.0);
        const QString text = paragraph(200);
        const qint64 atTwelve = QSMExtension::numberOfLines(QSMAttributedString(text));
        // 200 words at 12 points take the same lines as a plain Qt layout at 468, and more than 10
        // of them.
        QCOMPARE(atTwelve, qint64(qtLines(text, QSMLineMeasurer::defaultFont(), 468)));
        QVERIFY(atTwelve > 10);

        QTextCharFormat large;
        large.setFontPointSize(24);
        const qint64 atTwentyFour = QSMExtension::numberOfLines(QSMAttributedString(text, large));
        // Doubling the size must give more than 1.5 times the lines, computed with integer
        // division.
        QVERIFY2(atTwentyFour > atTwelve * 3 / 2, qPrintable(QString::number(atTwentyFour)));

        // Indents narrow the lines of their paragraph only.
        QSMAttributedString indented(text + u"\n"_qs + text);
        QTextBlockFormat block;
        block.setLeftMargin(144);
        // The margin starts at text.size() + 1, just after the "\n", so only the second paragraph
        // is narrowed to 468 − 144 = 324.
        indented.setParagraphFormat(text.size() + 1, block);
        // The first paragraph keeps its lines and the narrower second one needs more, so the total
        // exceeds twice the single-paragraph count.
        QVERIFY(QSMExtension::numberOfLines(indented) > 2 * atTwelve);

        // Wider margins give more lines.
        Defaults::setLeftMarginForPaperSizeLineMeasuring(2.0);
        // Two-inch margins are 144 points each, leaving 612 − 288 = 324.
        Defaults::setRightMarginForPaperSizeLineMeasuring(2.0);
        QCOMPARE(QSMExtension::numberOfLines(QSMAttributedString(text)),
                 qint64(qtLines(text, QSMLineMeasurer::defaultFont(), 612 - 288)));

        // Margins that leave no width keep the previous geometry.
        Defaults::setLeftMarginForPaperSizeLineMeasuring(5.0);
        // 5 + 4 inches is 648 points, wider than the 612-point page, so the 324 width is kept.
        Defaults::setRightMarginForPaperSizeLineMeasuring(4.0);
        QCOMPARE(QSMExtension::numberOfLines(QSMAttributedString(text)),
                 qint64(qtLines(text, QSMLineMeasurer::defaultFont(), 612 - 288)));
        // Restores the one-inch margins the following tests expect.
        Defaults::setLeftMarginForPaperSizeLineMeasuring(1.0);
        Defaults::setRightMarginForPaperSizeLineMeasuring(1.0);
    }

    // Margins that leave no width keep the previous width for the whole program: threads that never
    // measured before, and the pieces of a long text measured on the pool's threads, use it too.
    void keptWidthIsTheProgramsOwn()
    {
        // Restores one-inch margins even if a check below fails.
        const auto restoreMargins = qScopeGuard([] {
            Defaults::setLeftMarginForPaperSizeLineMeasuring(1.0);
            Defaults::setRightMarginForPaperSizeLineMeasuring(1.0);
        });
        const QString text = paragraph(200);
        Defaults::setLeftMarginForPaperSizeLineMeasuring(2.0);
        Defaults::setRightMarginForPaperSizeLineMeasuring(2.0);
        const qint64 expected = qtLines(text, QSMLineMeasurer::defaultFont(), 612 - 288);
        QCOMPARE(QSMExtension::numberOfLines(QSMAttributedString(text)), expected);

        Defaults::setLeftMarginForPaperSizeLineMeasuring(5.0);
        Defaults::setRightMarginForPaperSizeLineMeasuring(4.0);
        // Eight threads measure at the same time; the jthreads join when the block closes, before
        // the results are read.
        std::vector<qint64> onThreads(8);
        {
            std::vector<std::jthread> threads;
            for (qint64 &lines : onThreads)
                threads.emplace_back(
                    [&lines, &text] { lines = QSMExtension::numberOfLines(QSMAttributedString(text)); });
        }
        for (const qint64 lines : onThreads)
            QCOMPARE(lines, expected);
        // 400 copies joined by LF make 400 paragraphs, each taking the expected lines at the kept
        // 324 width.
        const QString book = QStringList(400, text).join(u'\n');
        QCOMPARE(QSMFigureCounting::statsOfAttributedString(QSMAttributedString(book)).numberOfLines,
                 quint64(400 * expected));
    }

    // A long text is counted in pieces on every core with the figures of one count of the whole
    // text on one thread, whatever paragraphs meet where it is cut.
    void piecesAddUpToTheWholeText()
    {
        const QStringList paragraphs = {
            u"In the beginning was the draft. It had two sentences!\n"_qs,
            u"\n"_qs,
            u"\tAn indented paragraph, with a line\u2028separator inside it.\r\n"_qs,
            u"A paragraph that ends without a full stop\r"_qs,
            u"我们今天在图书馆里写小说。她说：「好。」\u2029"_qs,
            u"   \n"_qs,
            u"Mr. Smith went to Washington. Did he? Yes.\r\n"_qs,
            u"\tOne more indented one.\n"_qs,
        };
        QString text;
        // Each listed paragraph is repeated 1 to 3 times in turn until the text passes 600000 code
        // units, mixing every paragraph terminator.
        for (int i = 0; text.size() < 600000; ++i)
            text += paragraphs[i % paragraphs.size()].repeated(1 + i % 3);
        QTextCharFormat large;
        large.setFontPointSize(20);
        QSMAttributedString string(text);
        // The larger-font tail makes the last lines depend on character formats too.
        string.append(u"The end of the text, in a larger font."_qs, large);

        // The reference is one count on one thread, with the options taken from the current
        // preferences.
        const QSMTextCounts counts = QSMTextCounter(QSMCountingOptions::current()).countAll(string.string());
        // The field order is words, characters, characters with whitespace (the full length),
        // sentences, lines, hard line breaks, paragraphs and indented paragraphs.
        const QSMTallierStats whole{
            quint64(counts.words),
            quint64(counts.charactersNotIncludingWhiteSpace),
            quint64(string.length()),
            quint64(counts.sentences),
            quint64(QSMLineMeasurer::countLines(string, QSMExtension::lineMeasuringTextWidth())),
            quint64(counts.hardLineBreaks),
            quint64(counts.paragraphs),
            quint64(counts.indentedParagraphs)};
        // Makes sure the text has sentences and indented paragraphs, so the equality below
        // compares real figures.
        QVERIFY(whole.numberOfSentences > 0 && whole.numberOfIndentedParagraphs > 0);
        QCOMPARE(QSMFigureCounting::statsOfAttributedString(string), whole);
    }

    // A model counting an edited text again only lays out what changed, with the same result.
    void recountAfterAnEdit()
    {
        QString text = paragraph(120) + u"\n\n"_qs + paragraph(80) + u"\n"_qs + paragraph(30);
        TallierModel model;
        model.setAttributedStringToCount(QSMAttributedString(text));
        // The edits insert words into the first paragraph, add an empty paragraph at the start,
        // and put a line separator near the end of the last paragraph.
        for (const auto &edit : {std::pair{5, u" manuscript manuscript manuscript"_qs},
                                 std::pair{0, u"\n"_qs}, std::pair{int(text.size()) - 3, u"\u2028x"_qs}}) {
            text.insert(edit.first, edit.second);
            model.setAttributedStringToCount(QSMAttributedString(text));
            // A new model counts from scratch, so its figures are the reference for the reused
            // one.
            TallierModel fresh;
            fresh.setAttributedStringToCount(QSMAttributedString(text));
            QCOMPARE(model.statsRepresentation(), fresh.statsRepresentation());
        }
        // The same paragraph in another font is laid out again.
        QTextCharFormat large;
        large.setFontPointSize(30);
        // The text is the same but its font is larger, so earlier layouts cannot be reused; the
        // line count must match a fresh count.
        model.setAttributedStringToCount(QSMAttributedString(text, large));
        TallierModel fresh;
        fresh.setAttributedStringToCount(QSMAttributedString(text, large));
        QCOMPARE(model.numberOfLines, fresh.numberOfLines);
    }

    void newModel()
    {
        const TallierModel model;
        // Before any count, the figures are zero, the style is 0 and the labels are null strings.
        QCOMPARE(model.statsRepresentation(), QSMTallierStats());
        QCOMPARE(model.formattedStringStyle(), 0);
        QVERIFY(model.wordCountFormattedString.isNull());
    }

    void countsAnAttributedString()
    {
        TallierModel model;
        // Counting no string gives zero figures but sets the labels, in the long style that style
        // 0 uses.
        model.setAttributedStringToCount(std::nullopt);
        QCOMPARE(model.statsRepresentation(), QSMTallierStats());
        QCOMPARE(model.wordCountFormattedString, u"\u2022Word Count: 0"_qs);
        QCOMPARE(model.characterCountFormattedString, u"\u2022Character Count: 0"_qs);
        QCOMPARE(model.numberOfIndentedParagraphsFormattedString, u"\u2022Indented Paragraph Count: 0"_qs);

        model.setFormattedStringStyle(TallierModel::ShortStyle);
        model.setAttributedStringToCount(QSMAttributedString(u"Hello world."_qs));
        QCOMPARE(model.wordCountFormattedString, u"\u2022Words: 2"_qs);
        // "Hello world." has 11 characters without the space and 12 with it.
        QCOMPARE(model.characterCountFormattedString, u"\u2022Characters: 11"_qs);
        QCOMPARE(model.characterCountFormattedStringIncludingWhiteSpace, u"\u2022Chars (+Whitespace): 12"_qs);
        QCOMPARE(model.numberOfSentencesCountFormattedString, u"\u2022Sentences: 1"_qs);
        QCOMPARE(model.numberOfLinesFormattedString, u"\u2022Lines: 1"_qs);
        // A single unterminated line still counts as one hard line.
        QCOMPARE(model.numberOfHardLineBreaksFormattedString, u"\u2022Lines (Hard Break): 1"_qs);
        QCOMPARE(model.numberOfParagraphsFormattedString, u"\u2022Paragraphs: 1"_qs);
        QCOMPARE(model.numberOfIndentedParagraphsFormattedString, u"\u2022Indented Paragraphs: 0"_qs);

        // An unknown style changes the figures but keeps the labels.
        model.setFormattedStringStyle(2);
        model.setAttributedStringToCount(QSMAttributedString(u"One two three."_qs));
        QCOMPARE(model.numberOfWords, 3u);
        QCOMPARE(model.wordCountFormattedString, u"\u2022Words: 2"_qs);
    }

    void prepopulatedAndDocxFigures()
    {
        TallierModel model;
        // The braced values fill the fields in the order words, characters, with whitespace,
        // sentences, lines, hard line breaks, paragraphs, indented, as the labels below show.
        const QSMTallierStats stats{1, 2, 3, 4, 5, 6, 7, 8};
        model.updateModelWithPrepopulatedStats(stats);
        QCOMPARE(model.numberOfWords, 1u);
        QCOMPARE(model.numberOfCharactersIncludingWhitespace, 3u);
        QCOMPARE(model.numberOfIndentedParagraphs, 8u);
        QCOMPARE(model.statsRepresentation(), stats);
        QCOMPARE(model.numberOfLinesFormattedString, u"\u2022Line Count: 5"_qs);

        // An empty value leaves the figures as they were.
        model.setDocXMetaDataToFormat(std::nullopt);
        QCOMPARE(model.statsRepresentation(), stats);

        QSMDocxFigures docx;
        docx.numberOfPages = 99;
        docx.stats.numberOfWords = 10;
        docx.stats.numberOfCharacters = 20;
        docx.stats.numberOfCharactersIncludingWhitespace = 30;
        docx.stats.numberOfLines = 40;
        docx.stats.numberOfSentences = 50;
        docx.stats.numberOfParagraphs = 60;
        docx.stats.numberOfHardLineBreaks = 70;
        docx.stats.numberOfIndentedParagraphs = 80;
        model.setDocXMetaDataToFormat(docx);
        // The named fields land in the stats order, so sentences (50) come before lines (40);
        // numberOfPages is not among the stats.
        QCOMPARE(model.statsRepresentation(), (QSMTallierStats{10, 20, 30, 50, 40, 70, 60, 80}));
        QCOMPARE(model.numberOfHardLineBreaksFormattedString, u"\u2022Hard Line Break Count: 70"_qs);
    }

    void labelsOfBothStyles()
    {
        const QSMTallierStats stats{1, 2, 3, 4, 5, 6, 7, 8};
        TallierModel model;
        model.updateModelWithPrepopulatedStats(stats);
        QCOMPARE(model.formattedStrings(),
                 QStringList({u"\u2022Word Count: 1"_qs, u"\u2022Character Count: 2"_qs,
                              u"\u2022Including Whitespace Count: 3"_qs, u"\u2022Sentence Count: 4"_qs,
                              u"\u2022Line Count: 5"_qs, u"\u2022Hard Line Break Count: 6"_qs,
                              u"\u2022Paragraph Count: 7"_qs, u"\u2022Indented Paragraph Count: 8"_qs}));
        model.setFormattedStringStyle(TallierModel::ShortStyle);
        // Rebuilds the labels from the stored figures in the short style.
        model.doUpdateDisplayStrings();
        QCOMPARE(
            model.formattedStrings(),
            QStringList({u"\u2022Words: 1"_qs, u"\u2022Characters: 2"_qs, u"\u2022Chars (+Whitespace): 3"_qs,
                         u"\u2022Sentences: 4"_qs, u"\u2022Lines: 5"_qs, u"\u2022Lines (Hard Break): 6"_qs,
                         u"\u2022Paragraphs: 7"_qs, u"\u2022Indented Paragraphs: 8"_qs}));
    }
};

// A QApplication is needed, because the preview controller and the scroll view are widgets.
QTEST_MAIN(MeasuringTest)
#include "tst_measuring.moc"
