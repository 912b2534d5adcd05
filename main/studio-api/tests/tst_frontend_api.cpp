// The frontend API object in the running studio: a plug-in built against the studio's frontend
// API library, loaded through the studio's module loading, gets its tools entry and its events;
// the stock and extension slots answer from the main window; the sign-out reaches a loopback
// service; the profile's stale account entry goes.
#include "HttpTestServer.h"
#include "file-helpers.h"
#include "LogCapture.h"
#include "TestEnvironment.h"
#include "TestWait.h"

#include "Auth.h"
#include "TVCApp.h"
#include "TVCBasic.h"
#include "TVCBeautyPlugin.h"
#include "TVCBasicForm.h"
#include "TVCChannelLoginView.h"
#include "TVCDialogView.h"
#include "TVCMainView.h"
#include "TVCNetworkMonitor.h"
#include "TVCSideBar.h"
#include "FrontkitTestPlugin.h"
#include "ModalAnswerer.h"
#include "TVCStudioAPI.h"
#include "TVCToastMsgPopup.h"
#include "TVCUSBWiFiHelpView.h"
#include "app-state.h"
#include "frontkit.h"
#include "global-config.h"
#include "obs-ext.h"
#include "tvc-frontend-api.h"
#include "user-dirs.h"
#include "TestPaths.h"

#include <QAction>
#include <QDockWidget>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <obs-module.h>
#include <util/config-file.h>

#include <sys/utsname.h>

#include <atomic>
#include <memory>
#include <cstdlib>
#include <thread>

