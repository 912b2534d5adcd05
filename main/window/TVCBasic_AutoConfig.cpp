// The main window's entry to the auto-configuration wizard.
#include "TVCBasic.h"

#include "AutoConfig.h"
#include "tracelog.h"

void TVCBasic::on_autoConfigure_triggered()
{
    tvc_ui_step(false, "main/main-frame", "Auto Configure", "Click", __FILE__, __LINE__);
    AutoConfig wizard(this);
    wizard.setModal(true);
    wizard.show();
    wizard.exec();
}
