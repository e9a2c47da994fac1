#pragma once

#include <QDialog>

class QProgressBar;
class QPushButton;

// The sheet shown while one document is read and counted: a busy indicator and a Stop button.
class QSMProgressSheet : public QDialog
{
    Q_OBJECT
public:
    explicit QSMProgressSheet(QWidget *parent = nullptr);

    QProgressBar *progessIndicator() const { return m_progessIndicator; }
    QPushButton *stopButton() const { return m_stopButton; }

    void startAnimation();
    void stopAnimation();
    bool isAnimating() const;

private:
    QProgressBar *m_progessIndicator;
    QPushButton *m_stopButton;
};
