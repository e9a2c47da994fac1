/*
 * Builds a fixed-size, frameless, window-modal dialog with a message, a progress bar and a Stop
 * button, and switches the bar between idle and busy by changing its range. reject() sends Escape
 * to the Stop button's click, so whatever handles that button handles both. isAnimating() reads
 * the state back from the bar's maximum.
 */
#include "QSMProgressSheet.h"

#include "QSMSheet.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

QSMProgressSheet::QSMProgressSheet(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_progessIndicator(new QProgressBar(this)),
      m_stopButton(new QPushButton(tr("Stop"), this))
{
    setObjectName(QStringLiteral("progressWindow"));
    setWindowTitle(tr("Counting"));
    setWindowModality(Qt::WindowModal);
    setFixedSize(300, 110);
    setStyleSheet(QStringLiteral("QSMProgressSheet { border: 1px solid palette(mid); }"));

    auto *message = new QLabel(tr("Counting the document…"), this);
    message->setObjectName(QStringLiteral("messageLabel"));
    m_progessIndicator->setObjectName(QStringLiteral("progessIndicator"));
    m_progessIndicator->setAccessibleName(tr("Counting progress"));
    m_progessIndicator->setTextVisible(false);
    // A range of 0..1 is the idle, determinate state; stopAnimation() restores it.
    m_progessIndicator->setRange(0, 1);
    m_stopButton->setObjectName(QStringLiteral("stopButton"));
    // Without auto-default, Stop does not become the dialog's default button, so Return does not
    // press it.
    m_stopButton->setAutoDefault(false);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(message);
    layout->addWidget(m_progessIndicator);
    layout->addWidget(m_stopButton, 0, Qt::AlignRight);

    // A later QSMSheet::begin() on this sheet adds no second action, because addQuitShortcut()
    // skips a sheet that already has one.
    QSMSheet::addQuitShortcut(this);
}

void QSMProgressSheet::reject()
{
    // The click only emits the button's signals; the dialog itself is not closed here.
    m_stopButton->click();
}

void QSMProgressSheet::startAnimation()
{
    // A range of 0..0 makes the bar an indeterminate busy indicator.
    m_progessIndicator->setRange(0, 0);
}

void QSMProgressSheet::stopAnimation()
{
    m_progessIndicator->setRange(0, 1);
}

bool QSMProgressSheet::isAnimating() const
{
    // The maximum is 0 only after startAnimation().
    return m_progessIndicator->maximum() == 0;
}
