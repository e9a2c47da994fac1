#include "QSMAlert.h"

#include <QApplication>
#include <QGridLayout>
#include <QSpacerItem>

namespace QSMAlert {

void applyMinimumWidth(QMessageBox &box)
{
    // The box computes its own size from its texts when it is shown and ignores a minimum width
    // set on it; a spacer across its grid is what that computation respects.
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout()))
        grid->addItem(new QSpacerItem(MinimumWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
}

void run(QWidget *parent, QMessageBox::Icon icon, const QString &message, const QString &informativeText,
         const QString &title)
{
    QMessageBox alert(icon, title.isEmpty() ? QApplication::applicationName() : title, message,
                      QMessageBox::Ok, parent);
    alert.setInformativeText(informativeText);
    alert.setWindowModality(Qt::ApplicationModal);
    applyMinimumWidth(alert);
    alert.exec();
}

QMessageBox *show(QMessageBox::Icon icon, const QString &message, const QString &informativeText)
{
    auto *alert = new QMessageBox(icon, QApplication::applicationName(), message, QMessageBox::Ok);
    alert->setInformativeText(informativeText);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    applyMinimumWidth(*alert);
    alert->show();
    return alert;
}

} // namespace QSMAlert