namespace {

const QByteArray kGatewayKey = "fapiTestGatewayKey0123456789abcdefghijklmnopqrstuvwxyzABCDEF";
const QString kToken = QStringLiteral("token-of-the-signed-in-user");

void keepNetworkLocal()
{
    for (const char *proxy : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        ::setenv(proxy, "http://127.0.0.1:9", 1);
    ::unsetenv("no_proxy");
    ::unsetenv("NO_PROXY");
}

QString userFolder()
{
    return tvc::test::TestEnvironment::userFolder();
}

void writeFile(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(text);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One copy of the test plug-in, found through its module.
struct PluginCopy {
    obs_module_t *module = nullptr;
    const char *(*takeRecord)() = nullptr;
    bool (*sawMainWindow)() = nullptr;
    void *(*addLateEntry)(const char *) = nullptr;

    bool resolve(const char *name)
    {
        module = obs_get_module(name);
        void *lib = module ? obs_get_module_lib(module) : nullptr;
        if (!lib)
            return false;
        takeRecord = reinterpret_cast<const char *(*)()>(os_dlsym(lib, "tvc_test_plugin_take_record"));
        sawMainWindow = reinterpret_cast<bool (*)()>(os_dlsym(lib, "tvc_test_plugin_saw_main_window"));
        addLateEntry = reinterpret_cast<void *(*)(const char *)>(os_dlsym(lib, "tvc_test_plugin_add_late_entry"));
        return takeRecord && sawMainWindow && addLateEntry;
    }
    QString record() const { return QString::fromUtf8(takeRecord()); }
};

QAction *toolsEntry(TVCBasic *main, const QString &text)
{
    for (QAction *action : main->form()->menuTools->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

// Extension callbacks record "<tag><event>" into the list given as private data.
void recordA(int event, const QList<QVariant> &, void *data)
{
    static_cast<QStringList *>(data)->append(QStringLiteral("a%1").arg(event));
}

void recordB(int event, const QList<QVariant> &, void *data)
{
    static_cast<QStringList *>(data)->append(QStringLiteral("b%1").arg(event));
}

} // namespace

class tst_frontend_api : public QObject {
    Q_OBJECT

    QPointer<TVCBasic> m_main;
    int m_networkCalls = 0;
    TVCStudioAPI *m_api = nullptr;
    QTemporaryDir m_outside;
    std::unique_ptr<QTemporaryDir> m_own;
    PluginCopy m_outsidePlugin;
    PluginCopy m_ownPlugin;
    tvc::test::HttpTestServer m_server;

private slots:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "libobs needs an X display");
        // The signed-in user and the service addresses, as the account and set-up leave them.
        QVERIFY(m_server.start());
        m_server.setDefaultResponse(tvc::test::HttpTestResponse(500, "{}"));
        writeFile(userFolder() + QStringLiteral("/services.ini"),
                  "[Services]\nTalvoLogoutUrl=" + m_server.urlString(QStringLiteral("/logout")).toUtf8()
                      + "\nGatewayKey=" + kGatewayKey + "\n");
        QVERIFY(tvc_write_json_cbor(userFolder() + QStringLiteral("/user/cache"),
                                    QJsonObject{{QStringLiteral("token"), kToken},
                                                {QStringLiteral("authType"), QStringLiteral("email")},
                                                {QStringLiteral("profileThumbnailUrl"), QStringLiteral("http://127.0.0.1:9/p.png")}}));
        try {
            QVERIFY(MakeUserDirs());
            App()->AppInit();
            QVERIFY(App()->TVCInit());
        } catch (const std::string &text) {
            QFAIL(text.c_str());
        }
        m_main = TVCBasic::Get();
        QVERIFY(m_main);
        m_api = static_cast<TVCStudioAPI *>(m_main->api());
        QVERIFY(m_api);

        // The plug-in from a folder of no product, and a copy in the program's own folder,
        // through the main window's filtered module loading.
        QVERIFY(QFile::copy(tvc::test::treePath(TVC_TEST_PLUGIN), m_outside.filePath(QStringLiteral("tvc-fapi-outside.so"))));
        m_own.reset(new QTemporaryDir(QCoreApplication::applicationDirPath() + QStringLiteral("/fapi-own-XXXXXX")));
        QVERIFY(QFile::copy(tvc::test::treePath(TVC_TEST_PLUGIN), m_own->filePath(QStringLiteral("tvc-fapi-own.so"))));
        obs_add_module_path((m_outside.path() + QLatin1Char('/')).toUtf8().constData(),
                            (m_outside.path() + QStringLiteral("/data/%module%")).toUtf8().constData());
        obs_add_module_path((m_own->path() + QLatin1Char('/')).toUtf8().constData(),
                            (m_own->path() + QStringLiteral("/data/%module%")).toUtf8().constData());
        obs_load_all_modules(&TVCBasic::ModuleLoadFilter);
        QVERIFY(m_outsidePlugin.resolve("tvc-fapi-outside"));
        QVERIFY(m_ownPlugin.resolve("tvc-fapi-own"));
    }

    // ---- the library and the plug-in

    void onlyTheStudiosFrontendLibraryIsLoaded()
    {
        const QByteArray maps = readFile(QStringLiteral("/proc/self/maps"));
        QVERIFY(maps.contains("libtvc-frontend-api.so.1"));
        QVERIFY(!maps.contains("libobs-frontend-api"));
        QVERIFY(m_outsidePlugin.sawMainWindow());
        QCOMPARE(obs_frontend_get_main_window(), static_cast<void *>(m_main));
        // The X11 window of the main window.
        QCOMPARE(reinterpret_cast<quintptr>(obs_frontend_get_main_window_handle()), quintptr(m_main->winId()));
        // No tray under a bare X server; the slot answers what the main window holds.
        QCOMPARE(obs_frontend_get_system_tray(), static_cast<void *>(m_main->GetSystemTray()));
    }

    void collectionAndProfileNames()
    {
        const QString current = QString::fromUtf8(config_get_string(App()->GlobalConfig(), "Basic", "SceneCollection"));
        QVERIFY(!current.isEmpty());
        char *name = obs_frontend_get_current_scene_collection();
        QCOMPARE(QString::fromUtf8(name), current);
        bfree(name);
        m_main->SaveProjectImmediately();
        // One allocation with a null entry at its end.
        char **names = obs_frontend_get_scene_collections();
        QStringList collections;
        for (char **n = names; n && *n; ++n)
            collections << QString::fromUtf8(*n);
        bfree(names);
        QVERIFY2(collections.contains(current), qPrintable(collections.join(QLatin1Char(','))));

        char *profile = obs_frontend_get_current_profile();
        char **profiles = obs_frontend_get_profiles();
        QVERIFY(profile && profiles && profiles[0]);
        QCOMPARE(QString::fromUtf8(profiles[0]), QString::fromUtf8(profile));
        QVERIFY(!profiles[1]);
        bfree(profile);
        bfree(profiles);
        // A name no menu entry shows changes nothing.
        obs_frontend_set_current_scene_collection("no such collection");
        QCOMPARE(QString::fromUtf8(config_get_string(App()->GlobalConfig(), "Basic", "SceneCollection")), current);
    }

    void toolsEntriesCarryTheirModulesOrigin()
    {
        QAction *outside = toolsEntry(m_main, QStringLiteral("tvc-fapi-outside.so"));
        QAction *own = toolsEntry(m_main, QStringLiteral("tvc-fapi-own.so"));
        QVERIFY(outside && own);
        QCOMPARE(outside->property("isThirdPartyPlugins"), QVariant(true));
        QCOMPARE(own->property("isThirdPartyPlugins"), QVariant(false));
        QVERIFY(m_main->form()->menuTools->isEnabled());
        // Added by the studio itself, or by the plug-in once loading is over: nothing loads.
        auto *studio = static_cast<QAction *>(obs_frontend_add_tools_menu_qaction("Studio entry"));
        QVERIFY(studio);
        QCOMPARE(studio->property("isThirdPartyPlugins"), QVariant(false));
        auto *late = static_cast<QAction *>(m_outsidePlugin.addLateEntry("Late entry"));
        QCOMPARE(late->property("isThirdPartyPlugins"), QVariant(false));

        m_outsidePlugin.takeRecord();
        outside->trigger();
        QCOMPARE(m_outsidePlugin.record(), QStringLiteral("tools"));
    }

    void pluginCallbacksHearEventsLastRegisteredFirst()
    {
        m_outsidePlugin.takeRecord();
        m_api->on_event(OBS_FRONTEND_EVENT_SCENE_CHANGED);
        m_api->on_event(OBS_FRONTEND_EVENT_EXIT);
        QCOMPARE(m_outsidePlugin.record(), QStringLiteral("B8 A8 B21 A21"));
    }

    void whileACollectionLoadsOnlyVirtualCameraEventsPass()
    {
        // Every event is raised by hand here, also those the go-live coordinator answers with an
        // alert; the alerts are closed.
        tvc::test::ModalAnswerer answerer;
        // A preload callback runs inside the load, where saving is disabled.
        static TVCStudioAPI *api = nullptr;
        static PluginCopy *plugin = nullptr;
        static bool disabled = false;
        static QString heard;
        api = m_api;
        plugin = &m_outsidePlugin;
        auto during = [](obs_data_t *, bool, void *) {
            disabled = TVCBasic::Get()->savingDisabled();
            plugin->takeRecord();
            for (int event = 0; event <= 35; ++event)
                if (event != OBS_FRONTEND_EVENT_SCENE_COLLECTION_CLEANUP)
                    api->on_event(event);
            heard = plugin->record();
        };
        obs_frontend_add_preload_callback(during, nullptr);
        const QByteArray file = QByteArray(config_get_string(App()->GlobalConfig(), "Basic", "SceneCollectionFile"));
        char path[512];
        QVERIFY(GetConfigPath(path, sizeof(path), "TalvoCast/basic/scenes/") > 0);
        m_main->SaveProjectImmediately();
        m_main->LoadSceneCollectionData((QByteArray(path) + file + ".json").constData());
        obs_frontend_remove_preload_callback(during, nullptr);
        QVERIFY(disabled);
        QCOMPARE(heard, QStringLiteral("B33 A33 B34 A34 B35 A35"));
    }

    void saveCallbacksFillTheModulesObject()
    {
        m_outsidePlugin.takeRecord();
        OBSDataAutoRelease modules = obs_data_create();
        m_api->on_save(modules);
        QCOMPARE(QString::fromUtf8(obs_data_get_string(modules, "tvc-test-plugin")), QStringLiteral("kept"));
        m_api->on_load(modules);
        QCOMPARE(m_outsidePlugin.record(), QStringLiteral("save load"));
    }

    // ---- dispatch while the registries change

    void dispatchWalksASnapshot()
    {
        struct State {
            TVCStudioAPI *api;
            QStringList calls;
        };
        static State state;
        state = {m_api, {}};
        static obs_frontend_event_cb late = [](enum obs_frontend_event, void *) { state.calls << "late"; };
        static obs_frontend_event_cb removed = [](enum obs_frontend_event, void *) { state.calls << "removed"; };
        // Called first (last registered): removes itself and the earlier one, adds another.
        static obs_frontend_event_cb changer = [](enum obs_frontend_event, void *) {
            state.calls << "changer";
            state.api->obs_frontend_remove_event_callback(changer, nullptr);
            state.api->obs_frontend_remove_event_callback(removed, nullptr);
            state.api->obs_frontend_add_event_callback(late, nullptr);
        };
        m_api->obs_frontend_add_event_callback(removed, nullptr);
        m_api->obs_frontend_add_event_callback(changer, nullptr);
        m_api->on_event(OBS_FRONTEND_EVENT_SCENE_CHANGED);
        QCOMPARE(state.calls, QStringList{"changer"});
        m_api->on_event(OBS_FRONTEND_EVENT_SCENE_CHANGED);
        QCOMPARE(state.calls, (QStringList{"changer", "late"}));
        m_api->obs_frontend_remove_event_callback(late, nullptr);

        // The same for extension records.
        static QStringList ext;
        ext.clear();
        static tvc_frontend_event_cb selfRemoving = [](int event, const QList<QVariant> &, void *) {
            ext << QStringLiteral("self%1").arg(event);
            state.api->tvc_frontend_remove_event_callback(selfRemoving, nullptr);
            state.api->tvc_frontend_remove_event_callback(recordB, &ext);
            state.api->tvc_frontend_add_event_callback(recordA, &ext);
        };
        m_api->tvc_frontend_add_event_callback(selfRemoving, nullptr);
        m_api->tvc_frontend_add_event_callback(recordB, &ext);
        m_api->tvc_on_event(40, {});
        m_api->tvc_on_event(41, {});
        QCOMPARE(ext, (QStringList{"self40", "a41"}));
        m_api->tvc_frontend_remove_event_callback(recordA, &ext);
    }

    void extensionEventRecords_data()
    {
        QTest::addColumn<QList<int>>("registered");
        QTest::addColumn<QList<int>>("removedWith");
        QTest::addColumn<QStringList>("heard");
        QTest::newRow("removed with the same list") << QList<int>{3, 5} << QList<int>{3, 5} << QStringList{"all7"};
        QTest::newRow("the list in another order stays") << QList<int>{3, 5} << QList<int>{5, 3}
                                                         << QStringList{"all7", "a5"};
    }

    void extensionEventRecords()
    {
        QFETCH(QList<int>, registered);
        QFETCH(QList<int>, removedWith);
        QFETCH(QStringList, heard);
        static QStringList calls;
        calls.clear();
        static tvc_frontend_event_cb all = [](int event, const QList<QVariant> &, void *) {
            calls << QStringLiteral("all%1").arg(event);
        };
        m_api->tvc_frontend_add_event_callback(all, nullptr);
        m_api->tvc_frontend_add_event_callback(registered, recordA, &calls);
        m_api->tvc_frontend_remove_event_callback(removedWith, recordA, &calls);
        m_api->tvc_on_event(7, {});
        m_api->tvc_on_event(5, {});
        m_api->tvc_frontend_remove_event_callback(registered, recordA, &calls);
        m_api->tvc_frontend_remove_event_callback(all, nullptr);
        const QStringList expected = heard.mid(0, 1) + QStringList{"all5"} + heard.mid(1);
        QCOMPARE(calls, expected);
    }

    void anEventForAllAndOneForSeven()
    {
        QStringList calls;
        m_api->tvc_frontend_add_event_callback(recordA, &calls);
        m_api->tvc_frontend_add_event_callback(7, recordB, &calls);
        m_api->tvc_on_event(7, {});
        m_api->tvc_on_event(8, {});
        m_api->tvc_frontend_remove_event_callback(recordA, &calls);
        m_api->tvc_frontend_remove_event_callback(7, recordB, &calls);
        QCOMPARE(calls, (QStringList{"a7", "b7", "a8"}));
    }

    // Stock and extension events have numberings of their own: a listener of one kind, the
    // program's own, a plug-in's or an extension record, never hears the other's event 8.
    void listenersHearOnlyTheirKindOfEvent()
    {
        auto heard = std::make_shared<QStringList>();
        auto live = std::make_shared<bool>(true);
        const auto listener = [heard, live](const QString &tag) {
            return [heard, live, tag](int event, const QVariantList &args, void *) {
                if (*live)
                    *heard << tag + QString::number(event) + (args.isEmpty() ? QString() : QStringLiteral("+"));
            };
        };
        m_api->addEventCallback(listener(QStringLiteral("stock")), nullptr, {8});
        m_api->addEventCallback(listener(QStringLiteral("ext")), nullptr, {8}, TVCStudioAPI::EventKind::Extension);
        QStringList records;
        m_api->tvc_frontend_add_event_callback(8, recordA, &records);
        const auto unregister = qScopeGuard([&] {
            m_api->tvc_frontend_remove_event_callback(8, recordA, &records);
            *live = false;
        });
        m_outsidePlugin.takeRecord();

        m_api->on_event(OBS_FRONTEND_EVENT_SCENE_CHANGED);
        QCOMPARE(*heard, QStringList{"stock8"});
        QCOMPARE(m_outsidePlugin.record(), QStringLiteral("B8 A8"));
        QCOMPARE(records, QStringList{});

        heard->clear();
        m_api->tvc_on_event(8, {true});
        QCOMPARE(*heard, QStringList{"ext8+"});
        QCOMPARE(records, QStringList{"a8"});
        QCOMPARE(m_outsidePlugin.record(), QString());
    }

    // ---- extension slots

    void blacklistTypes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<uint>("type");
        QTest::addColumn<uint>("expected");
        QTest::newRow("driver contains an entry") << "NVIDIA Driver 531.18 beta" << 2u << 2u;
        QTest::newRow("case matters") << "nvidia driver 531.18" << 2u << 64u;
        QTest::newRow("gpu model") << "Radeon HD 5450" << 1u << 1u;
        QTest::newRow("listed on another list only") << "Radeon HD 5450" << 4u << 64u;
        QTest::newRow("third plug-in") << "/opt/x/badplugin.so" << 8u << 8u;
        QTest::newRow("vst") << "SlowVerb" << 16u << 16u;
        QTest::newRow("program") << "capture-tool" << 32u << 32u;
        QTest::newRow("exception key") << "0xC0000005" << 128u << 128u;
        QTest::newRow("exception value is no key") << "access" << 128u << 64u;
        QTest::newRow("type 64") << "Radeon HD 5450" << 64u << 64u;
        QTest::newRow("unknown type") << "Radeon HD 5450" << 3u << 64u;
    }

    void blacklistTypes()
    {
        QFETCH(QString, text);
        QFETCH(uint, type);
        QFETCH(uint, expected);
        BlacklistInfo info;
        info.gpuModels = QStringList{"HD 5450"};
        info.graphicsDrivers = QStringList{"Driver 531"};
        info.thirdPlugins = QStringList{"badplugin"};
        info.vstPlugins = QStringList{"SlowVerb"};
        info.thirdPrograms = QStringList{"capture-tool"};
        info.exceptionTypes.insert(QStringLiteral("0xC0000005"), QStringLiteral("access"));
        QCOMPARE(uint(TVCStudioAPI::blacklistType(info, text, tvc_blacklist_type(type))), expected);
    }

    // An object is registered once; null is refused.
    void loginInfoBounds()
    {
        auto *first = reinterpret_cast<TVCLoginInfo *>(quintptr(0x10));
        auto *second = reinterpret_cast<TVCLoginInfo *>(quintptr(0x20));
        QVERIFY(m_api->tvc_register_login_info(first));
        QVERIFY(m_api->tvc_register_login_info(second));
        QVERIFY(!m_api->tvc_register_login_info(first));
        QVERIFY(!m_api->tvc_register_login_info(nullptr));
        QCOMPARE(m_api->tvc_get_login_info_count(), 2);
        QCOMPARE(m_api->tvc_get_login_info(1), second);
        QCOMPARE(m_api->tvc_get_login_info(-1), nullptr);
        QCOMPARE(m_api->tvc_get_login_info(2), nullptr);
        m_api->tvc_unregister_login_info(first);
        QCOMPARE(m_api->tvc_get_login_info(0), second);
        QCOMPARE(m_api->tvc_get_login_info_count(), 1);
        m_api->tvc_unregister_login_info(reinterpret_cast<TVCLoginInfo *>(quintptr(0x30)));
        m_api->tvc_unregister_login_info(second);
        QCOMPARE(m_api->tvc_get_login_info_count(), 0);
        m_api->tvc_unregister_login_info(first);
    }

    void toplevelViews()
    {
        QWidget *mainView = m_main->GetMainView();
        QVERIFY(mainView && mainView->inherits("TVCMainView"));
        QCOMPARE(m_api->tvc_get_toplevel_view(nullptr), mainView);

        auto *dock = new QDockWidget(QStringLiteral("fapi dock"), m_main);
        auto *inside = new QWidget(dock);
        dock->setWidget(inside);
        m_main->addDockWidget(Qt::RightDockWidgetArea, dock);
        QCOMPARE(m_api->tvc_get_toplevel_view(inside), mainView);
        dock->setFloating(true);
        QCOMPARE(m_api->tvc_get_toplevel_view(inside), static_cast<QWidget *>(dock));
        delete dock;

        TVCDialogView dialog;
        auto *child = new QWidget(&dialog);
        QCOMPARE(m_api->tvc_get_toplevel_view(child), static_cast<QWidget *>(&dialog));
        QWidget orphan;
        QCOMPARE(m_api->tvc_get_toplevel_view(&orphan), mainView);
    }

    // frontkit's toasts end in the main view's store, from the main thread at once and from a
    // worker through the main thread's queue; the count and the clear go the same way.
    void toastsReachTheMainView()
    {
        auto *view = qobject_cast<TVCMainView *>(m_main->GetMainView());
        QVERIFY(view);
        view->toastClear();
        tvc_toast_message(TVC_TOAST_WARNING, QStringLiteral("plain toast"), 5000);
        QCOMPARE(view->getToastCount(), 1);
        QCOMPARE(view->toastPopup()->text(), QStringLiteral("plain toast"));
        tvc_toast_message(TVC_TOAST_WARNING, QStringLiteral("see https://help.example now"),
                          QStringLiteral("https://help.example"), QStringLiteral("help"), 5000);
        QCOMPARE(view->getToastCount(), 2);
        QCOMPARE(view->toastPopup()->text(), QStringLiteral("see help now"));

        std::thread worker([] { tvc_toast_message(TVC_TOAST_INFO, QStringLiteral("from a worker"), 5000); });
        worker.join();
        QVERIFY(tvc::test::waitFor([&] { return view->getToastCount() == 3; }));
        QCOMPARE(m_api->tvc_get_toast_count(), 3);
        tvc_toast_clear();
        QCOMPARE(view->getToastCount(), 0);
        QCOMPARE(m_api->tvc_get_toast_count(), 0);
    }

    // The side bar's buttons through the slots: the ids in the bar's order; a click asks for
    // the feature only when it changes the button's state.
    void sideBarSlotsReachTheMainView()
    {
        auto *view = qobject_cast<TVCMainView *>(m_main->GetMainView());
        QVERIFY(view && view->sideBar());
        QList<int> ids;
        bool shown = false;
        for (const SideBarItemInfo &item : view->getSidebarButtonIds()) {
            ids.append(item.id);
            if (item.id == 4)
                shown = item.showMode;
        }
        QVERIFY(ids.contains(4));
        QCOMPARE(m_api->tvc_get_side_bar_button_ids(), ids);
        QSignalSpy clicked(view->sideBar(), &TVCSideBar::sideBarButtonClicked);
        m_api->tvc_click_side_bar_button(4, shown);
        QCOMPARE(clicked.count(), 0);
        m_api->tvc_click_side_bar_button(4, !shown);
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(clicked.first().first().toInt(), 4);
        view->setLivingMsgViewVisible(false);
    }

    // A plug-in of the studio's own kind calls the live slots through frontkit's table: the phone
    // help opens and closes as the side bar's button does, a usage log reaches the status service
    // under its kind's path, and the channel login view runs over the main view.
    void ownPluginReachesTheLiveSlots()
    {
        tvc::test::FrontkitTestPlugin plugin;
        QVERIFY(plugin.load());
        auto *view = qobject_cast<TVCMainView *>(m_main->GetMainView());
        QVERIFY(view && view->wifiHelpView());
        const bool before = view->wifiHelpView()->isVisible();
        plugin.showMobileHelp();
        QCOMPARE(view->wifiHelpView()->isVisible(), !before);
        plugin.showMobileHelp();
        QCOMPARE(view->wifiHelpView()->isVisible(), before);

        tvc::test::HttpTestServer status;
        QVERIFY(status.start());
        const QString services = userFolder() + QStringLiteral("/services.ini");
        const QByteArray settings = readFile(services);
        writeFile(services, settings + "StatusAddress=" + status.urlString(QStringLiteral("/stat")).toUtf8() + "\n");
        const auto restore = qScopeGuard([&] { writeFile(services, settings); });
        // The status service also gets the frame's quality reports: only the plug-in's posts count.
        const auto posts = [&status]() {
            QList<tvc::test::RecordedRequest> found;
            for (const tvc::test::RecordedRequest &request : status.requests())
                if (QJsonDocument::fromJson(request.body).object().value(QStringLiteral("plugin"))
                    == QStringLiteral("tvc-frontkit-test"))
                    found << request;
            return found;
        };
        // A kind without a path sends nothing; the kind after it is the positive control.
        plugin.sendUsage(11);
        plugin.sendUsage(3);
        QVERIFY(tvc::test::waitFor([&posts]() { return !posts().isEmpty(); }, 10000));
        const QList<tvc::test::RecordedRequest> sent = posts();
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().method, QByteArray("POST"));
        QCOMPARE(sent.first().path, QByteArray("/stat/talvopc/effect/giphy"));
        QVERIFY2(tvc::test::HttpTestServer::verifySignedUrl(sent.first(), kGatewayKey).valid,
                 sent.first().target.constData());

        for (const bool accept : {true, false}) {
            QPointer<TVCChannelLoginView> seen;
            QTimer answerer;
            connect(&answerer, &QTimer::timeout, this, [&seen, accept]() {
                auto *login = qobject_cast<TVCChannelLoginView *>(QApplication::activeModalWidget());
                if (!login)
                    return;
                seen = login;
                if (accept)
                    login->accept();
                else
                    login->close();
            });
            answerer.start(20);
            int value = 7;
            QCOMPARE(plugin.channelLogin(reinterpret_cast<quintptr>(&value)), accept);
            QVERIFY(seen.isNull()); // it lived on the slot's stack
            QCOMPARE(value, 7);
        }
    }

