#pragma once

#include "QSMAttributedString.h"

#include <QWidget>

// The text area of a page: holds an attributed string, lays it out at its text width (points,
// fractional) and paints it. It is neither editable nor selectable.
class QSMPageTextView : public QWidget
{
    Q_OBJECT
public:
    explicit QSMPageTextView(QWidget *parent = nullptr);

    const QSMAttributedString &attributedString() const { return m_string; }
    // Replaces the whole text with all its formats.
    void setAttributedString(const QSMAttributedString &string);

    double textWidth() const { return m_textWidth; }
    void setTextWidth(double width);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QSMAttributedString m_string;
    double m_textWidth = 0.0;
};
