/*
 * Checks that Markdown is read as rendered text and not as raw source, and that the word and
 * sentence counts over that text come out right. The first table-driven test converts Markdown
 * strings straight through the reader and compares the plain string and both counts. The second
 * test writes a real .md file and reads it through the document importer twice, once under each
 * value of the global Markdown preference. Because that preference is shared state, the test sets
 * it before each read and puts it back to rendered at the end.
 */
#include "QSMDocumentImporter.h"
#include "QSMMarkdownReader.h"
#include "QSMStringExtension.h"
#include "QSMUserDefaultsController.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestMarkdown : public QObject
{
    Q_OBJECT

private slots:
    // Each row pairs Markdown with its rendered plain text and the counts expected over that text.
    // In the expected values each line is counted as a sentence: "lists and quotes" gives one,
    // two, nested, Quoted words, so 5 words and 4 sentences.
    void rendered_data()
    {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("words");
        QTest::addColumn<qint64>("sentences");

        QTest::newRow("headings") << "# Chapter One\n\nIt begins.\n\nSetext\n======\n"
                                  << "Chapter One\nIt begins.\nSetext" << qint64(5) << qint64(3);
        QTest::newRow("emphasis") << "Some *soft* and **strong** and ~~struck~~ `code`."
                                  << "Some soft and strong and struck code." << qint64(7) << qint64(1);
        QTest::newRow("links show their text")
            << "Read [the guide](https://example.org/a/very/long/path?x=1) and <https://example.org>."
            << "Read the guide and https://example.org." << qint64(6) << qint64(1);
        QTest::newRow("pictures give their description")
            << "Look: ![a grey cat](cat.png \"Cat\") sleeps."
            << "Look: a grey cat sleeps." << qint64(5) << qint64(1);
        QTest::newRow("lists and quotes") << "- one\n- two\n  1. nested\n\n> Quoted words.\n"
                                          << "one\ntwo\nnested\nQuoted words." << qint64(5) << qint64(4);
        QTest::newRow("code blocks are lines")
            << "Before.\n\n```sh\nmake all\n\nmake install\n```\n\n    indented code\n"
            << "Before.\nmake all\n\nmake install\nindented code" << qint64(7) << qint64(4);
        QTest::newRow("tables") << "| Name | Words |\n|------|------:|\n| Ann  | 12 |\n\nAfter.\n"
                                << "Name\nWords\nAnn\n12\nAfter." << qint64(5) << qint64(5);
        QTest::newRow("rules and soft breaks")
            << "Above.\n\n---\n\nBelow with\na soft break.\n"
            << "Above.\nBelow with a soft break." << qint64(6) << qint64(2);
        // A block opened and closed by --- at the very start is front matter and is dropped
        // entirely, so only "Counted text." is left to count.
        QTest::newRow("front matter") << "---\ntitle: \"Not counted\"\ntags: [a, b]\n---\n\nCounted text.\n"
                                      << "Counted text." << qint64(2) << qint64(1);
        // A line of three dots also closes the front matter block.
        QTest::newRow("front matter ended by dots") << "---\nx: y\n...\nBody.\n"
                                                    << "Body." << qint64(1) << qint64(1);
        // With no closing line the opening --- is treated as a thematic break, which renders as
        // nothing, and the text after it is kept.
        QTest::newRow("a rule is not front matter when nothing closes it")
            << "---\nJust text."
            << "Just text." << qint64(2) << qint64(1);
    }

    void rendered()
    {
        QFETCH(QString, markdown);
        QFETCH(QString, text);
        QFETCH(qint64, words);
        QFETCH(qint64, sentences);
        // Only the plain string of the attributed result is compared, so formatting does not
        // affect these rows.
        const QString read = QSMMarkdownReader::attributedStringFromMarkdown(markdown).string();
        QCOMPARE(read, text);
        QCOMPARE(QSMExtension::numberOfWords(read), words);
        QCOMPARE(QSMExtension::numberOfSentences(read), sentences);
    }

    // Markdown files are read rendered everywhere a document is read, unless the writer asks for the
    // raw file.
    void preferenceForRawCount()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("notes.md"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Rendered, this becomes "Heading\nA link.": the heading marker and the link target are
        // dropped.
        file.write("# Heading\n\nA [link](http://x.org/y).\n");
        file.close();
        const QUrl url = QUrl::fromLocalFile(path);
        QString error;

        // The importer consults this global preference on each read, so it must be set before the
        // call.
        QSMUserDefaultsController::setShouldCountMarkdownAsPlainText(false);
        auto text = QSMDocumentImporter::attributedStringWithURL(url, &error);
        QVERIFY2(text, qPrintable(error));
        QCOMPARE(text->string(), QStringLiteral("Heading\nA link."));

        QSMUserDefaultsController::setShouldCountMarkdownAsPlainText(true);
        text = QSMDocumentImporter::attributedStringWithURL(url, &error);
        QVERIFY2(text, qPrintable(error));
        QCOMPARE(text->string(), QStringLiteral("# Heading\n\nA [link](http://x.org/y).\n"));
        // Returns the preference to the rendered default so later tests start from the same state
        // the first half assumed.
        QSMUserDefaultsController::setShouldCountMarkdownAsPlainText(false);
    }
};

QTEST_MAIN(TestMarkdown)
#include "tst_markdown.moc"