    void laboratoryDispatch_data()
    {
        QTest::addColumn<QString>("page"); // empty: the open button of id, with open
        QTest::addColumn<QString>("id");   // or the action for a detail page
        QTest::addColumn<QString>("param");
        QTest::addColumn<bool>("open");
        QTest::addColumn<QString>("step"); // the face maker's line, or the remote chat's line; empty: none
        const QString face = TVCNetUrlValues::LABORATORY_NEW_BEAUTY_EFFECT_ID_ACT;
        const QString chat = TVCNetUrlValues::LABORATORY_REMOTECHAT_ID_ACT;
        const QString closing = QStringLiteral("remote chat status: call close remote chat method");
        // The remote chat lab is not installed here: opening it says so.
        const QString opening = QStringLiteral("remote chat status: remote chat local dir invalid");
        QTest::newRow("face maker on") << "" << face << "" << true << "";
        QTest::newRow("face maker off") << "" << face << "" << false
                                        << "[NEW Beauty effect] About to close NEW Beauty effect.";
        QTest::newRow("remote chat off") << "" << chat << "" << false << closing;
        QTest::newRow("remote chat on") << "" << chat << "" << true << "";
        QTest::newRow("other lab") << "" << "lab_other" << "" << false << "";
        QTest::newRow("page remote chat") << "remoteChat" << "clickButton" << "openRemoteChat" << false << opening;
        QTest::newRow("page remote chat, other param") << "remoteChat" << "clickButton" << "close" << false << "";
        QTest::newRow("page face maker, any param") << "faceMaker" << "clickButton" << "x" << false
                                                    << "[NEW Beauty effect] User open NEW Beauty effect window.";
        QTest::newRow("page face maker, other action") << "faceMaker" << "hover" << "" << false << "";
    }

