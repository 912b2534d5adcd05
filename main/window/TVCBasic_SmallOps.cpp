// Small operations other parts of the main window call: the source menu's paste entries, scene
// enumerations, a camera's device-error text, the projector host and the delayed virtual camera.
#include "TVCBasic.h"

#include "BasicOutputHandler.h"
#include "TVCApplication.h"
#include "TVCBasicForm.h"
#include "TVCChannelDataAPI.h"
#include "TVCDialogView.h"
#include "TVCDpiHelper.h"
#include "TVCProjector.h"
#include "TVCVirtualBgManager.h"
#include "SourceTree.h"
#include "global-config.h"
#include "log-setup.h"
#include "platform-helpers.h"
#include "tracelog.h"

#include <QAction>
#include <QGuiApplication>
#include <QScreen>

#include <cstring>
#include <list>
#include <string>

namespace {

// Holds independent helpers, most of them queries over the scene's items: list callbacks that
// libobs calls once per item, searches for a camera usable with a virtual background, and the
// choice of an error text. Two parts keep state. A projector host remembers on itself that it has
// been shown, and the virtual camera start waits on one timer that the cancel methods stop, with a
// flag telling a start the user asked for from an automatic one.
const char *kOutputModule = "main/output";

// Accepts a null source, which simply matches nothing.
bool hasId(obs_source_t *source, const char *id)
{
    const char *sourceId = source ? obs_source_get_id(source) : nullptr;
    return sourceId && std::strcmp(sourceId, id) == 0;
}

} // namespace

void TVCBasic::UpdatePasteActions()
{
    OBSSourceAutoRelease source = obs_get_source_by_name(copiedSourceName.toUtf8().constData());
    // The copied source may have been deleted or renamed since, and then there is nothing left to
    // paste.
    if (!source) {
        ui->actionPasteRef->setEnabled(false);
        ui->actionPasteDup->setEnabled(false);
        return;
    }
    // For anything but a group, both entries keep the state they already have.
    if (!obs_source_is_group(source))
        return;
    OBSSourceAutoRelease current = GetCurrentScene();
    obs_scene_t *scene = obs_scene_from_source(current);
    // A group may appear in a scene only once, so pasting a reference is offered only where the
    // group is not present yet.
    const bool present = scene && obs_scene_get_group(scene, obs_source_get_name(source));
    ui->actionPasteRef->setEnabled(!present);
}

bool TVCBasic::collectCameraItems(obs_scene_t *, obs_sceneitem_t *item, void *param)
{
    auto *items = static_cast<std::list<std::pair<std::string, OBSSceneItem>> *>(param);
    // Cameras inside a group are gathered by calling this same callback for the group's items.
    if (obs_sceneitem_is_group(item))
        obs_sceneitem_group_enum_items(item, collectCameraItems, param);
    obs_source_t *source = obs_sceneitem_get_source(item);
    // Adding at the front reverses the order: cameras enumerated as A, B, C end up as C, B, A. The
    // list entry holds its own reference to the item.
    if (hasId(source, "dshow_input"))
        items->emplace_front(obs_source_get_name(source), OBSSceneItem(item));
    return true;
}

bool TVCBasic::collectSceneItems(obs_scene_t *, obs_sceneitem_t *item, void *param)
{
    auto *items = static_cast<std::list<OBSSceneItem> *>(param);
    if (!items)
        return false;
    // A group's items come first and the group after them, which puts the group ahead of them in
    // the reversed list. Enumerating A, G with x and y, then B gives B, G, y, x, A; with G
    // collapsed it gives B, G, A.
    if (obs_sceneitem_is_group(item)) {
        OBSDataAutoRelease settings = obs_sceneitem_get_private_settings(item);
        if (!obs_data_get_bool(settings, "collapsed"))
            obs_sceneitem_group_enum_items(item, collectSceneItems, param);
    }
    items->emplace_front(item);
    return true;
}

QString TVCBasic::GetDeviceExceptionText(const char *id)
{
    if (!id)
        return QString();
    if (std::strcmp(id, "dshow_input_obs") == 0)
        return TVCApplication::LocaleText("main.message.error.deviceexception");
    if (std::strcmp(id, "dshow_input") == 0)
        return TVCApplication::LocaleText("main.message.error.talvo.deviceexception");
    // An empty text tells the caller that this source type has no device message.
    return QString();
}

