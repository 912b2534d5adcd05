#include "TVCUSBWiFiHelpView.h"

TVCUSBWiFiHelpView::TVCUSBWiFiHelpView(QWidget *parent, TVCDpiHelper dpiHelper) : TVCDialogView(parent, dpiHelper)
{
    setObjectName(QStringLiteral("TVCUSBWiFiHelpView"));
    setWindowTitle(QStringLiteral("Phone connection"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    dpiHelper.setMinimumSize(this, QSize(300, 300));
    resize(300, 817);
}