    void laboratoryDispatch()
    {
        QFETCH(QString, page);
        QFETCH(QString, id);
        QFETCH(QString, param);
        QFETCH(bool, open);
        QFETCH(QString, step);
        tvc::test::LogCapture log;
        tvc::test::ModalAnswerer answerer; // the warning of a remote chat that is not installed
        if (page.isEmpty())
            m_api->tvc_laboratory_click_open_button(id, open);
        else
            m_api->tvc_laboratory_detail_page_js_event(page, id, param);
        QStringList steps = log.messages("main/beauty_plugin").filter(QRegularExpression("About to close|User open"));
        steps += log.messages("RemoteChatModule").filter(QRegularExpression("call close|local dir invalid"));
        QCOMPARE(steps, step.isEmpty() ? QStringList() : QStringList{step});
        QCOMPARE(TVCBeautyPlugin::instance() != nullptr, page == QLatin1String("faceMaker") && id == QLatin1String("clickButton"));
        TVCBeautyPlugin::release();
        QVERIFY(!m_api->tvc_get_laboratory_use_state(TVCNetUrlValues::LABORATORY_REMOTECHAT_ID_ACT));
    }

    void systemVersionNamesLinux()
    {
        utsname name = {};
        QCOMPARE(uname(&name), 0);
        QStringList numbers;
        for (const QString &part : QString::fromUtf8(name.release).split(QRegularExpression(QStringLiteral("[^0-9]+")),
                                                                         Qt::SkipEmptyParts))
            numbers << part;
        while (numbers.size() < 4)
            numbers << QStringLiteral("0");
        QCOMPARE(m_api->tvc_get_windows_version(), QStringLiteral("Linux ") + numbers.mid(0, 4).join(QLatin1Char('.')));
    }

