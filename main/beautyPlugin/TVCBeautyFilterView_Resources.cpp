// The panel's refresh of the beauty resources: the catalogue, then all its packages in one
// batch, each unpacked as it arrives, then the presets and pictures reloaded. It runs as one of
// the program's beauty refreshes, one at a time.
#include "TVCBeautyFilterView.h"

#include "TVCBeautyDataMgr.h"
#include "TVCBeautyHelper.h"
#include "TVCMainWindow.h"
#include "app-state.h"
#include "frontkit-filters.h"
#include "invoke-if-present.h"
#include "libnetclient.h"
#include "live-objects.h"
#include "tracelog.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QPointer>

namespace {

const char *kModule = "main/beauty";

// Runs fn on the main thread while the application object and the very panel guarded live.
void onPanel(const tvc::GuardedPtr<TVCBeautyFilterView> &panel, std::function<void(TVCBeautyFilterView *)> fn)
{
    QObject *app = QCoreApplication::instance();
    const tvc::ObjectGuard appGuard = tvc_object_guard(app);
    // Tested here and again when the posted call runs, since either object may go in between. A
    // dropped fn is not reported, so a step that has to end the refresh cannot rely on this
    // function.
    if (!tvc_object_is_valid(appGuard) || !tvc_object_is_valid(panel))
        return;
    tvc_async_invoke(app, [appGuard, panel, fn]() {
        if (tvc_object_is_valid(appGuard) && tvc_object_is_valid(panel))
            fn(panel.data());
    });
}

} // namespace

// Asks the shared gate for a turn: the lambda runs at once when no refresh is running, otherwise
// after earlier ones have ended. The gate is already taken when it runs, so a panel that has gone
// must still give it back.
void TVCBeautyFilterView::DownloadAllResource()
{
    tvc_info(false, kModule, __FILE__, __LINE__, 0, "download all beauty resource....");
    const QPointer<TVCBeautyFilterView> guard(this);
    TVCBeautyHelper::StartRefresh([guard]() {
        if (guard)
            guard->DownloadBeautyJson();
        else
            TVCBeautyHelper::EndRefresh();
    });
}

// Runs with the gate held. Each way out either hands it on to DownloadImages or calls EndRefresh;
// a path that did neither would leave later refreshes waiting.
void TVCBeautyFilterView::DownloadBeautyJson()
{
    const QString url = TVCBeautyHelper::GetBeautyJsonUrl();
    if (url.isEmpty()) {
        tvc_warn(false, kModule, __FILE__, __LINE__, 0, "Get beauty resource json url empty!");
        TVCBeautyHelper::EndRefresh();
        return;
    }
    tvc::http::Request request =
        TVCBeautyHelper::DownloadRequest(url, TVCBeautyHelper::GetBeautyJsonPath(), QCoreApplication::instance());
    QObject *app = QCoreApplication::instance();
    const tvc::ObjectGuard appGuard = tvc_object_guard(app);
    const tvc::GuardedPtr<TVCBeautyFilterView> guard = tvc_object_guard(this);
    // Every answer ends on the main thread; a panel gone by then ends its refresh there.
    request.result([app, appGuard, guard](tvc::http::Reply reply) {
        const bool ok = reply.isOk();
        if (!ok)
            tvc_warn(false, kModule, __FILE__, __LINE__, 1, "Beauty: Failed to download %s.", "beauty.json");
        tvc_async_invoke(app, [appGuard, guard, ok]() {
            if (!tvc_object_is_valid(appGuard) || !tvc_object_is_valid(guard)) {
                TVCBeautyHelper::EndRefresh();
                return;
            }
            if (ok) {
                guard->DownloadImages();
                return;
            }
            // The gate opens before the alert, so that a retry chosen there can take a fresh turn
            // instead of queueing behind this refresh.
            TVCBeautyHelper::EndRefresh();
            guard->OnDownloadResourceFailed();
        });
    });
    tvc::http::request(request);
}

