// The main window's side of the help views: the stored update offer and the logo button's check.
#include "TVCBasic.h"

#include "TVCAboutView.h"
#include "app-state.h"
#include "tracelog.h"

#include <QPointer>

namespace {
const char *kMenuModule = "main/main-menu";
}

QString TVCBasic::getUpdateFileUrl() const
{
    return m_updateFileUrl;
}

QString TVCBasic::getUpdateVersion() const
{
    return m_updateVersion;
}

// Only results 1 and 2 lead to a view here; with another value the logo click ends without one.
void TVCBasic::logoCheckUpdate()
{
    CheckAppUpdate();
    // The application can begin to exit while the check runs, so this test comes before a dialog
    // is opened on the main view.
    if (tvc_get_app_exiting())
        return;
    if (m_checkUpdateResult == 1) {
        tvc_info(false, kMenuModule, __FILE__, __LINE__, 0, "Left Corner Logo ShowUpdateView");
        if (ShowUpdateView(GetMainView())) {
            tvc_info(false, kMenuModule, __FILE__, __LINE__, 0, "Left Corner Logo StartDownloading");
            QPointer<TVCBasic> self = this;
            // Queued, so the forced update starts from the event loop once this slot has returned.
            // The guarded pointer turns the call into nothing if the window is gone by then.
            QMetaObject::invokeMethod(
                this,
                [self]() {
                    if (self)
                        self->startForceUpdate();
                },
                Qt::QueuedConnection);
        }
    } else if (m_checkUpdateResult == 2) {
        tvc_info(false, kMenuModule, __FILE__, __LINE__, 0, "Left Corner Logo Show About View");
        TVCAboutView about(GetMainView());
        // The view lives on this stack frame, so the push needs its matching pop before the
        // function returns. An update check started from the view runs between the two.
        tvc_push_modal_view(&about);
        const bool check = about.exec() == QDialog::Accepted;
        if (check)
            on_actionCheckUpdate_triggered();
        tvc_info(false, kMenuModule, __FILE__, __LINE__, 0, "Left Corner Logo Finished Show About View");
        tvc_pop_modal_view(&about);
    }
}