    void studioModeScenes()
    {
        // Studio mode is on at the first run: the program keeps its scene while the preview shows
        // another.
        QVERIFY(obs_frontend_preview_program_mode_active());
        OBSSourceAutoRelease program = obs_frontend_get_current_scene();
        QCOMPARE(program.Get(), m_main->ProgramSceneSource().Get());
        OBSSourceAutoRelease other = obs_source_create("scene", "fapi preview scene", nullptr, nullptr);
        m_main->SetCurrentScene(other, false);
        OBSSourceAutoRelease preview = obs_frontend_get_current_preview_scene();
        QCOMPARE(preview.Get(), other.Get());
        OBSSourceAutoRelease stillProgram = obs_frontend_get_current_scene();
        QCOMPARE(stillProgram.Get(), program.Get());

        m_main->SetPreviewProgramMode(false);
        QVERIFY(!obs_frontend_preview_program_mode_active());
        OBSSourceAutoRelease noPreview = obs_frontend_get_current_preview_scene();
        QVERIFY(!noPreview);
        OBSSourceAutoRelease current = obs_frontend_get_current_scene();
        OBSSourceAutoRelease windowScene = m_main->GetCurrentScene();
        QCOMPARE(current.Get(), windowScene.Get());
        QVERIFY(!obs_frontend_add_dock(m_main));
    }

