#include "TVCMainWindow.h"

#include "TVCApplication.h"

TVCMainWindow *TVCMainWindow::Get()
{
    TVCApplication *app = TVCApplication::Get();
    return app ? app->GetMainWindow() : nullptr;
}
