#include "TVCChatDialog.h"

TVCChatDialog::TVCChatDialog(QWidget *parent, TVCDpiHelper dpiHelper) : TVCDialogView(parent, dpiHelper)
{
    setWindowTitle(QStringLiteral("Chat"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    dpiHelper.setMinimumSize(this, QSize(300, 300));
    resize(300, 817);
    connect(this, &TVCDialogView::visibleSignal, this, &TVCChatDialog::chatShowOrHide);
}
