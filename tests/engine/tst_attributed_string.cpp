/*
 * Checks QSMAttributedString, the rich-text value. It covers appending text with or without a
 * character format, setting a paragraph format from an offset, and appending one value to another.
 * It also covers the round trip through a QTextDocument and back. The two helpers build the
 * formats the tests compare against. Each test builds a value step by step, then reads runs and
 * formats back at chosen offsets. The data-driven round trip shows which characters survive
 * unchanged and which line terminators come back as LF.
 */
#include "QSMAttributedString.h"

#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

// The rich-text value: runs, paragraph formats, and the way to Qt's text document and back.
class AttributedStringTest : public QObject
{
    Q_OBJECT

private:
    static QTextCharFormat bold()
    {
        QTextCharFormat format;
        format.setFontWeight(QFont::Bold);
        return format;
    }

    static QTextBlockFormat indented(double points)
    {
        QTextBlockFormat format;
        format.setLeftMargin(points);
        return format;
    }

private Q_SLOTS:
    void runsAndParagraphFormats()
    {
        QSMAttributedString string;
        string.append(u"Plain "_qs);
        string.append(u"bold"_qs, bold());
        string.append(u" still bold"_qs, bold());
        string.append(u"\n"_qs);
        // string.length() is 22 here ("Plain " 6 + "bold" 4 + " still bold" 11 + "\n" 1), so the
        // indented format starts with "Second" and offset 0 keeps the default block format.
        string.setParagraphFormat(string.length(), indented(36));
        string.append(u"Second"_qs);
        // The two bold appends carry equal formats and merge into one run: start 6, just after
        // "Plain ", and length 4 + 11 = 15.
        QCOMPARE(string.characterFormats().size(), 1);
        QCOMPARE(string.characterFormats()[0].start, 6);
        QCOMPARE(string.characterFormats()[0].length, 15);
        QCOMPARE(string.characterFormatAt(5), QTextCharFormat());
        QCOMPARE(string.characterFormatAt(6), bold());
        QCOMPARE(string.paragraphFormatAt(0), QTextBlockFormat());
        QCOMPARE(string.paragraphFormatAt(22).leftMargin(), 36.0);

        // The 6 characters of "Lead: " shift everything appended after them: the bold run moves
        // from 6 to 12 and the indented paragraph from 22 to 28.
        QSMAttributedString joined(u"Lead: "_qs);
        joined.append(string);
        QCOMPARE(joined.string(), u"Lead: Plain bold still bold\nSecond"_qs);
        QCOMPARE(joined.characterFormatAt(12), bold());
        QCOMPARE(joined.paragraphFormatAt(28).leftMargin(), 36.0);
    }

    void throughATextDocument_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("readBack");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("final terminator") << u"a\n"_qs << u"a\n"_qs;
        QTest::newRow("empty paragraphs") << u"\n\n"_qs << u"\n\n"_qs;
        QTest::newRow("separators kept")
            << u"no\u00A0break\u2028line\tend"_qs << u"no\u00A0break\u2028line\tend"_qs;
        // A lone U+2028 in the previous row comes back unchanged, while CR LF, U+2029 and a lone
        // CR each come back as one LF.
        QTest::newRow("CR LF and U+2029 become LF") << u"a\r\nb\u2029c\rd"_qs << u"a\nb\nc\nd"_qs;
        QTest::newRow("non-BMP") << u"\U0001F600 x"_qs << u"\U0001F600 x"_qs;
    }

    void throughATextDocument()
    {
        QFETCH(QString, text);
        QFETCH(QString, readBack);
        QTextDocument document;
        QSMAttributedString(text).toTextDocument(document);
        QCOMPARE(QSMAttributedString::fromTextDocument(document).string(), readBack);
    }

    void formatsSurviveADocument()
    {
        QSMAttributedString string(u"Head "_qs);
        string.append(u"strong"_qs, bold());
        string.append(u" tail\n"_qs);
        string.setParagraphFormat(string.length(), indented(72));
        string.append(u"Indented"_qs, bold());
        QTextDocument document;
        string.toTextDocument(document);
        // The "\n" after " tail" splits the text into two blocks, and only the second carries the
        // 72-point margin.
        QCOMPARE(document.blockCount(), 2);
        QCOMPARE(document.lastBlock().blockFormat().leftMargin(), 72.0);
        const QSMAttributedString back = QSMAttributedString::fromTextDocument(document);
        QCOMPARE(back.string(), string.string());
        // Offsets: "Head " is 0–4, "strong" 5–10, " tail\n" 11–16, and "Indented" starts at 17, so
        // 5 and 17 are bold and 2 is not.
        QCOMPARE(back.characterFormatAt(5).fontWeight(), int(QFont::Bold));
        QCOMPARE(back.characterFormatAt(2).fontWeight(), int(QFont::Normal));
        QCOMPARE(back.characterFormatAt(17).fontWeight(), int(QFont::Bold));
        QCOMPARE(back.paragraphFormatAt(17).leftMargin(), 72.0);
    }
};

QTEST_MAIN(AttributedStringTest)
#include "tst_attributed_string.moc"
