#include "TVCMessageBox.h"

#include "TVCAlertView.h"
#include "TVCApp.h"

void TVCMessageBox::information(QWidget *parent, const QString &title, const QString &message)
{
    TVCAlertView::ButtonTexts buttons;
    const bool haveApp = qobject_cast<TVCApp *>(qApp) != nullptr;
    buttons.insert(QDialogButtonBox::Ok,
                   QString::fromUtf8(haveApp ? App()->GetString("OK") : "OK"));
    TVCAlertView::information(parent, title, message, buttons, QDialogButtonBox::Ok);
}