    void sceneChangesFromAWorkerThreadWaitForTheMainWindow()
    {
        QVERIFY(!m_main->IsPreviewProgramMode());
        OBSSourceAutoRelease scene = obs_source_create("scene", "fapi worker scene", nullptr, nullptr);
        QVERIFY(scene);
        std::atomic<bool> returned{false};
        QString seen;
        bool added = true;
        std::thread worker([&] {
            obs_frontend_set_current_scene(scene);
            // The main window has made it current before the call returns.
            OBSSourceAutoRelease now = obs_frontend_get_current_scene();
            seen = QString::fromUtf8(now ? obs_source_get_name(now) : "");
            // The main window's own answer.
            added = obs_frontend_add_scene_collection("fapi worker collection");
            returned = true;
        });
        QVERIFY(tvc::test::waitFor([&] { return returned.load(); }, 30000));
        worker.join();
        QCOMPARE(seen, QStringLiteral("fapi worker scene"));
        QVERIFY(added);
        QVERIFY(m_main->SceneCollectionExists("fapi worker collection"));
        QCOMPARE(QString::fromUtf8(config_get_string(App()->GlobalConfig(), "Basic", "SceneCollection")),
                 QStringLiteral("fapi worker collection"));

        // While the application exits, a worker's call returns at once, without the main thread.
        tvc_set_app_exiting(true);
        added = true;
        std::thread late([&] { added = obs_frontend_add_scene_collection("too late"); });
        late.join();
        tvc_set_app_exiting(false);
        QVERIFY(!added);
    }

