#include "TVCBasic.h"

#include "TVCDialogView.h"
#include "TVCDpiHelper.h"

void TVCBasic::popupStats(bool show, const QPoint &pos)
{
    if (!show) {
        if (statsDialog)
            statsDialog->hide();
        return;
    }
    const bool created = !statsDialog;
    if (created)
        createStatsWindow();
    QWidget *frame = mainView ? mainView : this;
    statsDialog->move(pos.x(), pos.y() - TVCDpiHelper::calculate(frame, 184));
    statsDialog->show();
    if (!created) {
        statsDialog->raise();
        statsDialog->sizeToContent(QSize());
    }
}
