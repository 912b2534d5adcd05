// Projectors: the window around a projector, one full-screen projector per monitor, the list of
// windowed ones, and the menu slots that open each kind.
#include "TVCBasic.h"

#include "TVCApplication.h"
#include "TVCDialogView.h"
#include "TVCEventFilter.h"
#include "TVCProjector.h"
#include "platform-helpers.h"
#include "tracelog.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include <obs.hpp>

#include <algorithm>

#include <util/config-file.h>

namespace {

// Upper bound on the monitor index, tested in OpenProjector together with the real screen count
// before the index reaches the full-screen slots.
constexpr int kMaxMonitors = 10;

// Yields null when there is no application object, so the caller tests the result before reading a
// setting from it.
config_t *globalConfig()
{
    auto *app = TVCApplication::Get();
    return app ? app->GlobalConfig() : nullptr;
}

// A frameless window with a black content area around the projector: full screen on its
// monitor's screen, or a window of its own for monitor -1.
TVCDialogView *createProjectorWindow(QWidget *parent, obs_source_t *source, int monitor, const QString &title,
                                     int kind, TVCProjector *&projector)
{
    // The window is the root of ownership here: the projector is created under its content widget
    // and is destroyed with it. The caller gets the window as the return value and the projector
    // through the reference parameter.
    auto *window = new TVCDialogView(parent);
    window->setObjectName(QStringLiteral("projectorWindow"));
    window->content()->setStyleSheet(QStringLiteral("background-color: black;"));
    projector = new TVCProjector(window->content(), source, monitor, title, static_cast<ProjectorType>(kind));
    // Makes the projector a plain embedded child, whatever window flags it had before, so that it
    // can sit in the layout below. The outer dialog is the only top-level window.
    projector->setWindowFlags(Qt::Widget);
    auto *layout = new QVBoxLayout(window->content());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(projector);
    window->setWindowTitle(projector->windowTitle());

    // The sign of the monitor picks the style: -1 gives a resizable window with an icon and
    // buttons, 0 and up gives a bare one that covers the screen. Without a caption there is no
    // close button, so Escape closes the full-screen kind and is switched off for the other.
    if (monitor < 0) {
        window->setWindowIcon(QIcon(QStringLiteral(":/res/images/TalvoCast.ico")));
        window->setHasMinButton(true);
        window->setHasMaxResButton(true);
        window->setEscapeCloseEnabled(false);
        window->setMinimumSize(410, 273);
        window->resize(480, 320);
    } else {
        window->setHasCaption(false);
        window->setHasBorder(false);
        window->setEscapeCloseEnabled(true);
        // at() needs an index inside the screen list, which OpenProjector has checked before
        // calling.
        window->setGeometry(QGuiApplication::screens().at(monitor)->geometry());
    }
    return window;
}

// Reads the monitor index from the "monitor" property of the object that fired the slot. A missing
// sender or an unset property both give 0, the first screen in the list.
int senderMonitor(QObject *sender)
{
    return sender ? sender->property("monitor").toInt() : 0;
}

void projectorStep(const char *module, const QString &text)
{
    tvc_ui_step(false, module, text.toUtf8().constData(), "Click", __FILE__, __LINE__);
}

} // namespace

// Builds the window, shows it and records it in a slot. Monitor -1 means a windowed projector; the
// kinds passed by the callers are 0 source, 1 scene, 2 preview, 3 studio program and 4 multiview.
// Returns null when the monitor does not exist, so callers must test the result.
QWidget *TVCBasic::OpenProjector(obs_source_t *source, int monitor, const QString &title, int kind)
{
    // Runs before anything is created. With two screens, 0 and 1 pass and 2 is refused; -1 passes
    // both tests and goes on as a windowed projector.
    if (monitor >= kMaxMonitors || monitor >= QGuiApplication::screens().size())
        return nullptr;

    TVCProjector *projector = nullptr;
    TVCDialogView *window = createProjectorWindow(this, source, monitor, title, kind, projector);

    // Queued to the window itself: a window gone meanwhile drops the call.
    connect(window, &TVCDialogView::shown, window, [window]() {
        // An unset property reads as false, so the setting is applied on the first showing only.
        // Hiding and showing the window again leaves its current state alone.
        if (window->property("isAlwaysOnTopFirstSetted").toBool())
            return;
        window->setProperty("isAlwaysOnTopFirstSetted", true);
        config_t *global = globalConfig();
        SetAlwaysOnTop(window, "Projector", global && config_get_bool(global, "BasicWindow", "ProjectorAlwaysOnTop"));
    }, Qt::QueuedConnection);

    // Closing deletes the window, which fires the destroyed handler below and frees its slot.
    window->setAttribute(Qt::WA_DeleteOnClose, true);
    // Keeps projectors out of Qt's last-window-closed count, so one left open does not keep the
    // application running.
    window->setAttribute(Qt::WA_QuitOnClose, false);
    // Hotkeys keep working while the projector has the focus.
    window->installEventFilter(CreateHotkeyEventFilter(window));
    window->show();

    // The window pointer is only compared here, never dereferenced, because the object is already
    // being destroyed when this signal arrives.
    connect(window, &QObject::destroyed, this, [this, window, monitor]() {
        if (monitor >= 0) {
            ProjectorSlot &slot = fullscreenProjectors[size_t(monitor)];
            // A later projector on the same monitor may hold the slot already.
            if (slot.window.isNull() || slot.window.data() == window) {
                slot.window.clear();
                slot.projector = nullptr;
            }
            return;
        }
        for (ProjectorSlot &slot : windowedProjectors) {
            if (slot.window.isNull() || slot.window.data() == window) {
                slot.window.clear();
                slot.projector = nullptr;
            }
        }
    });

    if (monitor < 0) {
        // Slots emptied by closed windows are reused first. With three open and the second closed,
        // the next one takes index 1 and the list stays at three.
        auto freeSlot = std::find_if(windowedProjectors.begin(), windowedProjectors.end(),
                                     [](const ProjectorSlot &slot) { return slot.window.isNull(); });
        // insert may move the whole list, so the iterator is taken again from its result.
        if (freeSlot == windowedProjectors.end())
            freeSlot = windowedProjectors.insert(windowedProjectors.end(), ProjectorSlot());
        freeSlot->window = window;
        freeSlot->projector = projector;
    } else {
        ProjectorSlot &slot = fullscreenProjectors[size_t(monitor)];
        // One projector per monitor: the earlier one is deleted before the new one is stored. Its
        // destroyed handler runs inside the delete, finds the slot already empty and resets it,
        // and the two assignments below then fill it.
        if (QWidget *previous = slot.window.data()) {
            slot.window.clear();
            delete previous;
        }
        slot.window = window;
        slot.projector = projector;
    }
    return window;
}