    void networkCallbacksReachPlugins()
    {
        m_api->tvc_add_network_state_callback([this](bool) { ++m_networkCalls; });
        TVCNetworkMonitor *monitor = TVCNetworkMonitor::Instance();
        QVERIFY(monitor);
        emit monitor->OnNetWorkStateChanged(true);
        QCOMPARE(m_networkCalls, 1);
    }

    // ---- the account

    void authSaveRemovesAStaleKeyOnly()
    {
        char path[512];
        QVERIFY(m_main->GetProfilePath(path, sizeof(path), "basic.ini") > 0);
        config_t *profile = m_main->GetProfileConfig();
        config_set_string(profile, "Auth", "Type", "Twitch");
        QCOMPARE(config_save(profile), CONFIG_SUCCESS);
        QVERIFY(readFile(QString::fromUtf8(path)).contains("[Auth]"));
        Auth::Load();
        QVERIFY(!m_main->auth);
        QCOMPARE(Auth::AuthType("Twitch"), 0);

        Auth::Save();
        const QByteArray after = readFile(QString::fromUtf8(path));
        QVERIFY(!after.contains("Type=Twitch"));
        QVERIFY(!config_has_user_value(profile, "Auth", "Type"));

        // Without the key the file is not touched.
        writeFile(QString::fromUtf8(path), after + "\n; left as it is\n");
        const QByteArray before = readFile(QString::fromUtf8(path));
        Auth::Save();
        QCOMPARE(readFile(QString::fromUtf8(path)), before);
    }

