#pragma once
// A main window in a main frame over real libobs, with one current scene whose item signals are
// connected as the scene code connects them, for the tests of the item, clipboard, view and
// notice actions; and an answerer for the alerts they ask.

#include "ObsStockModule.h"
#include "ObsTestVideo.h"
#include "SourceTree.h"
#include "TVCAlertView.h"
#include "TVCApp.h"
#include "TVCBasic.h"
#include "TVCBasicForm.h"
#include "TVCMainView.h"
#include "TVCSceneDataMgr.h"
#include "TVCSceneListView.h"
#include "QueuedAlerts.h"
#include "TestEnvironment.h"
#include "TestWait.h"
#include "user-dirs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <obs.hpp>

#include <initializer_list>
#include <vector>

namespace tvc::test {

class ItemsTestStage {
public:
    TVCMainView *frame = nullptr;
    TVCBasic *main = nullptr;
    OBSScene scene;

    // Starts libobs on a canvas of cx by cy with the stock colour source and builds the window.
    bool start(uint32_t cx = 1280, uint32_t cy = 720)
    {
        auto *app = static_cast<TVCApp *>(qApp);
        QDir().mkpath(TestEnvironment::userFolder() + QStringLiteral("/basic/profiles/Untitled"));
        if (!MakeUserDirs() || !app->InitGlobalConfig()) {
            qWarning("no user folders or global configuration");
            return false;
        }
        config_set_string(app->GlobalConfig(), "Basic", "ProfileDir", "Untitled");
        if (!TVCApp::StartupOBS("en-US", nullptr) || resetTestVideo(cx, cy) != OBS_VIDEO_SUCCESS) {
            qWarning("libobs did not start");
            return false;
        }
        started = true;
        if (!loadStockModule("image-source")) {
            qWarning("no image-source module");
            return false;
        }
        frame = new TVCMainView(nullptr, TVCDpiHelper());
        main = new TVCBasic(frame, TVCDpiHelper());
        return true;
    }

    void stop()
    {
        itemSignals.clear();
        scene = nullptr;
        delete frame;
        frame = nullptr;
        main = nullptr;
        if (started)
            tvc::test::shutdownObs();
    }

    SourceTree *sources() const { return main->form()->sources; }

    // A new current scene, its tile in the scene panel and its item signals connected.
    obs_scene_t *newScene(const char *name)
    {
        clearScenes();
        OBSSceneAutoRelease made = obs_scene_create(name);
        scene = made.Get();
        addTile(made);
        main->SetCurrentScene(obs_scene_get_source(scene));
        sources()->ReloadItems(scene);
        return scene;
    }

    // A further scene with a tile and its signals, not made current.
    void addTile(obs_scene_t *other)
    {
        obs_source_t *source = obs_scene_get_source(other);
        main->form()->scenesFrame->AddSceneItem(QString::fromUtf8(obs_source_get_name(source)), source, true);
        connectItemSignals(itemSignals, source, main);
    }

    // The scene's item signals to the window, as the scene code connects them.
    static void connectItemSignals(std::vector<OBSSignal> &connections, obs_source_t *scene, TVCBasic *window)
    {
        signal_handler_t *handler = obs_source_get_signal_handler(scene);
        connections.emplace_back(handler, "item_add", TVCBasic::OnItemAddSignal, window);
        connections.emplace_back(handler, "item_remove", TVCBasic::OnItemRemoveSignal, window);
        connections.emplace_back(handler, "item_select", TVCBasic::OnItemSelectSignal, window);
        connections.emplace_back(handler, "item_deselect", TVCBasic::OnItemDeselectSignal, window);
        connections.emplace_back(handler, "reorder", TVCBasic::OnReorderSignal, window);
    }

    void clearScenes()
    {
        sources()->Clear();
        main->SetCurrentScene(nullptr);
        main->form()->scenesFrame->ClearSceneItems();
        TVCSceneDataMgr::instance()->deleteAllData();
        itemSignals.clear();
        scene = nullptr;
        QCoreApplication::processEvents();
    }

    // A colour source of cx by cy in the target scene (the current one by default).
    obs_sceneitem_t *addColour(const char *name, int cx = 64, int cy = 64, obs_scene_t *target = nullptr)
    {
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_int(settings, "width", cx);
        obs_data_set_int(settings, "height", cy);
        OBSSourceAutoRelease source = obs_source_create("color_source_v3", name, settings, nullptr);
        return obs_scene_add(target ? target : scene.Get(), source);
    }

    // Selects exactly these items in libobs and their rows, the first one current.
    void select(std::initializer_list<obs_sceneitem_t *> items)
    {
        sources()->ReloadItems(scene);
        deselectAll(scene);
        sources()->clearSelection();
        for (obs_sceneitem_t *item : items)
            obs_sceneitem_select(item, true);
        bool first = true;
        for (int row = 0; row < sources()->count(); ++row) {
            OBSSceneItem rowItem = sources()->Get(row);
            for (obs_sceneitem_t *item : items) {
                if (rowItem.Get() != item)
                    continue;
                const QModelIndex index = sources()->model()->index(row, 0);
                sources()->selectionModel()->select(index, QItemSelectionModel::Select);
                if (first)
                    sources()->selectionModel()->setCurrentIndex(index, QItemSelectionModel::Current);
                first = false;
            }
        }
        QCoreApplication::processEvents();
    }

    static void deselectAll(obs_scene_t *target)
    {
        obs_scene_enum_items(
            target,
            [](obs_scene_t *, obs_sceneitem_t *item, void *) {
                obs_sceneitem_select(item, false);
                if (obs_sceneitem_is_group(item))
                    deselectAll(obs_sceneitem_group_get_scene(item));
                return true;
            },
            nullptr);
    }

    static int itemCount(obs_scene_t *target)
    {
        int count = 0;
        obs_scene_enum_items(
            target,
            [](obs_scene_t *, obs_sceneitem_t *, void *param) {
                ++*static_cast<int *>(param);
                return true;
            },
            &count);
        return count;
    }

private:
    std::vector<OBSSignal> itemSignals;
    bool started = false;
};

// Answers every alert that shows while it lives with the button, keeping their texts.
class AlertAnswer {
public:
    explicit AlertAnswer(QDialogButtonBox::StandardButton button)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this, button]() {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                auto *alert = qobject_cast<TVCAlertView *>(widget);
                if (!alert || !alert->isVisible())
                    continue;
                QString text;
                for (QLabel *label : alert->findChildren<QLabel *>())
                    text += label->text() + QLatin1Char('\n');
                texts << text;
                if (auto *box = alert->findChild<QDialogButtonBox *>(); box && box->button(button))
                    box->button(button)->click();
                else
                    alert->done(int(button));
            }
        });
        m_timer.start(20);
    }
    QStringList texts;

private:
    QTimer m_timer;
};

// Waits until at least `count` alerts of the alert queue are on screen and the queue is empty,
// then closes them all and gives them as "title: text".
inline QStringList takeQueuedAlerts(TVCBasic *main, int count)
{
    if (!waitFor([&] { return main->sourceNotices().isEmpty() && queuedAlerts().size() >= count; }))
        return {QStringLiteral("(the queued alerts did not show)")};
    QCoreApplication::processEvents();
    QStringList texts;
    for (TVCAlertView *alert : queuedAlerts()) {
        auto *message = alert->findChild<QLabel *>(QStringLiteral("message"));
        texts << alert->windowTitle() + QStringLiteral(": ") + (message ? message->text() : QString());
        alert->close();
    }
    texts.sort();
    return texts;
}

} // namespace tvc::test
