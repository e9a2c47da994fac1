/*
 * Paints a page's text area. Each paint builds a fresh text document from the stored attributed
 * string, wraps it at the stored width and uses the line measurer's layout device and font. A
 * shown preview therefore wraps lines the same way as the hidden measuring surface. The setters
 * repaint only while the widget is visible.
 */
#include "QSMPageTextView.h"

#include "QSMLineMeasurer.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextDocument>

QSMPageTextView::QSMPageTextView(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    // Mouse events pass through to the widgets beneath, and without focus the text can't be edited
    // or selected.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void QSMPageTextView::setAttributedString(const QSMAttributedString &string)
{
    m_string = string;
    // A hidden page has no repaint scheduled; the new string is used at its next paint.
    if (isVisible())
        update();
}

void QSMPageTextView::setTextWidth(double width)
{
    m_textWidth = width;
    if (isVisible())
        update();
}

void QSMPageTextView::paintEvent(QPaintEvent *)
{
    // Only a shown page preview paints; the measuring surface is never on screen.
    QTextDocument document;
    // Using the measurer's paint device and font makes the preview's line breaks match the counted
    // lines.
    document.documentLayout()->setPaintDevice(QSMLineMeasurer::layoutDevice());
    document.setDefaultFont(QSMLineMeasurer::defaultFont());
    // With no document margin, the text starts at the widget's edge, and the page's insets alone
    // set where it sits.
    document.setDocumentMargin(0);
    m_string.toTextDocument(document);
    document.setTextWidth(m_textWidth);
    QPainter painter(this);
    painter.setPen(Qt::black);
    // Drawing is clipped to the widget's own rectangle, so text past the page height is not
    // painted.
    document.drawContents(&painter, rect());
}