    // ---- the end of the main window: last

    void signOutCleansUpWhenTheServiceFails()
    {
        const QString user = userFolder() + QStringLiteral("/user/");
        for (const QString &name : {QStringLiteral("email"), QStringLiteral("talvoThumbnail.png"),
                                    QStringLiteral("talvo-virtualcam.txt")})
            writeFile(user + name, "x");
        writeFile(userFolder() + QStringLiteral("/sticker/recent/a.png"), "x");
        QCOMPARE(m_api->tvc_talvo_user_thumbnail_path(), user + QStringLiteral("talvoThumbnail.png"));

        tvc::test::LogCapture log;
        tvc_talvo_logout();
        QCOMPARE(m_server.requestCount(), 1);
        const tvc::test::RecordedRequest request = m_server.lastRequest();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path, QByteArray("/logout"));
        const auto signature = tvc::test::HttpTestServer::verifySignedUrl(request, kGatewayKey);
        QVERIFY2(signature.valid, qPrintable(signature.reason));
        QCOMPARE(request.header("Cookie"), QByteArray("NEO_SES=") + kToken.toUtf8());
        QVERIFY(log.contains(QStringLiteral("talvo logout/signout api failed"), "logout"));
        QVERIFY(log.contains(QStringLiteral("del user thumbnnail file is"), "logout"));
        for (const QString &name : {QStringLiteral("email"), QStringLiteral("talvoThumbnail.png"),
                                    QStringLiteral("talvo-virtualcam.txt"), QStringLiteral("cache")})
            QVERIFY2(!QFile::exists(user + name), qPrintable(name));
        QVERIFY(!QDir(userFolder() + QStringLiteral("/sticker")).exists());
        QVERIFY(tvc_is_main_window_closing());
        QVERIFY(log.contains(QStringLiteral("launcher restart registered at exit (update 0)"), "main/update"));
        QVERIFY(m_api->tvc_get_talvo_token().isEmpty());
    }

    void networkCallbacksEndWithTheMainWindow()
    {
        // Registered while the main window lived (networkCallbacksReachPlugins); the sign-out's
        // close took the main frame and the window with it.
        TVCNetworkMonitor *monitor = TVCNetworkMonitor::Instance();
        if (m_main)
            delete m_main.data();
        QVERIFY(m_main.isNull());
        emit monitor->OnNetWorkStateChanged(false);
        QCOMPARE(m_networkCalls, 1);

        // With the main window gone the registries stay and the slots answer empty, at once.
        QCOMPARE(obs_frontend_get_main_window(), nullptr);
        bool added = true;
        std::thread worker([&] { added = obs_frontend_add_scene_collection("gone"); });
        worker.join();
        QVERIFY(!added);
        m_api->obs_frontend_add_event_callback(nullptr, nullptr);
        m_api->obs_frontend_remove_event_callback(nullptr, nullptr);
    }

    // A new object replaces the registered one, which goes at once as its window is gone; the
    // last goes at Release, unregistered first. Each takes its listeners with it.
    void replacedAndReleasedObjectsAreDeleted()
    {
        QVERIFY(m_main.isNull());
        auto token = std::make_shared<int>(0);
        const auto listener = [token](int, const QVariantList &, void *) {};
        m_api->addEventCallback(listener, nullptr, {});
        QCOMPARE(token.use_count(), 3);

        TVCStudioAPI *next = TVCStudioAPI::Create(nullptr);
        m_api = nullptr;
        QCOMPARE(token.use_count(), 2);
        QCOMPARE(tvc_frontend_get_callbacks(), next);
        next->addEventCallback(listener, nullptr, {});
        QCOMPARE(token.use_count(), 3);

        TVCStudioAPI::Release();
        QCOMPARE(token.use_count(), 2);
        QVERIFY(!tvc_frontend_get_callbacks());
        QCOMPARE(obs_frontend_get_main_window(), nullptr);
        TVCStudioAPI::Release();
    }
};

int main(int argc, char *argv[])
{
    keepNetworkLocal();
    tvc::test::TestEnvironment environment;
    QDir().mkpath(tvc::test::TestEnvironment::userFolder() + QStringLiteral("/crashDump"));
    TVCApp application(argc, argv, nullptr);
    tst_frontend_api tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return tvc::test::exec(&tc, argc, argv);
}

#include "tst_frontend_api.moc"