void TVCBeautyFilterView::DownloadImages()
{
    QList<TVCBeautyHelper::BeautyPackage> items;
    if (!TVCBeautyHelper::ReadCatalogue(items)) {
        TVCBeautyHelper::EndRefresh();
        return;
    }
    // One bad entry fails the whole round, though the others are still fetched: of three items
    // with one unusable, two are requested and finish gets false even if both arrive.
    bool usable = true;
    int requests = 0;
    tvc::http::Requests batch;
    const QString userDir = TVCBeautyHelper::GetUserBeautyDir();
    const tvc::GuardedPtr<TVCBeautyFilterView> guard = tvc_object_guard(this);
    for (const TVCBeautyHelper::BeautyPackage &item : items) {
        if (!item.usable) {
            usable = false;
            continue;
        }
        tvc::http::Request request = TVCBeautyHelper::DownloadRequest(item.url, item.savePath, this);
        // Unpacking is posted to the main thread, so packages take turns in the one "tmp/" folder
        // that UnzipBeautyItem uses. It has to be queued ahead of the call finish posts, because
        // OnReloadResource reads the unpacked files.
        request.okResult([guard, item, userDir](tvc::http::Reply) {
            onPanel(guard, [item, userDir](TVCBeautyFilterView *) {
                TVCBeautyHelper::UnzipBeautyItem(item.savePath, userDir, item.itemId, item.index);
            });
        });
        batch.add(request);
        ++requests;
    }
    QObject *app = QCoreApplication::instance();
    const tvc::ObjectGuard appGuard = tvc_object_guard(app);
    const auto finish = [app, appGuard, guard](bool ok) {
        tvc_async_invoke(app, [appGuard, guard, ok]() {
            // Comes before the panel is tested, so the gate opens even when the panel has gone,
            // and before a failure alert can lead to a retry.
            TVCBeautyHelper::EndRefresh();
            if (!tvc_object_is_valid(appGuard) || !tvc_object_is_valid(guard))
                return;
            if (ok)
                guard->OnReloadResource();
            else
                guard->OnDownloadResourceFailed();
        });
    };
    // With nothing to send, the catalogue decides: an empty list gives true and a reload, a list
    // of unusable items alone gives false and the alert.
    if (requests == 0) {
        finish(usable);
        return;
    }
    // The batch ends the refresh whatever becomes of the panel.
    batch.receiver(app).results([finish, usable](tvc::http::Replies replies) { finish(usable && replies.isOk()); });
    tvc::http::requests(batch);
}

// The order matters: the presets are replaced before the data manager updates its defaults and
// names the current filter, and CheckImages rebuilds the icon table before UpdateItemIcons.
void TVCBeautyFilterView::OnReloadResource()
{
    tvc_info(false, kModule, __FILE__, __LINE__, 0, "download all beauty resource finished");
    TVCBeautyHelper::LoadBeautyConfig(TVCBeautyHelper::GetUserBeautyDir());
    TVCBeautyDataMgr::instance()->UpdateDefaultValues();
    tvc_invoke_if_present(this, "ApplyFilterConfig(QString)", Qt::DirectConnection,
                          Q_ARG(QString, TVCBeautyDataMgr::instance()->GetCurrentFilterId(currentItem())));
    TVCBeautyHelper::CheckImages();
    UpdateItemIcons();
}

void TVCBeautyFilterView::OnDownloadResourceFailed()
{
    if (tvc_get_app_exiting())
        return;
    // The panel can be destroyed while the alert is open, so it is tested again before the retry.
    const QPointer<TVCBeautyFilterView> guard(this);
    if (tvc_show_download_failed_alert(TVCMainWindow::Get()) != QDialogButtonBox::Ok || !guard)
        return;
    tvc_info(false, kModule, __FILE__, __LINE__, 0, "Beauty: User select retry download.");
    DownloadAllResource();
}

void TVCBeautyFilterView::CheckResources()
{
    const OBSSceneItem item = currentItem();
    const BeautyConfigList presets = item ? TVCBeautyDataMgr::instance()->GetSourceConfigs(item)
                                          : TVCBeautyDataMgr::instance()->GetBeautyPresetList();
    for (const auto &entry : presets) {
        // filterType is the row and filterIndex the column of the icon table. Until CheckImages
        // has filled it, every path is empty and the first preset already starts a refresh;
        // returning then keeps it to one per call.
        const QString icon = TVCBeautyHelper::GetImagePath(entry.second.filterType, entry.second.filterIndex);
        if (icon.isEmpty() || !QFileInfo::exists(icon)) {
            DownloadAllResource();
            return;
        }
    }
    if (!QFileInfo::exists(TVCBeautyHelper::GetBeautyJsonPath())) {
        tvc_warn(false, kModule, __FILE__, __LINE__, 1, "beauty json file:%s not exist, redownload", "beauty.json");
        DownloadAllResource();
    }
}