void TVCBasic::OpenSourceProjector()
{
    OBSSceneItem item = GetCurrentSceneItem();
    if (!item)
        return;
    // sender() is only set while the slot runs in answer to a signal; a direct call would
    // therefore open on monitor 0.
    const int monitor = senderMonitor(sender());
    projectorStep("main/main-menu", QStringLiteral("Fullscreen Projector (Source)"));
    // The source pointer is borrowed from the scene item, which the local variable keeps alive
    // during the call.
    OpenProjector(obs_sceneitem_get_source(item), monitor, QString(), 0);
}

void TVCBasic::OpenSourceWindow()
{
    OBSSceneItem item = GetCurrentSceneItem();
    obs_source_t *source = item ? obs_sceneitem_get_source(item) : nullptr;
    if (!source)
        return;
    projectorStep("main/main-frame", TVCApplication::LocaleText("SourceWindow"));
    OpenProjector(source, -1, QString::fromUtf8(obs_source_get_name(source)), 0);
}

void TVCBasic::OpenSceneProjector()
{
    // The auto-release type gives its reference back when the function returns, after
    // OpenProjector has finished with the source.
    OBSSourceAutoRelease scene = GetCurrentScene();
    if (!scene)
        return;
    const int monitor = senderMonitor(sender());
    projectorStep("main/main-menu", QStringLiteral("Fullscreen Projector(Scene)"));
    OpenProjector(scene, monitor, QString(), 1);
}

void TVCBasic::OpenSceneWindow()
{
    OBSSourceAutoRelease scene = GetCurrentScene();
    if (!scene)
        return;
    projectorStep("main/main-frame", TVCApplication::LocaleText("SceneWindow"));
    OpenProjector(scene, -1, QString::fromUtf8(obs_source_get_name(scene)), 1);
}

void TVCBasic::OpenPreviewProjector()
{
    const int monitor = senderMonitor(sender());
    projectorStep("main/main-menu", QStringLiteral("Fullscreen Projector (Preview)"));
    // The preview, program and multiview kinds are opened with a null source; the kind number
    // alone tells the projector what to show.
    OpenProjector(nullptr, monitor, QString(), 2);
}

void TVCBasic::OpenPreviewWindow()
{
    projectorStep("main/main-frame", TVCApplication::LocaleText("PreviewWindow"));
    OpenProjector(nullptr, -1, TVCApplication::LocaleText("PreviewWindow"), 2);
}

void TVCBasic::OpenStudioProgramProjector()
{
    const int monitor = senderMonitor(sender());
    projectorStep("main/main-menu", QStringLiteral("Studio Program Projector"));
    OpenProjector(nullptr, monitor, QString(), 3);
}

void TVCBasic::OpenStudioProgramWindow()
{
    projectorStep("main/main-frame", TVCApplication::LocaleText("StudioProgramWindow"));
    OpenProjector(nullptr, -1, TVCApplication::LocaleText("StudioProgramWindow"), 3);
}

void TVCBasic::OpenMultiviewProjector()
{
    const int monitor = senderMonitor(sender());
    projectorStep("main/main-menu", QStringLiteral("Multiview Projector"));
    OpenProjector(nullptr, monitor, QString(), 4);
}

