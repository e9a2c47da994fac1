#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>

class QWidget;

// Keeps a sheet on its window: when the window moves or changes size, the sheet keeps its place
// relative to the window's top-left corner.
class QSMSheetFollower : public QObject
{
    Q_OBJECT
public:
    // Records where the sheet now hangs on the window and follows the window from then on; call
    // it again whenever the sheet is placed anew. The follower belongs to the sheet.
    static void follow(QWidget *sheet, QWidget *window);

    // Lays out the window's content now, so that positions inside it are final. A window just
    // shown lays itself out only when its first events are handled.
    static void settleLayout(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit QSMSheetFollower(QWidget *sheet);

    QPointer<QWidget> m_sheet;
    QPointer<QWidget> m_window;
    QPoint m_offset;
};