// Returns both objects through its reference parameters. A negative monitor makes an ordinary
// resizable window; zero or more makes a borderless one that covers that screen.
void TVCBasic::CreateProjectorHost(TVCDialogView *&host, TVCProjector *&projector, obs_source_t *source, int monitor,
                                   const QString &name, int type)
{
    // The host has no Qt parent, so this window does not delete it; the projector is created under
    // the host's content.
    host = new TVCDialogView(nullptr);
    host->setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint
                         | Qt::WindowMaximizeButtonHint);
    host->setMinimumSize(TVCDpiHelper::calculate(host, 410), TVCDpiHelper::calculate(host, 273));
    projector = new TVCProjector(host->content(), source, monitor, name, static_cast<ProjectorType>(type));
    host->setWidget(projector);
    host->content()->setStyleSheet(QStringLiteral("background-color: #000000"));
    connect(host, &TVCDialogView::beginResizeSignal, projector, &TVCQTDisplay::beginResizeSlot);
    connect(host, &TVCDialogView::endResizeSignal, projector, &TVCQTDisplay::endResizeSlot);

    // Always-on-top is applied on the host's first show only, so the user's later choice holds.
    QPointer<TVCDialogView> guard = host;
    connect(host, &TVCDialogView::shown, this, [guard]() {
        // The property is unset on the first show and reads as false, so the setting is applied
        // once and the mark stops later shows here.
        if (!guard || guard->property("isAlwaysOnTopFirstSetted").toBool())
            return;
        guard->setProperty("isAlwaysOnTopFirstSetted", true);
        config_t *global = GetGlobalConfig();
        SetAlwaysOnTop(guard, "Projector", global && config_get_bool(global, "BasicWindow", "ProjectorAlwaysOnTop"));
    });

    if (monitor < 0) {
        host->setWindowIcon(QIcon::fromTheme(QStringLiteral("obs"), QIcon(QStringLiteral(":/res/images/TalvoCast.ico"))));
        host->setHasMinButton(true);
        host->setHasMaxResButton(true);
        host->resize(TVCDpiHelper::calculate(host, 480), TVCDpiHelper::calculate(host, 320));
        return;
    }
    // Without a caption there is no close button, so Escape is the way out.
    host->setEscapeCloseEnabled(true);
    host->setHasCaption(false);
    host->setHasBorder(false);
    const QList<QScreen *> screens = QGuiApplication::screens();
    // The index may name a screen that is no longer attached. With two screens, 0 and 1 are used,
    // and 2 leaves the geometry alone.
    if (monitor < screens.size())
        host->setGeometry(screens.at(monitor)->geometry());
}

OBSSceneItem TVCBasic::getVirtualBgCameraItem() const
{
    // The first match in list order wins; an empty item means there is none.
    for (const OBSSceneItem &item : ui->sources->GetItems()) {
        if (isDshowSourceItem(item) && TVCVirtualBgManager::instance()->isSourceAvailable(item))
            return item;
    }
    return nullptr;
}

OBSSceneItem TVCBasic::getSelectedVirtualBgCameraItem() const
{
    const QVector<OBSSceneItem> items = ui->sources->GetItems();
    // Relies on row n of GetItems() being row n of the model. If the two ever differed, the
    // selection test would be made on the wrong item.
    for (int row = 0; row < items.size(); ++row) {
        const OBSSceneItem &item = items.at(row);
        const QModelIndex index = ui->sources->model()->index(row, 0);
        if (ui->sources->selectionModel()->isSelected(index) && isDshowSourceItem(item)
            && TVCVirtualBgManager::instance()->isSourceAvailable(item))
            return item;
    }
    return nullptr;
}

// Starts the camera at once when it can, otherwise tries again every second. The timer calls this
// same method, so the conditions are checked in one place.
void TVCBasic::delayStartVirtualCam()
{
    if (!m_vcamRetryTimer) {
        m_vcamRetryTimer = new QTimer(this);
        m_vcamRetryTimer->setInterval(1000);
        // A timeout already queued when the waiting start was cancelled finds the timer stopped.
        connect(
            m_vcamRetryTimer, &QTimer::timeout, this,
            [this]() {
                if (m_vcamRetryTimer && m_vcamRetryTimer->isActive())
                    delayStartVirtualCam();
            },
            Qt::QueuedConnection);
    }
    if (!TVCChannelDataAPI::getInstance()->isLiveStateChanging() && !savingDisabled()) {
        // The wait is ended and its flag cleared before the start, so no further tick can ask for
        // a second one.
        m_vcamRetryTimer->stop();
        m_vcamStartAskedByUser = false;
        StartVirtualCam();
        return;
    }
    // Starting a running timer would begin its second anew, so repeated requests could keep
    // pushing the next attempt back.
    if (!m_vcamRetryTimer->isActive())
        m_vcamRetryTimer->start();
}

// Returns true only if a start was really waiting; the user flag is cleared in either case.
bool TVCBasic::cancelWaitingVirtualCamStart()
{
    m_vcamStartAskedByUser = false;
    if (!m_vcamRetryTimer || !m_vcamRetryTimer->isActive())
        return false;
    m_vcamRetryTimer->stop();
    TVC_INFO(kOutputModule, "[vcam] The waiting virtual camera start is cancelled.");
    return true;
}

void TVCBasic::cancelAutoVirtualCamStart()
{
    // A start the user asked for keeps waiting.
    if (!m_vcamStartAskedByUser)
        cancelWaitingVirtualCamStart();
}
