// The main window's start-up against real libobs and the stock modules: one real first run in
// this process, and in child processes of this program the runs that need a libobs of their
// own (an earlier user's profile, a module filter that refuses the services module, a missing
// graphics module).
#include "LogCapture.h"
#include "ObsTestVideo.h"
#include "TestEnvironment.h"
#include "TestWait.h"

#include "Registry.h"
#include "TVCAction.h"
#include "TVCApp.h"
#include "TVCBasic.h"
#include "TVCLaboratoryManage.h"
#include "TVCMainView.h"
#include "TVCProjector.h"
#include "TVCVarnoData.h"
#include "global-config.h"
#include "init-exception-code.h"
#include "obs-ext.h"
#include "paths.h"
#include "tvc-version.h"
#include "user-dirs.h"
#include "TestPaths.h"
#include "TestWindowWait.h"

#include <QDir>
#include <QLayout>
#include <QPointer>
#include <QTest>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <obs-module.h>
#include <util/config-file.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// libobs's services module looks for updates on the network: keep it on this machine.
void keepNetworkLocal()
{
    // Port 9 on the loopback address stands in for every proxy, and the overwrite flag 1 replaces
    // proxies inherited from the shell. The two no_proxy variables are removed because a host
    // listed there would bypass the proxy and be reached directly.
    for (const char *proxy : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        ::setenv(proxy, "http://127.0.0.1:9", 1);
    ::unsetenv("no_proxy");
    ::unsetenv("NO_PROXY");
}

// The unchecked cast holds because main() and runScenario() each construct a TVCApp before
// anything calls this. A call before that would get a null pointer.
TVCApp *app()
{
    return static_cast<TVCApp *>(qApp);
}

// The variable is read at each call, so in a child process the path follows the folder that
// childEnvironment() chose. A child given root/config works in root/config/TalvoCast.
QString userFolder()
{
    return qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/TalvoCast");
}

// Creates the parent folders and replaces any earlier content. QVERIFY returns from this helper
// only: if the file can't be opened the running test is marked failed, but its caller carries on.
// The file is closed, and so flushed, when the function returns.
void writeFile(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

// The file is written before the document is dropped, so the next initVarnoData() has to read the
// new answers instead of those of an earlier data row.
void writeVarno(const QJsonObject &data)
{
    writeFile(userFolder() + QStringLiteral("/user/varno.json"), QJsonDocument(data).toJson());
    // The store reads its files only while it holds no document.
    TVCVarnoData::instance()->clearDocument();
}

// A video encoder of the codec "hevc" that is never created.
void registerTestHevcEncoder()
{
    // The static is filled once, while the registration below runs at each call. The HEVC test
    // calls this for every data row, and libobs refuses an id it already holds, so the repeats
    // change nothing.
    static obs_encoder_info info = [] {
        obs_encoder_info i = {};
        i.id = "tvc_test_hevc";
        i.type = OBS_ENCODER_VIDEO;
        i.codec = "hevc";
        i.get_name = [](void *) -> const char * { return "Test HEVC"; };
        // Returning null makes any creation fail. The test needs the registered id and its codec
        // name, not a working encoder.
        i.create = [](obs_data_t *, obs_encoder_t *) -> void * { return nullptr; };
        i.destroy = [](void *) {};
        i.encode = [](void *, encoder_frame *, encoder_packet *, bool *) { return false; };
        return i;
    }();
    obs_register_encoder(&info);
}

// ---- child scenarios: each prints "key=value" lines and returns its exit code

void print(const char *key, const QString &value)
{
    // One line per value, so a value must not hold a line break: runChild() splits the output at
    // line ends. The flush matters because stdout is a pipe here and buffered in blocks; what was
    // printed still reaches the parent if the process later dies.
    std::printf("%s=%s\n", key, value.toUtf8().constData());
    std::fflush(stdout);
}

// Runs the same three steps as initTestCase() and turns each outcome into a number: 0 started, 1
// TVCInit() said no, 2 a text was thrown, 3 no user folders, otherwise the value of the
// init_exception_code. Thrown text is also printed under "text". Callers print the number because
// a process exit status keeps only its low eight bits.
int startStudio()
{
    try {
        if (!MakeUserDirs())
            return 3;
        app()->AppInit();
        return app()->TVCInit() ? 0 : 1;
    } catch (init_exception_code code) {
        return int(code);
    } catch (const char *text) {
        print("text", QString::fromUtf8(text));
        return 2;
    } catch (const std::string &text) {
        print("text", QString::fromStdString(text));
        return 2;
    }
}

// Reports what the start made of the profile that the parent wrote beforehand. The code is printed
// even when the start fails. Without a main window the other lines are missing, and the parent's
// comparisons then fail on empty strings.
int earlierRunScenario()
{
    const int code = startStudio();
    print("code", QString::number(code));
    if (code != 0)
        return 1;
    if (TVCBasic *main = TVCBasic::Get()) {
        print("encoder", QString::fromUtf8(config_get_string(main->GetProfileConfig(), "AdvOut", "Encoder")));
        print("studioMode", QString::number(main->IsPreviewProgramMode()));
        obs_video_info ovi = {};
        obs_get_video_info(&ovi);
        // Gives for example "1280x720 640x360 60/1": base size, output size, then frame rate as
        // numerator and denominator.
        print("video", QStringLiteral("%1x%2 %3x%4 %5/%6")
                           .arg(ovi.base_width).arg(ovi.base_height).arg(ovi.output_width).arg(ovi.output_height)
                           .arg(ovi.fps_num).arg(ovi.fps_den));
    }
    return code;
}

// The check is installed before the start because modules are loaded during it. It turns away one
// file, and the leading slash in the suffix keeps a name that merely ends in the same letters from
// matching. The exit code is 0 whatever the start returned; the parent judges the printed values.
int refusedServicesScenario()
{
    TVCLaboratoryManage::instance()->setLoadCheckForTest(
        [](const QString &binPath) { return !binPath.endsWith(QLatin1String("/rtmp-services.so")); });
    // Capturing begins before the start so that the lines logged while modules load and while the
    // service is set up are both counted.
    tvc::test::LogCapture log;
    const int code = startStudio();
    print("code", QString::number(code));
    print("refused", QString::number(log.count(QStringLiteral("plugins for the app not loaded bin_path"), "main/main-frame")));
    print("serviceLine", QString::number(log.count(QStringLiteral("Failed to initialize service"), "main/main-frame")));
    print("loaded", QString::number(obs_get_module("rtmp-services") != nullptr));
    return 0;
}

// Starts libobs alone, without the application's own start, since only the video reset and the
// translation of its result are wanted. The module name belongs to no library, so the reset can't
// load its graphics.
int missingGraphicsScenario()
{
    if (!TVCApp::StartupOBS("en-US", nullptr))
        return 1;
    obs_video_info ovi = tvc::test::testVideoInfo();
    ovi.graphics_module = "libobs-tvc-missing.so";
    const int reset = obs_reset_video(&ovi);
    // The capture opens after the reset, so the count covers what VideoResetExceptionCode() logs
    // and not what libobs wrote about the failed load.
    tvc::test::LogCapture log;
    const int code = TVCBasic::VideoResetExceptionCode(reset);
    print("reset", QString::number(reset));
    print("code", QString::number(code));
    print("line", QString::number(log.count(QStringLiteral("Failed to initialize video:  Graphics module not found"),
                                            "main/main-frame")));
    return 0;
}

// A start with test mode's device-failure switch set: the start fails on it, once.
int deviceFailureScenario()
{
    // The switch lives in the registry store of the child's own user folder and must be set before
    // startStudio(). The switch is read back after the start to show whether the failure consumed
    // it, and the video query shows whether a video was left behind.
    const QString key = tvc_product_registry_key();
    tvc::platform::setRegistryValue(key, QStringLiteral("TestMode"), QStringLiteral("true"));
    tvc::platform::setRegistryValue(key, QStringLiteral("CreateDeviceFailPop"), QStringLiteral("true"));
    print("code", QString::number(startStudio()));
    obs_video_info ovi = {};
    print("video", QString::number(obs_get_video_info(&ovi)));
    print("switch", tvc::platform::registryValue(key, QStringLiteral("CreateDeviceFailPop")).toString());
    return 0;
}

// "type=… monitor=… name=… title=… at=x,y wxh" of a projector window; the name of a source or
// scene projector only (a preview follows the current scene as it draws).
QString describeProjector(QWidget *window, QWidget *projectorWidget)
{
    // The widget must be the projector of a slot, not its window: the cast is unchecked. The
    // window supplies the title and the place, the projector supplies type, monitor and source.
    auto *projector = static_cast<TVCProjector *>(projectorWidget);
    const int type = int(projector->GetProjectorType());
    // Types other than 0 and 1 leave the source null, which gives an empty name below. The
    // auto-release type gives back the reference taken from GetSource() when the function returns.
    OBSSourceAutoRelease source = type == 0 || type == 1 ? projector->GetSource() : nullptr;
    const QRect at = window->geometry();
    return QStringLiteral("type=%1 monitor=%2 name=%3 title=%4 at=%5,%6 %7x%8")
        .arg(type)
        .arg(projector->GetMonitor())
        .arg(QString::fromUtf8(source ? obs_source_get_name(source) : ""), window->windowTitle())
        .arg(at.x()).arg(at.y()).arg(at.width()).arg(at.height());
}

// With "Save projectors" on, a scene projector in a window and a full-screen preview, then the
// studio closes as the user closes it.
int projectorsOpenScenario()
{
    // The exit codes tell the parent how far the run came: 1 the studio did not start, 2 a
    // projector did not open, 3 a window was not shown in time, 0 the whole run was done.
    if (startStudio() != 0)
        return 1;
    TVCBasic *main = TVCBasic::Get();
    // This has to be set before the close, as the close is what saves the open projectors for the
    // next start.
    config_set_bool(app()->GlobalConfig(), "BasicWindow", "SaveProjectors", true);
    OBSSourceAutoRelease scene = main->GetCurrentScene();
    // The second argument is the monitor, with -1 for an ordinary window, and the last one is the
    // type that describeProjector() prints: 1 for the scene here, 2 for the preview below.
    // QPointer turns null when its window is deleted, which the count at the end relies on.
    QPointer<QWidget> windowed = main->OpenProjector(scene, -1, QString::fromUtf8(obs_source_get_name(scene)), 1);
    QPointer<QWidget> fullScreen = main->OpenProjector(nullptr, 0, QString(), 2);
    if (!windowed || !fullScreen)
        return 2;
    windowed->setGeometry(140, 160, 520, 300);
    // A window system applies geometry asynchronously, so the windows must be on screen before
    // their place and size are read.
    if (!tvc::test::waitForWindowExposed(windowed.data()) || !tvc::test::waitForWindowExposed(fullScreen.data()))
        return 3;
    print("windowed", describeProjector(windowed, main->windowedProjectorSlots().front().projector));
    print("fullScreen", describeProjector(fullScreen, main->fullscreenProjector(0).projector));
    // The close is queued, not called, so that it runs inside the loop that exec() starts. Called
    // directly, it would be over before there was a loop for it to end.
    QMetaObject::invokeMethod(app()->GetMainView(), "close", Qt::QueuedConnection);
    app()->exec();
    // The close deleted the projector windows before the main window went.
    print("left", QString::number(int(!windowed.isNull()) + int(!fullScreen.isNull())));
    return 0;
}

// The next start: the projectors the close saved.
int projectorsBackScenario()
{
    // Runs in the same user folder as projectorsOpenScenario() and prints the same descriptions,
    // so the parent can compare the two runs line by line.
    if (startStudio() != 0)
        return 1;
    TVCBasic *main = TVCBasic::Get();
    int windowedCount = 0;
    for (const TVCBasic::ProjectorSlot &slot : main->windowedProjectorSlots()) {
        // A slot may be empty; it is skipped and not counted, so the count is that of windows
        // really open.
        if (!slot.window)
            continue;
        ++windowedCount;
        if (!tvc::test::waitForWindowExposed(slot.window.data()))
            return 2;
        print("windowed", describeProjector(slot.window, slot.projector));
    }
    // A missing full-screen projector is not an error here. No line is printed, and the parent's
    // comparison with the first run's description then fails.
    const TVCBasic::ProjectorSlot &fullScreen = main->fullscreenProjector(0);
    if (fullScreen.window) {
        if (!tvc::test::waitForWindowExposed(fullScreen.window.data()))
            return 3;
        print("fullScreen", describeProjector(fullScreen.window, fullScreen.projector));
    }
    print("windowedCount", QString::number(windowedCount));
    return 0;
}

// Picks a scenario by the name after "--scenario"; main() has checked that argv[2] exists. Each
// scenario gets a process of its own because libobs and the application are started once per
// process here.
int runScenario(int argc, char *argv[])
{
    QDir().mkpath(userFolder() + QStringLiteral("/crashDump"));
    // Qt is shown the program name alone, so it does not see the scenario arguments. QApplication
    // keeps a reference to this count, so the variable must live as long as the application object
    // below.
    int qtArgc = 1;
    TVCApp application(qtArgc, argv, nullptr);
    const QByteArray name = argv[2];
    Q_UNUSED(argc)
    if (name == "earlier-run")
        return earlierRunScenario();
    if (name == "refused-services")
        return refusedServicesScenario();
    if (name == "missing-graphics")
        return missingGraphicsScenario();
    if (name == "device-failure")
        return deviceFailureScenario();
    if (name == "projectors-open")
        return projectorsOpenScenario();
    if (name == "projectors-back")
        return projectorsBackScenario();
    // An unknown name ends with a number that no scenario returns, so a misspelt name is told
    // apart from a failed start.
    return 100;
}

// The exit code stays -1 for a child that did not start, ran out of time or crashed, which no
// scenario returns. Values come from the child's "key=value" lines; if a key is printed twice, the
// later value stays.
struct ChildResult {
    int exitCode = -1;
    QMap<QString, QString> values;
};

// Runs this same program again with a scenario name and collects what it printed. The call blocks
// until the child has ended, so the caller may read the child's files straight afterwards.
ChildResult runChild(const QString &scenario, const QProcessEnvironment &env)
{
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments({QStringLiteral("--scenario"), scenario});
    // The child's stderr goes on to this process's stderr, where it can be read in the test log.
    // Its stdout is kept apart for the "key=value" lines.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start();
    ChildResult result;
    // The limit is 180000 ms, three minutes. A child still running then is killed and waited for,
    // so that no process is left behind, and the result keeps -1 and no values.
    if (!child.waitForFinished(180000)) {
        child.kill();
        child.waitForFinished();
        return result;
    }
    result.exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        // The line is cut at its first '=', so a value may hold more of them: "windowed=type=1
        // monitor=-1" gives the key "windowed" and the value "type=1 monitor=-1". Lines without
        // '=' or starting with it are dropped.
        const int eq = line.indexOf('=');
        if (eq > 0)
            result.values.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
    }
    return result;
}

// A fresh user folder for a child, beside this test's own.
QProcessEnvironment childEnvironment(const QString &root)
{
    // Starting from this process's environment keeps DISPLAY and the proxies set by
    // keepNetworkLocal(). Only the home and XDG folders are replaced, so that two children share
    // state exactly when they are given the same root.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *sub : {"home", "config", "cache", "data"})
        QDir().mkpath(root + QLatin1Char('/') + QLatin1String(sub));
    env.insert(QStringLiteral("HOME"), root + QStringLiteral("/home"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/cache"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
    return env;
}

} // namespace

// The test functions share one started application and one libobs, and Qt Test runs them in the
// order they are declared. The first-run checks therefore stand near the front, before others
// change the profile, and a function that changes profile, audio or video puts it back before its
// checks, since a failed check returns at once. The object keeps a plain pointer to the main
// window and does not delete it.
class tst_startup : public QObject {
    Q_OBJECT

    TVCBasic *m_main = nullptr;
    // Texts handed to the action sender since the start. A test that counts them clears the list
    // first, because the start-up or earlier tests may have sent some.
    QStringList m_sentActions;

private slots:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "libobs needs an X display");
        // The sender captures this object, so the object must outlive the last action sent. It is
        // registered before the start so that actions sent during the start land in the list too.
        tvc_register_action_sender([this](const QString &text) { m_sentActions.append(text); }, [] { return true; });
        try {
            QVERIFY(MakeUserDirs());
                app()->AppInit();
            QVERIFY(app()->TVCInit());
        } catch (const std::string &text) {
            QFAIL(text.c_str());
        }
        m_main = TVCBasic::Get();
        QVERIFY(m_main);
    }

    // The main window is made inside the frame's content area and laid out there, its frame
    // the view it reports.
    void mainWindowIsLaidOutInTheFramesContent()
    {
        auto *view = qobject_cast<TVCMainView *>(app()->GetMainView());
        QVERIFY(view);
        QCOMPARE(m_main->GetMainView(), static_cast<QWidget *>(view));
        QCOMPARE(m_main->parentWidget(), view->content());
        QVERIFY(view->content()->layout());
        QVERIFY(view->content()->layout()->indexOf(m_main) >= 0);
        QVERIFY(view->isVisible() && m_main->isVisible());
        // The layout may do its work in a later turn of the event loop, so the comparison is
        // retried. The margins are left 5, top 0, right 5, bottom 5: a content area of 1000 by 600
        // leaves the main window 990 by 595 at x 5, y 0.
        QTRY_COMPARE(m_main->geometry(), view->content()->contentsRect().marginsRemoved(QMargins(5, 0, 5, 5)));
    }

    // ---- the profile

    void firstRunWritesTheScreenSizesAndStartsInStudioMode()
    {
        // Xvfb's screen is 1920 by 1080: base and output are written at that size, and the
        // registered output default is the scaled 1280 by 720.
        char path[512];
        QVERIFY(m_main->GetProfilePath(path, sizeof(path), "basic.ini") > 0);
        // The file is opened a second time, apart from the profile the window holds in memory, so
        // these checks prove what was saved. Opening fails if the first run wrote no file.
        config_t *onDisk = nullptr;
        QCOMPARE(config_open(&onDisk, path, CONFIG_OPEN_EXISTING), CONFIG_SUCCESS);
        QCOMPARE(config_get_uint(onDisk, "Video", "BaseCX"), 1920u);
        QCOMPARE(config_get_uint(onDisk, "Video", "BaseCY"), 1080u);
        QCOMPARE(config_get_uint(onDisk, "Video", "OutputCX"), 1920u);
        QCOMPARE(config_get_uint(onDisk, "Video", "OutputCY"), 1080u);
        QCOMPARE(QString::fromUtf8(config_get_string(onDisk, "General", "Name")),
                 QString::fromUtf8(config_get_string(app()->GlobalConfig(), "Basic", "Profile")));
        config_close(onDisk);
        // Defaults are held in memory beside the user values, so they are read from the window's
        // own profile. The stored value 1920 by 1080 wins over this default when the output size
        // is asked for.
        QCOMPARE(config_get_default_uint(m_main->GetProfileConfig(), "Video", "OutputCX"), 1280u);
        QCOMPARE(config_get_default_uint(m_main->GetProfileConfig(), "Video", "OutputCY"), 720u);

        obs_video_info ovi = {};
        QVERIFY(obs_get_video_info(&ovi));
        QCOMPARE(ovi.base_width, 1920u);
        QCOMPARE(ovi.output_height, 1080u);
        QCOMPARE(ovi.fps_num, 30u);
        QCOMPARE(ovi.output_format, VIDEO_FORMAT_NV12);
        QCOMPARE(ovi.colorspace, VIDEO_CS_601);
        obs_audio_info ai = {};
        QVERIFY(obs_get_audio_info(&ai));
        QCOMPARE(ai.samples_per_sec, 48000u);
        QCOMPARE(ai.speakers, SPEAKERS_STEREO);

        QVERIFY(m_main->IsPreviewProgramMode());
        // The next check alone could be met by a default. This one requires that the first run
        // stored studio mode as a user value.
        QVERIFY(config_has_user_value(app()->GlobalConfig(), "BasicWindow", "PreviewProgramMode"));
        QVERIFY(config_get_bool(app()->GlobalConfig(), "BasicWindow", "PreviewProgramMode"));
        QVERIFY(config_get_bool(app()->GlobalConfig(), "General", "FirstRun"));
        // In studio mode the program still goes out.
        OBSSourceAutoRelease program = obs_get_output_source(0);
        QVERIFY(program);
        // Start-up ends with saving allowed, and the first collection reaches its file.
        QVERIFY(!m_main->savingDisabled());
        char scenes[512];
        // The path ends in a slash, so the collection's file name from the global config and
        // ".json" can simply be appended.
        QVERIFY(GetConfigPath(scenes, sizeof(scenes), "TalvoCast/basic/scenes/") > 0);
        const QString collection = QString::fromUtf8(scenes)
            + QString::fromUtf8(config_get_string(app()->GlobalConfig(), "Basic", "SceneCollectionFile"))
            + QStringLiteral(".json");
        // The collection need not be on disk the moment the start returns, so the file is waited
        // for while events are handled.
        QVERIFY2(tvc::test::waitFor([&] { return QFile::exists(collection); }), qPrintable(collection));

        // Each call gives a new reference to the data kept for that module, released when the
        // variable goes out of scope.
        OBSDataAutoRelease camera = obs_plugin_get_private_data("dshow_input");
        QVERIFY(camera);
        QCOMPARE(QString::fromUtf8(obs_data_get_string(camera, "version")), QString::fromLatin1(tvc_version_text()));
        QCOMPARE(obs_data_get_int(camera, "camera_auto_restart_times"), 3);
        OBSDataAutoRelease browser = obs_plugin_get_private_data("browser_source");
        QVERIFY(browser && obs_data_get_int(browser, "talvo_hwnd") != 0);
    }

    // Columns: screen size, the older-defaults flag, then the base size and output size stored in
    // the file and the output size registered as default. The registered sizes have at most 1280 x
    // 720 = 921600 pixels. For 1280x1024, dividing by 1.25 gives 1024 by 819.2, cut to 819, which
    // is 838656 pixels.
    void scaledSize_data()
    {
        QTest::addColumn<uint>("cx");
        QTest::addColumn<uint>("cy");
        QTest::addColumn<bool>("pre19");
        QTest::addColumn<QSize>("base");
        QTest::addColumn<QSize>("output");
        QTest::addColumn<QSize>("registered");
        // Without the older defaults a screen above 1920 by 1080 is held to that size for both
        // base and output.
        QTest::newRow("2560x1440") << 2560u << 1440u << false << QSize(1920, 1080) << QSize(1920, 1080) << QSize(1280, 720);
        QTest::newRow("1600x900") << 1600u << 900u << false << QSize(1600, 900) << QSize(1280, 720) << QSize(1280, 720);
        QTest::newRow("1280x1024") << 1280u << 1024u << false << QSize(1280, 1024) << QSize(1024, 819) << QSize(1024, 819);
        QTest::newRow("1280x720") << 1280u << 720u << false << QSize(1280, 720) << QSize(1280, 720) << QSize(1280, 720);
        // With the flag set, the base keeps the full screen size, and the stored output is 1920 by
        // 1080 instead of the registered 1280 by 720.
        QTest::newRow("pre-19 2560x1440") << 2560u << 1440u << true << QSize(2560, 1440) << QSize(1920, 1080)
                                          << QSize(1280, 720);
    }

    // Works on config files in a temporary folder, so the running studio's profile is not touched.
    // The folder is declared before the configs and therefore removed after they are closed.
    void scaledSize()
    {
        QFETCH(uint, cx);
        QFETCH(uint, cy);
        QFETCH(bool, pre19);
        QFETCH(QSize, base);
        QFETCH(QSize, output);
        QFETCH(QSize, registered);
        QTemporaryDir dir;
        ConfigFile basic;
        QCOMPARE(basic.Open(dir.filePath(QStringLiteral("basic.ini")).toUtf8().constData(), CONFIG_OPEN_ALWAYS),
                 CONFIG_SUCCESS);
        ConfigFile global;
        QVERIFY(global.Create(dir.filePath(QStringLiteral("global.ini")).toUtf8().constData()));
        config_set_bool(global, "General", "Pre19Defaults", pre19);

        TVCBasic::ApplyBasicConfigDefaults(basic, global, cx, cy);

        QCOMPARE(QSize(int(config_get_uint(basic, "Video", "BaseCX")), int(config_get_uint(basic, "Video", "BaseCY"))), base);
        QCOMPARE(QSize(int(config_get_uint(basic, "Video", "OutputCX")), int(config_get_uint(basic, "Video", "OutputCY"))),
                 output);
        // Reads the default apart from the stored value. A plain read returns the user value when
        // there is one, so it could not show what was registered.
        QCOMPARE(QSize(int(config_get_default_uint(basic, "Video", "OutputCX")),
                       int(config_get_default_uint(basic, "Video", "OutputCY"))),
                 registered);
        QVERIFY(config_has_user_value(basic, "Video", "BaseCX") && config_has_user_value(basic, "Video", "OutputCY"));
    }

    void migrations_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QString>("expected"); // "" : no user value
        // The track number counted from 1 becomes a bit mask: track 3 gives 1 << (3 - 1) = 4.
        QTest::newRow("audio track 3") << QByteArray("[AdvOut]\nFFAudioTrack=3\n") << QByteArray("FFAudioMixes") << "4";
        QTest::newRow("audio track marks the file")
            << QByteArray("[AdvOut]\nFFAudioTrack=3\n") << QByteArray("Pre22.1Settings") << "true";
        // The marker key says the migration has been done, so the old track number is left alone
        // and no mask is written. The empty expectation means no user value for the key.
        QTest::newRow("audio track already migrated")
            << QByteArray("[AdvOut]\nFFAudioTrack=3\nPre22.1Settings=true\n") << QByteArray("FFAudioMixes") << "";
        // Track 0 does not exist, and a shift by 0 - 1 would have no meaning. The expected mask is
        // 1, that of the first track.
        QTest::newRow("damaged audio track") << QByteArray("[AdvOut]\nFFAudioTrack=0\n") << QByteArray("FFAudioMixes") << "1";
        // The recording track is turned into a mask in the same way: track 2 gives 1 << 1 = 2. The
        // row after it requires that the old index key is gone afterwards.
        QTest::newRow("record track 2") << QByteArray("[AdvOut]\nRecTrackIndex=2\n") << QByteArray("RecTracks") << "2";
        QTest::newRow("record track index goes")
            << QByteArray("[AdvOut]\nRecTrackIndex=2\n") << QByteArray("RecTrackIndex") << "";
        // A mask that is already there wins over the old index: 5 is binary 101, tracks 1 and 3,
        // and must not become 2.
        QTest::newRow("record tracks already set")
            << QByteArray("[AdvOut]\nRecTrackIndex=2\nRecTracks=5\n") << QByteArray("RecTracks") << "5";
        QTest::newRow("user values stay")
            << QByteArray("[AdvOut]\nEncoder=mine\n[Video]\nBaseCX=800\nBaseCY=600\n") << QByteArray("Encoder") << "mine";
    }

    void migrations()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, key);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("basic.ini"));
        writeFile(path, before);
        {
            // This scope closes the config before the file is read again. Closing a libobs config
            // does not save it, so the second read sees what ApplyBasicConfigDefaults() saved
            // itself. Passing null as the global config checks that the function works without
            // one.
            ConfigFile basic;
            QCOMPARE(basic.Open(path.toUtf8().constData(), CONFIG_OPEN_EXISTING), CONFIG_SUCCESS);
            TVCBasic::ApplyBasicConfigDefaults(basic, nullptr, 1920, 1080);
        }
        // What the file holds afterwards.
        ConfigFile reread;
        QCOMPARE(reread.Open(path.toUtf8().constData(), CONFIG_OPEN_EXISTING), CONFIG_SUCCESS);
        if (expected.isEmpty()) {
            QVERIFY(!config_has_user_value(reread, "AdvOut", key.constData()));
        } else {
            QVERIFY(config_has_user_value(reread, "AdvOut", key.constData()));
            QCOMPARE(QString::fromUtf8(config_get_string(reread, "AdvOut", key.constData())), expected);
        }
        // Applies to the "user values stay" row: a base size in the file must not be replaced by
        // the 1920 by 1080 passed in as the screen size.
        if (before.contains("BaseCX=800")) {
            QCOMPARE(config_get_uint(reread, "Video", "BaseCX"), 800u);
            QCOMPARE(config_get_uint(reread, "Video", "BaseCY"), 600u);
        }
    }

    // Type 1 takes the integer, type 2 the fraction, type 0 a named rate. An unknown name and an
    // unknown type both end at 30/1. The NTSC rates are exact fractions: 30000/1001 is about
    // 29.97.
    void frameRate_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("common");
        QTest::addColumn<uint>("num");
        QTest::addColumn<uint>("den");
        QTest::newRow("integer") << "1" << "" << 45u << 1u;
        QTest::newRow("fraction") << "2" << "" << 30000u << 1001u;
        const struct {
            const char *text;
            uint num;
            uint den;
        } common[] = {{"10", 10, 1},    {"20", 20, 1},        {"24 NTSC", 24000, 1001}, {"25 PAL", 25, 1},
                      {"29.97", 30000, 1001}, {"48", 48, 1}, {"50 PAL", 50, 1},       {"59.94", 60000, 1001},
                      {"60", 60, 1},    {"unknown", 30, 1}};
        for (const auto &row : common)
            QTest::newRow(row.text) << "0" << QString::fromUtf8(row.text) << row.num << row.den;
        QTest::newRow("type 3 uses the common default") << "3" << "" << 30u << 1u;
    }

    void frameRate()
    {
        QFETCH(QString, type);
        QFETCH(QString, common);
        QFETCH(uint, num);
        QFETCH(uint, den);
        config_t *basic = m_main->GetProfileConfig();
        // All the rate keys are filled for every row, each with a different rate, so reading the
        // wrong one shows: 45/1 can only come from the integer key and 30000/1001 from the
        // fraction keys or the name "29.97".
        config_set_string(basic, "Video", "FPSType", type.toUtf8().constData());
        config_set_uint(basic, "Video", "FPSInt", 45);
        config_set_uint(basic, "Video", "FPSNum", 30000);
        config_set_uint(basic, "Video", "FPSDen", 1001);
        // An empty name means that the key is absent, so that the registered default is what gets
        // read.
        if (common.isEmpty())
            config_remove_value(basic, "Video", "FPSCommon");
        else
            config_set_string(basic, "Video", "FPSCommon", common.toUtf8().constData());
        uint32_t gotNum = 0;
        uint32_t gotDen = 0;
        m_main->GetConfigFPS(gotNum, gotDen);
        // The keys are removed before the comparisons because QCOMPARE leaves the function on
        // failure, and the shared profile would keep this row's rate.
        for (const char *key : {"FPSType", "FPSInt", "FPSNum", "FPSDen", "FPSCommon"})
            config_remove_value(basic, "Video", key);
        QCOMPARE(gotNum, num);
        QCOMPARE(gotDen, den);
    }

    void audioReset_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<int>("speakers");
        QTest::newRow("mono") << "Mono" << int(SPEAKERS_MONO);
        QTest::newRow("2.1") << "2.1" << int(SPEAKERS_2POINT1);
        QTest::newRow("4.0") << "4.0" << int(SPEAKERS_4POINT0);
        QTest::newRow("4.1") << "4.1" << int(SPEAKERS_4POINT1);
        QTest::newRow("5.1") << "5.1" << int(SPEAKERS_5POINT1);
        QTest::newRow("7.1") << "7.1" << int(SPEAKERS_7POINT1);
        // A name that is not known gives stereo instead of a failed reset.
        QTest::newRow("anything else") << "Quad" << int(SPEAKERS_STEREO);
    }

    void audioReset()
    {
        QFETCH(QString, setup);
        QFETCH(int, speakers);
        config_t *basic = m_main->GetProfileConfig();
        config_set_string(basic, "Audio", "ChannelSetup", setup.toUtf8().constData());
        // 44100 differs from the 48000 that the first run started with, so the check shows that
        // the reset really took the profile's values.
        config_set_uint(basic, "Audio", "SampleRate", 44100);
        // The output meter, there since the collection finished loading, holds the audio: libobs
        // resets only audio nobody takes.
        m_main->UnInitOutputAudioMeter();
        const bool reset = m_main->ResetAudio();
        obs_audio_info ai = {};
        obs_get_audio_info(&ai);
        // With both keys removed, the second reset goes back to the defaults, and the meter is
        // built again on that audio. The results of the first reset are checked after this, from
        // the copies taken above.
        config_remove_value(basic, "Audio", "ChannelSetup");
        config_remove_value(basic, "Audio", "SampleRate");
        QVERIFY(m_main->ResetAudio());
        m_main->InitOutputAudioMeter();
        QVERIFY(reset);
        QCOMPARE(int(ai.speakers), speakers);
        QCOMPARE(ai.samples_per_sec, 44100u);
    }

    void videoReset_data()
    {
        QTest::addColumn<QByteArray>("settings"); // [Video] key=value lines
        QTest::addColumn<QSize>("base");
        QTest::addColumn<QSize>("output");
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("space");
        QTest::addColumn<int>("range");
        QTest::addColumn<int>("scale");
        QTest::newRow("profile values") << QByteArray("BaseCX=1280\nBaseCY=720\nOutputCX=640\nOutputCY=360\n"
                                                      "ColorFormat=i420\nColorSpace=709\nColorRange=Full\n"
                                                      "ScaleType=lanczos\n")
                                        << QSize(1280, 720) << QSize(640, 360) << int(VIDEO_FORMAT_I420)
                                        << int(VIDEO_CS_709) << int(VIDEO_RANGE_FULL) << int(OBS_SCALE_LANCZOS);
        // One zero is enough to discard the whole base size: 0 by 720 becomes 1920 by 1080, not 0
        // replaced beside 720. The zero output size ends up equal to the base.
        QTest::newRow("zero sizes") << QByteArray("BaseCX=0\nBaseCY=720\nOutputCX=0\nOutputCY=0\nColorFormat=I444\n"
                                                  "ScaleType=area\n")
                                    << QSize(1920, 1080) << QSize(1920, 1080) << int(VIDEO_FORMAT_I444)
                                    << int(VIDEO_CS_601) << int(VIDEO_RANGE_PARTIAL) << int(OBS_SCALE_AREA);
        // An unknown colour format falls back to RGBA and an unknown scale type to bicubic. The
        // output width 0 is replaced by the base size, 640 by 360.
        QTest::newRow("unknown names") << QByteArray("BaseCX=640\nBaseCY=360\nOutputCX=0\nOutputCY=360\n"
                                                     "ColorFormat=P010\nScaleType=nearest\n")
                                       << QSize(640, 360) << QSize(640, 360) << int(VIDEO_FORMAT_RGBA)
                                       << int(VIDEO_CS_601) << int(VIDEO_RANGE_PARTIAL) << int(OBS_SCALE_BICUBIC);
        // Only the scale type is set, so the other columns show the values the profile already
        // has.
        QTest::newRow("bilinear") << QByteArray("ScaleType=bilinear\n") << QSize(1920, 1080) << QSize(1920, 1080)
                                  << int(VIDEO_FORMAT_NV12) << int(VIDEO_CS_601) << int(VIDEO_RANGE_PARTIAL)
                                  << int(OBS_SCALE_BILINEAR);
    }

    void videoReset()
    {
        QFETCH(QByteArray, settings);
        QFETCH(QSize, base);
        QFETCH(QSize, output);
        QFETCH(int, format);
        QFETCH(int, space);
        QFETCH(int, range);
        QFETCH(int, scale);
        config_t *basic = m_main->GetProfileConfig();
        // The four sizes must stay at the front and in this order: the restoring loop pairs
        // keys[i] with savedSize[i] for i from 0 to 3. The sizes are stored user values and have
        // to be written back; removing the other four keys brings back their defaults.
        const char *keys[] = {"BaseCX", "BaseCY", "OutputCX", "OutputCY", "ColorFormat", "ColorSpace", "ColorRange",
                              "ScaleType"};
        const uint64_t savedSize[] = {config_get_uint(basic, "Video", "BaseCX"), config_get_uint(basic, "Video", "BaseCY"),
                                      config_get_uint(basic, "Video", "OutputCX"),
                                      config_get_uint(basic, "Video", "OutputCY")};
        for (const QByteArray &line : settings.split('\n')) {
            const int eq = line.indexOf('=');
            // The empty piece after the last line break has no '=' and is skipped. Numbers can be
            // set as strings because libobs keeps config values as text and parses them when a
            // number is asked for.
            if (eq > 0)
                config_set_string(basic, "Video", line.left(eq).constData(), line.mid(eq + 1).constData());
        }
        const int reset = m_main->ResetVideo();
        obs_video_info ovi = {};
        obs_get_video_info(&ovi);
        // A zero size is repaired in the profile as well.
        const QSize storedBase(int(config_get_uint(basic, "Video", "BaseCX")), int(config_get_uint(basic, "Video", "BaseCY")));
        const QSize storedOutput(int(config_get_uint(basic, "Video", "OutputCX")),
                                 int(config_get_uint(basic, "Video", "OutputCY")));
        // The results were copied first, so the profile and the video can be put back before any
        // row is judged. The second reset has to come after the sizes are written, or the later
        // tests would run at this row's size.
        for (const char *key : keys)
            config_remove_value(basic, "Video", key);
        for (int i = 0; i < 4; ++i)
            config_set_uint(basic, "Video", keys[i], savedSize[i]);
        QCOMPARE(m_main->ResetVideo(), OBS_VIDEO_SUCCESS);

        QCOMPARE(reset, OBS_VIDEO_SUCCESS);
        QCOMPARE(QSize(int(ovi.base_width), int(ovi.base_height)), base);
        QCOMPARE(QSize(int(ovi.output_width), int(ovi.output_height)), output);
        QCOMPARE(storedBase, base);
        QCOMPARE(storedOutput, output);
        QCOMPARE(int(ovi.output_format), format);
        QCOMPARE(int(ovi.colorspace), space);
        QCOMPARE(int(ovi.range), range);
        QCOMPARE(int(ovi.scale_type), scale);
        QVERIFY(ovi.gpu_conversion);
    }

    void profilePath()
    {
        char path[512];
        const int written = m_main->GetProfilePath(path, sizeof(path), "basic.ini");
        QVERIFY(written > 0);
        // The returned number is the length of the path without its closing zero byte.
        QCOMPARE(int(strlen(path)), written);
        QVERIFY(QByteArray(path).endsWith("/basic.ini"));
        char folder[512];
        // An empty file name gives the profile folder without a slash at its end, so the result is
        // shorter by the 10 characters of "/basic.ini".
        QCOMPARE(m_main->GetProfilePath(folder, sizeof(folder), ""), written - int(strlen("/basic.ini")));
        QCOMPARE(m_main->GetProfilePath(nullptr, sizeof(path), "basic.ini"), -1);
        // A path cut to fit would name another file.
        char small[16];
        QCOMPARE(m_main->GetProfilePath(small, sizeof(small), "basic.ini"), -1);
    }

    // A service saved in the profile is not taken up. InitService() replaces the service in use by
    // a new default one and deletes the saved file and its backup, and the key "k" from that file
    // must not show up in the new settings.
    void serviceIsAlwaysFresh()
    {
        obs_service_t *first = m_main->GetService();
        QVERIFY(first);
        QCOMPARE(QByteArray(obs_service_get_name(first)), QByteArray("default_service"));
        QCOMPARE(QByteArray(obs_service_get_type(first)), QByteArray("rtmp_common"));

        char json[512];
        QVERIFY(m_main->GetProfilePath(json, sizeof(json), "service.json") > 0);
        const QString saved = QString::fromUtf8(json);
        writeFile(saved, "{\"type\":\"rtmp_custom\",\"settings\":{\"key\":\"k\"}}");
        writeFile(saved + QStringLiteral(".bak"), "{}");
        QVERIFY(m_main->InitService());
        QVERIFY(!QFile::exists(saved));
        QVERIFY(!QFile::exists(saved + QStringLiteral(".bak")));
        obs_service_t *fresh = m_main->GetService();
        QVERIFY(fresh && fresh != first);
        QCOMPARE(QByteArray(obs_service_get_name(fresh)), QByteArray("default_service"));
        QCOMPARE(QByteArray(obs_service_get_type(fresh)), QByteArray("rtmp_common"));
        OBSDataAutoRelease settings = obs_service_get_settings(fresh);
        QCOMPARE(QByteArray(obs_data_get_string(settings, "key")), QByteArray());

        // Setting null is ignored and the current service stays, so GetService() still has one to
        // give.
        m_main->SetService(nullptr);
        QCOMPARE(m_main->GetService(), fresh);
        // The custom service is created here, and this variable holds the test's own reference to
        // it until the function ends.
        OBSServiceAutoRelease custom = obs_service_create("rtmp_custom", "custom", nullptr, nullptr);
        m_main->SetService(custom);
        QCOMPARE(m_main->GetService(), custom.Get());
        m_main->SetService(fresh);
    }

    // Writes an earlier user's files by hand, then lets a child start on them, because this
    // process already has its own profile loaded. The values differ from those of a first run, so
    // each check tells a kept value from a default.
    void earlierProfileKeepsItsValues()
    {
        QTemporaryDir root(tvc::test::TestEnvironment::root() + QStringLiteral("/earlier-XXXXXX"));
        const QProcessEnvironment env = childEnvironment(root.path());
        const QString user = root.path() + QStringLiteral("/config/TalvoCast");
        writeFile(user + QStringLiteral("/global.ini"),
                  "[Basic]\nProfile=Mine\nProfileDir=Mine\nSceneCollection=Mine\nSceneCollectionFile=Mine\n"
                  "[BasicWindow]\nPreviewProgramMode=false\n");
        const QString profile = user + QStringLiteral("/basic/profiles/Mine");
        // Two values here must change at the start: the encoder, because no module offers
        // "gone_encoder", and the audio track, where track 2 gives the mask 1 << 1 = 2.
        // FPSCommon=60 should show up as 60/1 in the child's video line.
        writeFile(profile + QStringLiteral("/basic.ini"),
                  "[General]\nName=Mine\n[Video]\nBaseCX=1280\nBaseCY=720\nOutputCX=640\nOutputCY=360\nFPSCommon=60\n"
                  "[SimpleOutput]\nVBitrate=2500\n[AdvOut]\nEncoder=gone_encoder\nFFAudioTrack=2\n");
        writeFile(profile + QStringLiteral("/service.json"), "{}");
        writeFile(profile + QStringLiteral("/service.json.bak"), "{}");

        const ChildResult run = runChild(QStringLiteral("earlier-run"), env);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.values.value(QStringLiteral("video")), QStringLiteral("1280x720 640x360 60/1"));
        // An encoder no loaded module offers is repaired once the modules are in.
        QCOMPARE(run.values.value(QStringLiteral("encoder")), QStringLiteral("obs_x264"));
        QCOMPARE(run.values.value(QStringLiteral("studioMode")), QStringLiteral("0"));
        QVERIFY(!QFile::exists(profile + QStringLiteral("/service.json")));
        QVERIFY(!QFile::exists(profile + QStringLiteral("/service.json.bak")));

        // The child has ended, so this reads what it left on disk and not what it held in memory.
        ConfigFile basic;
        QCOMPARE(basic.Open((profile + QStringLiteral("/basic.ini")).toUtf8().constData(), CONFIG_OPEN_EXISTING),
                 CONFIG_SUCCESS);
        QCOMPARE(config_get_uint(basic, "Video", "BaseCX"), 1280u);
        QCOMPARE(config_get_uint(basic, "Video", "OutputCY"), 360u);
        QCOMPARE(config_get_uint(basic, "SimpleOutput", "VBitrate"), 2500u);
        QCOMPARE(QByteArray(config_get_string(basic, "Video", "FPSCommon")), QByteArray("60"));
        QCOMPARE(config_get_uint(basic, "AdvOut", "FFAudioMixes"), 2u);
    }

    // ---- saved projectors

    // Two projectors open when the studio closes come back at its next start: kind, monitor or
    // window, the window's place and size, and the scene.
    void savedProjectorsComeBackWhereTheyWere()
    {
        QTemporaryDir root(tvc::test::TestEnvironment::root() + QStringLiteral("/projectors-XXXXXX"));
        const QProcessEnvironment env = childEnvironment(root.path());
        // Both children get the same environment. The second one therefore starts on the files
        // that the first one's close wrote.
        const ChildResult first = runChild(QStringLiteral("projectors-open"), env);
        QCOMPARE(first.exitCode, 0);
        const QString windowed = first.values.value(QStringLiteral("windowed"));
        const QString fullScreen = first.values.value(QStringLiteral("fullScreen"));
        // The place and size are those the child set: 140,160 and 520 by 300. The scene's name is
        // left out here but is covered below, where the whole descriptions of the two runs are
        // compared.
        QVERIFY2(windowed.startsWith(QStringLiteral("type=1 monitor=-1 name=")) && windowed.endsWith(QStringLiteral(" at=140,160 520x300")),
                 qPrintable(windowed));
        QVERIFY2(fullScreen.startsWith(QStringLiteral("type=2 monitor=0 ")), qPrintable(fullScreen));
        QCOMPARE(first.values.value(QStringLiteral("left")), QStringLiteral("0"));

        const ChildResult second = runChild(QStringLiteral("projectors-back"), env);
        QCOMPARE(second.exitCode, 0);
        QCOMPARE(second.values.value(QStringLiteral("windowedCount")), QStringLiteral("1"));
        QCOMPARE(second.values.value(QStringLiteral("windowed")), windowed);
        QCOMPARE(second.values.value(QStringLiteral("fullScreen")), fullScreen);
    }

    // ---- start-up codes

    void videoResetCodes_data()
    {
        // Maps each result of a video reset to the number that ends the start, with 0 for none.
        // Only unsupported video, invalid parameters and -6 have codes of their own; the other
        // failures, the unknown -99 included, give the general one.
        QTest::addColumn<int>("reset");
        QTest::addColumn<int>("exception");
        QTest::newRow("success") << OBS_VIDEO_SUCCESS << 0;
        QTest::newRow("fail") << OBS_VIDEO_FAIL << int(init_exception_general);
        QTest::newRow("not supported") << OBS_VIDEO_NOT_SUPPORTED << int(init_exception_engine);
        QTest::newRow("invalid parameters") << OBS_VIDEO_INVALID_PARAM << int(init_exception_engine_param);
        QTest::newRow("active") << OBS_VIDEO_CURRENTLY_ACTIVE << int(init_exception_general);
        QTest::newRow("module not found") << OBS_VIDEO_MODULE_NOT_FOUND << int(init_exception_general);
        QTest::newRow("version too low") << -6 << int(init_exception_engine_dx);
        QTest::newRow("unknown") << -99 << int(init_exception_general);
    }

    void videoResetCodes()
    {
        QFETCH(int, reset);
        QFETCH(int, exception);
        tvc::test::LogCapture log;
        // The log line belongs to the missing module alone. The other results must be translated
        // without it, hence the expected count of 0.
        QCOMPARE(TVCBasic::VideoResetExceptionCode(reset), exception);
        QCOMPARE(log.count(QStringLiteral("Failed to initialize video:  Graphics module not found"), "main/main-frame"),
                 reset == OBS_VIDEO_MODULE_NOT_FOUND ? 1 : 0);
    }

    // The reset itself must fail in the child, yet the child exits with 0, as the codes travel as
    // printed text. A missing "reset" line would read as 0, which is success in libobs and so
    // fails the comparison.
    void missingGraphicsModuleGives4097WithItsLine()
    {
        QTemporaryDir root(tvc::test::TestEnvironment::root() + QStringLiteral("/graphics-XXXXXX"));
        const ChildResult run = runChild(QStringLiteral("missing-graphics"), childEnvironment(root.path()));
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.values.value(QStringLiteral("reset")).toInt(), OBS_VIDEO_MODULE_NOT_FOUND);
        QCOMPARE(run.values.value(QStringLiteral("code")).toInt(), int(init_exception_general));
        QCOMPARE(run.values.value(QStringLiteral("line")), QStringLiteral("1"));
    }

    // The engine starts beside the main window, but a start that test mode fails keeps failing
    // with its text and leaves no video.
    void deviceFailureSwitchFailsTheStartOnce()
    {
        QTemporaryDir root(tvc::test::TestEnvironment::root() + QStringLiteral("/device-XXXXXX"));
        const ChildResult run = runChild(QStringLiteral("device-failure"), childEnvironment(root.path()));
        QCOMPARE(run.exitCode, 0);
        // 2 is what startStudio() returns for a thrown text, so this failure arrives as a message
        // and not as an init_exception_code.
        QCOMPARE(run.values.value(QStringLiteral("code")), QStringLiteral("2"));
        QCOMPARE(run.values.value(QStringLiteral("text")), QStringLiteral("Failed to create device"));
        QCOMPARE(run.values.value(QStringLiteral("video")), QStringLiteral("0"));
        QCOMPARE(run.values.value(QStringLiteral("switch")), QString());
    }

    // With the services module turned away the service can't be made, and the start ends there
    // with the general code. The counts tie this to its cause: one refused module, one service
    // failure line, and no such module loaded.
    void refusedServicesModuleEndsStartupAtTheService()
    {
        QTemporaryDir root(tvc::test::TestEnvironment::root() + QStringLiteral("/refused-XXXXXX"));
        const ChildResult run = runChild(QStringLiteral("refused-services"), childEnvironment(root.path()));
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.values.value(QStringLiteral("code")).toInt(), int(init_exception_general));
        QCOMPARE(run.values.value(QStringLiteral("refused")), QStringLiteral("1"));
        QCOMPARE(run.values.value(QStringLiteral("serviceLine")), QStringLiteral("1"));
        QCOMPARE(run.values.value(QStringLiteral("loaded")), QStringLiteral("0"));
    }

    // Both values must be exactly "true" in lower case. An empty column means that the value is
    // absent from the registry, not stored as an empty string.
    void deviceFailureSwitch_data()
    {
        QTest::addColumn<QString>("testMode");
        QTest::addColumn<QString>("fail");
        QTest::addColumn<bool>("expected");
        QTest::newRow("both true") << "true" << "true" << true;
        QTest::newRow("capital test mode") << "True" << "true" << false;
        QTest::newRow("capital switch") << "true" << "True" << false;
        QTest::newRow("no switch") << "true" << "" << false;
        QTest::newRow("no test mode") << "" << "true" << false;
    }

    void deviceFailureSwitch()
    {
        QFETCH(QString, testMode);
        QFETCH(QString, fail);
        QFETCH(bool, expected);
        const QString key = tvc_product_registry_key();
        for (const auto &[name, value] : {std::make_pair(QStringLiteral("TestMode"), testMode),
                                          std::make_pair(QStringLiteral("CreateDeviceFailPop"), fail)}) {
            if (value.isEmpty())
                tvc::platform::removeRegistryValue(key, name);
            else
                QVERIFY(tvc::platform::setRegistryValue(key, name, value));
        }
        // The answer is taken first, then both values are removed, and only then is it checked. A
        // switch left behind would make a later video reset in this process throw.
        const bool answer = TVCBasic::isCreateDeviceFailTestMode();
        tvc::platform::removeRegistryValue(key, QStringLiteral("TestMode"));
        tvc::platform::removeRegistryValue(key, QStringLiteral("CreateDeviceFailPop"));
        QCOMPARE(answer, expected);
    }

    // The first reset throws the text and uses up the switch, so the second one succeeds although
    // test mode is still on. That second reset also leaves working video for the tests that
    // follow.
    void deviceFailureSwitchFailsOneReset()
    {
        const QString key = tvc_product_registry_key();
        QVERIFY(tvc::platform::setRegistryValue(key, QStringLiteral("TestMode"), QStringLiteral("true")));
        QVERIFY(tvc::platform::setRegistryValue(key, QStringLiteral("CreateDeviceFailPop"), QStringLiteral("true")));
        QByteArray thrown;
        try {
            m_main->ResetVideo();
        } catch (const char *text) {
            thrown = text;
        }
        const int next = m_main->ResetVideo();
        tvc::platform::removeRegistryValue(key, QStringLiteral("TestMode"));
        QCOMPARE(thrown, QByteArray("Failed to create device"));
        QCOMPARE(next, OBS_VIDEO_SUCCESS);
    }

    // ---- modules

    void outsideModulesAreFilteredAndReported()
    {
        QTemporaryDir dir;
        // The same library is copied under two names. libobs names a module after its file, so the
        // filter sees two different modules, and only the laboratory name is turned away.
        QVERIFY(QFile::copy(tvc::test::treePath(TVC_OUTSIDE_TEST_MODULE), dir.filePath(QStringLiteral("tvc-outside.so"))));
        QVERIFY(QFile::copy(tvc::test::treePath(TVC_OUTSIDE_TEST_MODULE), dir.filePath(QStringLiteral("laboratory-demo.so"))));
        const QByteArray bin = (dir.path() + QLatin1Char('/')).toUtf8();
        const QByteArray data = (dir.path() + QStringLiteral("/data/%module%")).toUtf8();
        obs_add_module_path(bin.constData(), data.constData());
        // A module of the program's own folder, found through a path relative to the working
        // folder (the program's), as "talvo-plugins/" is.
        QTemporaryDir own(QCoreApplication::applicationDirPath() + QStringLiteral("/startup-own-XXXXXX"));
        QVERIFY(QFile::copy(tvc::test::treePath(TVC_OUTSIDE_TEST_MODULE), own.filePath(QStringLiteral("tvc-own.so"))));
        QCOMPARE(QDir::currentPath(), QCoreApplication::applicationDirPath());
        // Only the folder's name is kept, which makes the path relative. It is found only while
        // the working folder is the program's own, as the check above requires.
        const QByteArray ownBin = (QFileInfo(own.path()).fileName() + QLatin1Char('/')).toUtf8();
        obs_add_module_path(ownBin.constData(), "data/%module%");

        tvc::test::LogCapture log;
        obs_load_all_modules(&TVCBasic::ModuleLoadFilter);
        QVERIFY(obs_get_module("tvc-outside"));
        QVERIFY(obs_get_module("tvc-own"));
        // No lab is downloaded: the laboratory module stays out.
        QVERIFY(!obs_get_module("laboratory-demo"));
        QCOMPARE(log.count(QStringLiteral("plugins for the app not loaded bin_path ") + dir.path()
                               + QStringLiteral("/laboratory-demo.so"),
                           "main/main-frame"),
                 1);
        // Modules loaded already are not loaded again.
        QCOMPARE(log.count(QStringLiteral("Loading module: obs-x264.so"), "obs"), 0);

        QStringList external;
        // libobs hands back the list pointer as param with two strings per module. The second may
        // be null and is then written as "(null)", so a missing name shows in the failure text.
        obs_enum_external_modules(
            [](void *param, const char *first, const char *second) {
                static_cast<QStringList *>(param)->append(QString::fromUtf8(first) + QLatin1Char('|')
                                                          + QString::fromUtf8(second ? second : "(null)"));
            },
            &external);
        // Only the module from the outside folder is listed. tvc-own is loaded too, but it lies in
        // the program's own folder and does not count as external.
        QVERIFY2(external == QStringList{QStringLiteral("tvc-outside.so|Outside Test Module")},
                 qPrintable(external.join(QLatin1Char(' '))));

        m_sentActions.clear();
        // A module without a name is not reported. Of the two calls only the second sends an
        // action, so the list must hold exactly one.
        TVCBasic::ExternalModuleReport(nullptr, "tvc-outside.so", nullptr);
        TVCBasic::ExternalModuleReport(nullptr, "tvc-outside.so", "Outside Test Module");
        QCOMPARE(m_sentActions.size(), 1);
        // The sent text is a JSON array with the record as its first element. The target joins
        // file name and module name with a comma.
        const QJsonObject record = QJsonDocument::fromJson(m_sentActions.first().toUtf8()).array().at(0).toObject();
        QCOMPARE(record.value(QStringLiteral("event1")).toString(), QStringLiteral("init"));
        QCOMPARE(record.value(QStringLiteral("event2")).toString(), QStringLiteral("plugin"));
        QCOMPARE(record.value(QStringLiteral("event3")).toString(), QStringLiteral("3rdPlugin"));
        QCOMPARE(record.value(QStringLiteral("targetId")).toString(), QStringLiteral("tvc-outside.so,Outside Test Module"));
    }

    void workingDeviceCountsAsCapable()
    {
        // The graphics check needs the graphics context on this thread. It is left before QVERIFY,
        // because a failed check returns at once and would keep the context held.
        obs_enter_graphics();
        const bool capable = gs_check_device_support_dx11();
        obs_leave_graphics();
        QVERIFY(capable);
    }

    // Columns: the stored answer, the encoder in the profile, and the encoder expected afterwards.
    // A refusal replaces an HEVC encoder by obs_x264. An id without a known codec is left as it is
    // here; replacing such an id is the work of the start-up, which the earlier-profile test
    // covers.
    void hevcEncoderFollowsTheRemoteAnswer_data()
    {
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<QString>("encoder");
        QTest::addColumn<QString>("expected");
        QTest::newRow("hevc allowed") << true << "tvc_test_hevc" << "tvc_test_hevc";
        QTest::newRow("hevc refused") << false << "tvc_test_hevc" << "obs_x264";
        QTest::newRow("h264 stays") << false << "obs_x264" << "obs_x264";
        QTest::newRow("no codec stays") << false << "gone_encoder" << "gone_encoder";
    }

    void hevcEncoderFollowsTheRemoteAnswer()
    {
        QFETCH(bool, allowed);
        QFETCH(QString, encoder);
        QFETCH(QString, expected);
        registerTestHevcEncoder();
        writeVarno(QJsonObject{{QStringLiteral("h265"), allowed}});
        config_set_string(m_main->GetProfileConfig(), "AdvOut", "Encoder", encoder.toUtf8().constData());
        // The spy must exist before the call. The count is checked straight afterwards without
        // waiting, so the signal has to be emitted during initVarnoData() itself.
        QSignalSpy answered(TVCVarnoData::instance(), &TVCVarnoData::initH265Finished);
        TVCVarnoData::instance()->initVarnoData();
        QCOMPARE(answered.count(), 1);
        // The encoder is read before the key is removed, and the removal comes before the check so
        // that a failing row leaves nothing in the shared profile.
        const QString now = QString::fromUtf8(config_get_string(m_main->GetProfileConfig(), "AdvOut", "Encoder"));
        config_remove_value(m_main->GetProfileConfig(), "AdvOut", "Encoder");
        QCOMPARE(now, expected);
    }
};

// The proxies are set first, so they cover a normal run and a child alike. The scenario branch
// comes before the test environment is made: a child must keep the folders its parent passed in.
// For a normal run the environment stands before the application, which is then constructed with
// those folders in place.
int main(int argc, char *argv[])
{
    keepNetworkLocal();
    if (argc >= 3 && std::strcmp(argv[1], "--scenario") == 0)
        return runScenario(argc, argv);
    tvc::test::TestEnvironment environment;
    QDir().mkpath(tvc::test::TestEnvironment::userFolder() + QStringLiteral("/crashDump"));
    TVCApp application(argc, argv, nullptr);
    tst_startup tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return tvc::test::exec(&tc, argc, argv);
}

#include "tst_startup.moc"
