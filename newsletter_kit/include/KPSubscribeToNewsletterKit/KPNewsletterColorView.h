#pragma once

#include <KPSubscribeToNewsletterKit/kpsubscribetonewsletterkit_export.h>

#include <QColor>
#include <QWidget>

/// A view that fills itself with one colour at an opacity: the thin lines of the newsletter window.
class KPSUBSCRIBETONEWSLETTERKIT_EXPORT KPNewsletterColorView : public QWidget
{
    Q_OBJECT
public:
    explicit KPNewsletterColorView(QWidget *parent = nullptr);

    QColor backgroundColor() const;
    void setBackgroundColor(const QColor &color);
    /// Opacity of the fill, from 0 to 1 (default 1).
    qreal alphaValue() const;
    void setAlphaValue(qreal alpha);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_backgroundColor;
    qreal m_alphaValue = 1.0;
};
