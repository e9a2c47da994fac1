#include "FlippedView.h"
#include "QSMScrollView.h"
#include "QSMTextView.h"
#include "QSMView.h"
#include "QSMViewExtension.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>

namespace {
// Counts its paints, to see which colour changes repaint it.
class PaintCountingView : public QSMView
{
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        ++paints;
        QSMView::paintEvent(event);
    }
};
} // namespace

// The view helpers: background colour, centre, scrolling and magnification.
class ViewsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void backgroundColourRepaintsOnlyOnChange()
    {
        PaintCountingView view;
        view.resize(50, 50);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.setBackgroundColor(QColor(Qt::red));
        QTRY_VERIFY(view.paints > 0);
        // Short looks at the event loop: paints still due arrive, and then none follows.
        QTest::qWait(50);
        const int paints = view.paints;
        view.setBackgroundColor(QColor(Qt::red));
        QTest::qWait(50);
        QCOMPARE(view.paints, paints);
        view.setBackgroundColor(std::nullopt);
        QTRY_VERIFY(view.paints > paints);
        QCOMPARE(view.backgroundColor(), std::nullopt);
    }

    void centre()
    {
        QWidget parent;
        QWidget view(&parent);
        view.resize(40, 20);
        QSMExtension::setCenter(&view, QPointF(100, 50));
        QCOMPARE(view.geometry(), QRect(80, 40, 40, 20));
        QCOMPARE(QSMExtension::center(&view), QPointF(100, 50));
    }

    void bringsSubviewToFront()
    {
        QWidget parent;
        auto *first = new QWidget(&parent);
        auto *second = new QWidget(&parent);
        QCOMPARE(parent.children().constLast(), second);
        QSMExtension::bringSubviewToFront(&parent, first);
        QCOMPARE(parent.children().constLast(), first);
    }

    void scrollsToTopAndMagnifiesToFit()
    {
        QSMScrollView scrollView;
        scrollView.resize(200, 200);
        auto *page = new FlippedView();
        page->resize(100, 500);
        scrollView.setDocumentView(page);
        scrollView.show();
        QVERIFY(QTest::qWaitForWindowExposed(&scrollView));
        QScrollBar *bar = scrollView.verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum());
        QSMExtension::scrollToTop(&scrollView);
        QCOMPARE(bar->value(), bar->minimum());

        scrollView.setMinMagnification(0.15);
        scrollView.magnifyToFitRect(QRectF(0, 0, 100, 500));
        QVERIFY(qAbs(scrollView.magnification() - scrollView.viewport()->height() / 500.0) < 1e-9);
        scrollView.magnifyToFitRect(QRectF(0, 0, 10000, 10000));
        QCOMPARE(scrollView.magnification(), 0.15);
    }

    // Data of no format at all (what X11 hands over when nobody owns the clipboard) pastes
    // nothing, by the keyboard or the menu, and what was typed stays; real text still pastes.
    void pasteOfNothingKeepsTheText()
    {
        QSMTextView view;
        view.setPlainText(QStringLiteral("draft"));
        view.moveCursor(QTextCursor::End);
        QGuiApplication::clipboard()->setMimeData(new QMimeData);
        QTest::keySequence(&view, QKeySequence::Paste);
        view.paste();
        QCOMPARE(view.toPlainText(), QStringLiteral("draft"));
        QGuiApplication::clipboard()->setText(QStringLiteral(" two"));
        view.paste();
        QCOMPARE(view.toPlainText(), QStringLiteral("draft two"));
    }
};

QTEST_MAIN(ViewsTest)
#include "tst_views.moc"
