#pragma once

#include <QDialog>

class QProgressBar;
class QPushButton;

// The sheet shown while one document is read and counted: a busy indicator and a Stop button.
// Quit works while it is shown.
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

public Q_SLOTS:
    // Escape stops the count, as the Stop button does: the sheet stays until the count has ended
    // or been stopped.
    void reject() override;

private:
    QProgressBar *m_progessIndicator;
    QPushButton *m_stopButton;
};
