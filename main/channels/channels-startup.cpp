#include "channels-startup.h"

#include "ChannelDataBaseHandler.h"
#include "TVCMainWindow.h"
#include "TVCChannelDataAPI.h"
#include "TVCIPCHandler.h"
#include "frontkit-callbacks.h"
#include "frontkit-channels.h"
#include "log-setup.h"
#include "tvc-frontend-api.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QThread>

#include <atomic>
#include <mutex>

using namespace ChannelData;

namespace {

void obsEventCallback(enum obs_frontend_event event, void *privateData)
{
    onChannelsObsEvent(static_cast<int>(event), privateData);
}

void logLauncherMessage(tvc::ipc::subproc::Subproc, tvc::ipc::Event event, const QHash<QString, QVariant> &params)
{
    const QByteArray body =
        QJsonDocument(params.value(QStringLiteral("msg")).toJsonObject()).toJson(QJsonDocument::Compact);
    tvc_debug_args(false, "ipc", __FILE__, __LINE__, "%s", QStringLiteral(" proc  params %1 body %2")
                                                                .arg(params.value(QStringLiteral("type")).toInt())
                                                                .arg(QString::fromUtf8(body))
                                                                .toUtf8()
                                                                .constData());
    Q_UNUSED(event)
}

// Runs the call on the main thread, at once when already there.
void onMainThread(const std::function<void()> &call)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    if (QThread::currentThread() == app->thread())
        call();
    else
        QMetaObject::invokeMethod(app, call, Qt::QueuedConnection);
}

} // namespace

bool TVCChannelsArea::createChannelsArea()
{
    TVCMainWindow *main = TVCMainWindow::Get();
    if (!main)
        return false;
    static std::atomic<bool> created{false};
    if (created.exchange(true))
        return true;
    TVCChannelDataAPI::getInstance()->connectUIsignals();
    // ---- the channel strip fills the main window's channels container
    if (QWidget *container = main->getChannelsContainer()) {
        auto *layout = new QHBoxLayout(container);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new TVCChannelsArea(container));
    }
    // ----
    obs_frontend_add_event_callback(obsEventCallback, nullptr);
    tvc_frontend_add_event_callback(1, onChannelsFrontendEvent, nullptr);
    tvc_frontend_add_event_callback(5, onChannelsFrontendEvent, nullptr);
    // The channels start on event 5, which the application raises once its start-up is done: a
    // second start here would clear the store's state after its first refresh had finished.
    return true;
}

void ChannelData::onChannelsFrontendEvent(int event, const QList<QVariant> &, void *)
{
    TVCChannelDataAPI *store = TVCChannelDataAPI::getInstance();
    if (event == 1) {
        store->clearAll();
        store->saveData();
    } else if (event == 5) {
        QMetaObject::invokeMethod(store, [] { initializeChannels(); }, Qt::QueuedConnection);
    }
}

void ChannelData::onChannelsObsEvent(int event, void *)
{
    TVCChannelDataAPI *store = TVCChannelDataAPI::getInstance();
    switch (event) {
    case OBS_FRONTEND_EVENT_STREAMING_STARTED:
        emit store->sigTrySetBroadcastState(ChannelData::StreamStarted);
        break;
    case OBS_FRONTEND_EVENT_STREAMING_STOPPING:
        emit store->sigTrySetBroadcastState(ChannelData::StreamStopping);
        break;
    case OBS_FRONTEND_EVENT_STREAMING_STOPPED:
        store->setBroadcastState(ChannelData::StreamStopped);
        break;
    case OBS_FRONTEND_EVENT_RECORDING_STARTING:
        emit store->sigTrySetRecordState(ChannelData::RecordStarting);
        break;
    case OBS_FRONTEND_EVENT_RECORDING_STARTED:
        emit store->sigTrySetRecordState(ChannelData::RecordStarted);
        break;
    case OBS_FRONTEND_EVENT_RECORDING_STOPPING:
        emit store->sigTrySetRecordState(ChannelData::RecordStopping);
        break;
    case OBS_FRONTEND_EVENT_RECORDING_STOPPED:
        emit store->sigTrySetRecordState(ChannelData::RecordStopped);
        break;
    case OBS_FRONTEND_EVENT_EXIT:
        store->exitApi();
        break;
    default:
        break;
    }
}

void ChannelData::initializeChannels()
{
    TVCChannelDataAPI *store = TVCChannelDataAPI::getInstance();
    emit store->holdOnChannelArea(true);
    auto release = qScopeGuard([store] { emit store->holdOnChannelArea(false); });
    // Handlers and launcher handlers once per process: a second start (after a new login) would
    // otherwise replace handlers with refreshes running and answer each launcher message twice.
    static std::once_flag once;
    std::call_once(once, [] {
        registerChannelHandlers();
        TVCIPCHandler *ipc = TVCIPCHandler::instance();
        ipc->add(tvc::ipc::EventMessage, logLauncherMessage);
        ipc->add(tvc::ipc::EventMessage, onLauncherMessage);
    });
    store->reloadData();
    store->setInitialized(false);
    store->updatePresetRtmpTable();
    store->updatePlatformsStates();
    emit store->sigRefreshAllChannels();
    release.dismiss();
    emit store->holdOnChannelArea(false);
}

void ChannelData::onLauncherMessage(tvc::ipc::subproc::Subproc, tvc::ipc::Event, const QHash<QString, QVariant> &message)
{
    const int type = message.value(QStringLiteral("type"), 0).toInt();
    const QJsonObject msg = message.value(QStringLiteral("msg")).toJsonObject();
    handleLauncherMessage(type, msg);
}

void ChannelData::handleLauncherMessage(int type, const QJsonObject &msg)
{
    TVCChannelDataAPI *store = TVCChannelDataAPI::getInstance();
    if (type == 3) {
        store->startUpdateScheduleList();
        return;
    }
    if (type != 4 || store->isLiving() || store->isLiveStateChanging())
        return;
    onMainThread([msg] {
        showMainWindow();
        if (!isModalWindowShown())
            selectScheduleFromLauncher(msg);
    });
}

void ChannelData::showMainWindow()
{
    TVCMainWindow *main = TVCMainWindow::Get();
    if (!main)
        return;
    QWidget *top = main->window();
    top->showNormal();
    top->raise();
    top->activateWindow();
}

QObject *ChannelData::getMainWindow()
{
    return TVCMainWindow::Get();
}
