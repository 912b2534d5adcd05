#include "TVCPopupMenu.h"

#include <QAbstractButton>
#include <QPointer>

TVCPopupMenu::TVCPopupMenu(QWidget *parent, TVCDpiHelper dpiHelper) : QMenu(parent)
{
    Q_UNUSED(dpiHelper)
}

void TVCPopupMenu::connectButton(QAbstractButton *button)
{
    if (!button)
        return;
    QPointer<QAbstractButton> guarded(button);
    connect(button, &QAbstractButton::clicked, this, [this, guarded]() {
        if (isVisible()) {
            hide();
        } else if (guarded) {
            popup(guarded->mapToGlobal(QPoint(0, guarded->height())));
        }
    });
}