void TVCBasic::OpenMultiviewWindow()
{
    projectorStep("main/main-frame", TVCApplication::LocaleText("MultiviewWindowed"));
    OpenProjector(nullptr, -1, TVCApplication::LocaleText("MultiviewWindowed"), 4);
}

void TVCBasic::RebuildMultiviewProjectors()
{
    // Goes through the projector class's own list rather than the slots, so full-screen and
    // windowed multiviews are treated alike.
    for (TVCProjector *projector : TVCProjector::multiviewProjectors())
        projector->RebuildMultiview();
}

// ---- saved with the scene collection

void TVCBasic::SaveProjectors(obs_data_array_t *projectors) const
{
    const auto save = [projectors](const ProjectorSlot &slot) {
        auto *window = qobject_cast<TVCDialogView *>(slot.window.data());
        auto *projector = static_cast<TVCProjector *>(slot.projector);
        // Skips empty slots, such as monitors without a projector or windows closed since.
        if (!window || !projector)
            return;
        const int type = int(projector->GetProjectorType());
        OBSDataAutoRelease item = obs_data_create();
        // Only the source and scene kinds are found again by name, so the others are stored
        // without one.
        if (type == 0 || type == 1) {
            OBSSourceAutoRelease source = projector->GetSource();
            obs_data_set_string(item, "name", source ? obs_source_get_name(source) : "");
        }
        obs_data_set_int(item, "monitor", projector->GetMonitor());
        obs_data_set_int(item, "type", type);
        // The geometry is binary data, and Base64 turns it into text that a string setting can
        // hold.
        obs_data_set_string(item, "geometry", window->saveGeometry().toBase64().constData());
        // The array takes its own reference, so the local one can be released when the lambda
        // ends.
        obs_data_array_push_back(projectors, item);
    };
    for (const ProjectorSlot &slot : fullscreenProjectors)
        save(slot);
    for (const ProjectorSlot &slot : windowedProjectors)
        save(slot);
}

// Turns the loaded records back into windows through OpenProjector, then puts the windowed ones
// where they were.
void TVCBasic::ReopenProjectors()
{
    for (const ProjectorRecord &record : projectorRecords) {
        QWidget *window = nullptr;
        switch (record.type) {
        case 0:
        case 1: {
            OBSSourceAutoRelease source = obs_get_source_by_name(record.name.c_str());
            // A source that is no longer in the collection leaves the window null, and the record
            // is skipped further down.
            if (source)
                window = OpenProjector(source, record.monitor,
                                       record.monitor < 0 ? QString::fromStdString(record.name) : QString(), record.type);
            break;
        }
        case 2: window = OpenProjector(nullptr, record.monitor, TVCApplication::LocaleText("PreviewWindow"), 2); break;
        case 3: window = OpenProjector(nullptr, record.monitor, TVCApplication::LocaleText("StudioProgramWindow"), 3); break;
        case 4: window = OpenProjector(nullptr, record.monitor, TVCApplication::LocaleText("MultiviewWindowed"), 4); break;
        default: break;
        }
        auto *dialog = qobject_cast<TVCDialogView *>(window);
        // The cast gives null for a null window, so this also covers unknown types and monitors
        // that are gone: a record for monitor 2 opens nothing when only two screens exist.
        // Full-screen projectors keep the screen's geometry.
        if (!dialog || record.geometry.empty() || record.monitor >= 0)
            continue;
        if (!dialog->restoreGeometry(QByteArray::fromBase64(QByteArray::fromStdString(record.geometry))))
            continue;
        // A window saved on a screen that has gone comes back in the middle of the desktop.
        if (!TVCApplication::IsRectOnAnyScreen(dialog->geometryOfNormal())) {
            // The centred rectangle takes the size of the main view, or the projector's own size
            // if there is no main view.
            const QWidget *frame = GetMainView() ? GetMainView() : window;
            const QRect centred = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, frame->size(),
                                                      QGuiApplication::primaryScreen()->availableGeometry());
            // The stored normal geometry is replaced along with the current one, so a later
            // restore does not return to the lost position.
            dialog->geometryOfNormal() = centred;
            dialog->setGeometry(centred);
        }
    }
    tvc_info(false, "main/scene", __FILE__, __LINE__, 1, "%d saved projectors reopened",
             static_cast<int>(projectorRecords.size()));
    // The records are used once; a second call opens nothing until new ones are loaded.
    projectorRecords.clear();
}

void TVCBasic::DeleteProjectors()
{
    for (std::vector<ProjectorSlot> *held : {&fullscreenProjectors, &windowedProjectors}) {
        for (ProjectorSlot &slot : *held) {
            // Deleting fires the destroyed handler at once. It only resets slots and neither adds
            // nor removes any, so the loop stays valid. Deleting the null of an empty slot does
            // nothing.
            delete slot.window.data();
            slot = ProjectorSlot();
        }
    }
    // Only the windowed list is emptied. The full-screen one keeps its length because it is
    // indexed by monitor number.
    windowedProjectors.clear();
}
