// The studio started for real: through the launcher, a second time while it runs, without the
// launcher's marker, and from a program folder whose theme cannot load. Each session has its own
// user and runtime folders.
#include "HttpTestServer.h"
#include "TestEnvironment.h"
#include "TestPaths.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <csignal>
#include <memory>

#include <sys/resource.h>

namespace {

const QString kStudio = tvc::test::treePath(TVC_STUDIO_PROGRAM);
const QString kLauncher = tvc::test::treePath(TVC_LAUNCHER_PROGRAM);
const QString kMarker = QStringLiteral("main view first shown");
const QString kEarlyEngine = QStringLiteral("engine start begun before the application");
// Long enough for a studio starting on a loaded machine; only a failing run waits this long.
constexpr int kPatienceMs = 60000;

struct LogLine {
    qint64 pid;
    QString module;
    QString message;
    QJsonObject fields;
};

// One user of the studio: its folders, its log lines and every process that runs with them.
class Session {
public:
    Session()
    {
        QDir(m_dir.path()).mkpath(QStringLiteral("config"));
        QDir(m_dir.path()).mkpath(QStringLiteral("run"));
        QFile::setPermissions(runtimeFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    ~Session() { endAll(); }

    QString configFolder() const { return m_dir.filePath(QStringLiteral("config")); }
    QString runtimeFolder() const { return m_dir.filePath(QStringLiteral("run")); }
    QString folder(const QString &name) const { return m_dir.filePath(name); }

    std::unique_ptr<QProcess> process(const QString &program, const QStringList &arguments) const
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), configFolder());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder());
        env.remove(QStringLiteral("TVC_IPCBUS_MAIN"));
        // The stock services module looks for updates on the network: keep it on this machine.
        for (const char *proxy : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            env.insert(QString::fromLatin1(proxy), QStringLiteral("http://127.0.0.1:9"));
        env.remove(QStringLiteral("no_proxy"));
        env.remove(QStringLiteral("NO_PROXY"));
        p->setProcessEnvironment(env);
        p->setProgram(program);
        p->setArguments(arguments);
        p->setProcessChannelMode(QProcess::MergedChannels);
        return p;
    }

    // Every line of the tracelog files, each with the process id of its file name.
    QList<LogLine> logLines() const
    {
        QList<LogLine> lines;
        static const QRegularExpression pidInName(QStringLiteral("-(\\d+)\\.jsonl$"));
        QDirIterator it(configFolder() + QStringLiteral("/TalvoCast/tracelog"), {QStringLiteral("*.jsonl")});
        while (it.hasNext()) {
            const QString path = it.next();
            const qint64 pid = pidInName.match(path).captured(1).toLongLong();
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            for (const QByteArray &raw : file.readAll().split('\n')) {
                const QJsonObject line = QJsonDocument::fromJson(raw).object();
                if (!line.isEmpty())
                    lines.append({pid, line.value(QStringLiteral("module")).toString(),
                                  line.value(QStringLiteral("message")).toString(),
                                  line.value(QStringLiteral("fields")).toObject()});
            }
        }
        return lines;
    }

    // The lines of one process and module.
    QList<LogLine> linesOf(qint64 pid, const QString &module) const
    {
        QList<LogLine> lines;
        for (const LogLine &line : logLines()) {
            if (line.pid == pid && line.module == module)
                lines.append(line);
        }
        return lines;
    }

    // The process that logged a line of the module starting with the text, or 0.
    qint64 waitForLine(const QString &module, const QString &start, int timeoutMs, qint64 pid = 0) const
    {
        QElapsedTimer timer;
        timer.start();
        do {
            for (const LogLine &line : logLines()) {
                if ((pid == 0 || line.pid == pid) && line.module == module && line.message.startsWith(start))
                    return line.pid;
            }
            QTest::qWait(50);
        } while (timer.elapsed() < timeoutMs);
        return 0;
    }

    // Ends every process that runs with this session's user folder.
    void endAll() const
    {
        const QByteArray mine = "XDG_CONFIG_HOME=" + configFolder().toLocal8Bit();
        for (int round = 0; round < 50; ++round) {
            QList<pid_t> pids;
            for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
                bool number = false;
                const pid_t pid = entry.toInt(&number);
                if (!number || pid == ::getpid())
                    continue;
                QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
                if (environ.open(QIODevice::ReadOnly) && environ.readAll().split('\0').contains(mine))
                    pids.append(pid);
            }
            if (pids.isEmpty())
                return;
            for (pid_t pid : pids)
                ::kill(pid, round < 40 ? SIGTERM : SIGKILL);
            QTest::qWait(100);
        }
    }

private:
    QTemporaryDir m_dir {tvc::test::TestEnvironment::root() + QStringLiteral("/session-XXXXXX")};
};

qint64 studioPidFrom(const QByteArray &launcherOutput)
{
    static const QRegularExpression started(QStringLiteral("studio started pid=(\\d+)"));
    return started.match(QString::fromUtf8(launcherOutput)).captured(1).toLongLong();
}

} // namespace

class tst_startup_e2e : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<Session> m_session;
    std::unique_ptr<QProcess> m_launcher;
    QByteArray m_launcherOutput;
    qint64 m_studioPid = 0;
    qint64 m_hardFileLimit = 0;

private slots:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "the studio needs an X display");
        // The desktop's usual soft limit of descriptors, which the launcher and the studio inherit.
        rlimit limit {};
        QVERIFY(::getrlimit(RLIMIT_NOFILE, &limit) == 0);
        m_hardFileLimit = qint64(limit.rlim_max);
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 1024);
        QVERIFY(::setrlimit(RLIMIT_NOFILE, &limit) == 0);
        m_session = std::make_unique<Session>();
        m_launcher = m_session->process(kLauncher, {});
        connect(m_launcher.get(), &QProcess::readyRead, this,
                [this] { m_launcherOutput += m_launcher->readAll(); });
        m_launcher->start();
        QVERIFY(m_launcher->waitForStarted(kPatienceMs));
        QTRY_VERIFY_WITH_TIMEOUT(studioPidFrom(m_launcherOutput) != 0, kPatienceMs);
        m_studioPid = studioPidFrom(m_launcherOutput);
    }

    void cleanupTestCase()
    {
        if (m_studioPid > 0)
            ::kill(pid_t(m_studioPid), SIGTERM);
        // The launcher ends with its studio.
        if (m_launcher && !m_launcher->waitForFinished(kPatienceMs))
            qWarning("the launcher outlived its studio");
        // ---- the close stores the (always empty) extra browser docks
        QFile global(m_session->configFolder() + QStringLiteral("/TalvoCast/global.ini"));
        QVERIFY(global.open(QIODevice::ReadOnly));
        QVERIFY(global.readAll().split('\n').contains("ExtraBrowserDocks=[]"));
        m_session.reset();
    }

    void launcherStartsStudioAndMainFrameShows()
    {
        QCOMPARE(m_session->waitForLine(QStringLiteral("main/main-frame"), kMarker, kPatienceMs, m_studioPid),
                 m_studioPid);
        QTRY_VERIFY_WITH_TIMEOUT(m_launcherOutput.contains("linked pid=" + QByteArray::number(m_studioPid)), kPatienceMs);
        // The studio tells the launcher once its main view is shown.
        QTRY_VERIFY_WITH_TIMEOUT(m_launcherOutput.contains("message type=7"), kPatienceMs);
        QCOMPARE(m_launcher->state(), QProcess::Running);
        // A user's first start too starts the engine beside the application, with the defaults
        // the new profile then gets, and takes it as started.
        QCOMPARE(m_session->waitForLine(QStringLiteral("main/main-frame"), kEarlyEngine, 0, m_studioPid), m_studioPid);
        QCOMPARE(m_session->waitForLine(QStringLiteral("main/main-frame"),
                                        QStringLiteral("the engine started with other settings: reset again"), 0,
                                        m_studioPid),
                 0);
    }

    // The studio starts with its soft limit of descriptors raised to the hard one.
    void openFileLimitRaisedAtStart()
    {
        QVERIFY2(m_hardFileLimit > 1024, "the hard limit of descriptors is no higher than the soft one");
        QVERIFY(m_session->waitForLine(QStringLiteral("main/main-frame"), QStringLiteral("open file limit: "),
                                       kPatienceMs, m_studioPid));
        QFile limits(QStringLiteral("/proc/%1/limits").arg(m_studioPid));
        QVERIFY(limits.open(QIODevice::ReadOnly));
        QByteArray line;
        for (const QByteArray &each : limits.readAll().split('\n')) {
            if (each.startsWith("Max open files"))
                line = each.simplified();
        }
        const QByteArray hard = QByteArray::number(m_hardFileLimit);
        QCOMPARE(line, "Max open files " + hard + ' ' + hard + " files");
        bool logged = false;
        for (const LogLine &each : m_session->linesOf(m_studioPid, QStringLiteral("main/main-frame")))
            logged = logged || each.message == QStringLiteral("open file limit: ") + QString::fromLatin1(hard);
        QVERIFY(logged);
    }

    void libobsLogsIntoTracelog()
    {
        QVERIFY(m_session->waitForLine(QStringLiteral("main/main-frame"), kMarker, kPatienceMs, m_studioPid));
        QStringList obs;
        for (const LogLine &line : m_session->logLines()) {
            if (line.pid == m_studioPid && line.module == QLatin1String("obs"))
                obs.append(line.message);
        }
        QVERIFY(obs.contains(QStringLiteral("Loading module: obs-x264.so")));
        QVERIFY(obs.contains(QStringLiteral("  Loaded Modules:")));
        // Each module is loaded once.
        QCOMPARE(obs.count(QStringLiteral("Loading module: obs-x264.so")), 1);
    }

    // The sign-in plug-ins load once, after the first show; the phone source's type is there
    // before the collection loads.
    void signInPluginsLoadAfterTheFirstShow()
    {
        QVERIFY(m_session->waitForLine(QStringLiteral("main/main-frame"), kMarker, kPatienceMs, m_studioPid));
        const QString twitter = QStringLiteral("Loading module: twitter-auth.so");
        QVERIFY(m_session->waitForLine(QStringLiteral("obs"), twitter, kPatienceMs, m_studioPid));
        QStringList lines;
        for (const LogLine &line : m_session->logLines()) {
            if (line.pid == m_studioPid)
                lines.append(line.message);
        }
        const int shown = int(std::find_if(lines.cbegin(), lines.cend(),
                                           [](const QString &line) { return line.startsWith(kMarker); })
                              - lines.cbegin());
        for (const char *module : {"keltotv-auth.so", "twitch-auth.so", "afreecatv-auth.so", "twitter-auth.so"}) {
            const QString loading = QStringLiteral("Loading module: ") + QLatin1String(module);
            QCOMPARE(lines.count(loading), 1);
            QVERIFY2(lines.indexOf(loading) > shown, module);
        }
        QVERIFY(lines.indexOf(QStringLiteral("Loading module: talvo-mobile-source.so")) < shown);
        // The phone source's Qt plug-in beside the modules is not opened as one.
        for (const QString &line : lines)
            QVERIFY2(!line.contains(QLatin1String("talvo-mobile-source-api.so")), qPrintable(line));
    }

    // A first start seeds the user's beauty folder from the built-in one before the collection
    // loads (the copies run beside the engine's start), so at the first show every file is there
    // whole.
    void firstStartSeedsTheBeautyFolderBeforeTheFirstShow()
    {
        QVERIFY(m_session->waitForLine(QStringLiteral("main/main-frame"), kMarker, kPatienceMs, m_studioPid));
        const QString builtin = QFileInfo(kStudio).absolutePath() + QStringLiteral("/data/talvo-studio/beauty");
        const QString user = m_session->configFolder() + QStringLiteral("/TalvoCast/beauty");
        QDirIterator files(builtin, QDir::Files, QDirIterator::Subdirectories);
        int count = 0;
        while (files.hasNext()) {
            const QString path = files.next();
            const QFileInfo copy(user + path.mid(builtin.size()));
            QVERIFY2(copy.isFile() && copy.size() == QFileInfo(path).size(), qPrintable(copy.filePath()));
            ++count;
        }
        QVERIFY(count > 0);
    }

    // The running studio keeps its module list for crash reports: it starts after the first show.
    void runningStudioWritesItsModuleList()
    {
        QVERIFY(m_session->waitForLine(QStringLiteral("main/main-frame"), kMarker, kPatienceMs, m_studioPid));
        const QString path = m_session->configFolder() + QStringLiteral("/TalvoCast/crashDump/modules.json");
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(path), kPatienceMs);
        QJsonObject root;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                QFile file(path);
                root = file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object()
                                                       : QJsonObject();
                return !root.isEmpty();
            }(),
            kPatienceMs);
        QVERIFY(!root.value(QStringLiteral("talvoSession")).toString().isEmpty());
        bool studio = false;
        for (const QJsonValue &module : root.value(QStringLiteral("modules")).toArray()) {
            const QJsonObject object = module.toObject();
            if (object.value(QStringLiteral("ModuleName")).toString() == QLatin1String("TalvoCast"))
                studio = object.value(QStringLiteral("bInternal")).toBool();
        }
        QVERIFY(studio);
    }

    // ---- the main window's browser panels run on the one engine that libwebview made,
    // and the first start draws the panels' cookie id.
    void browserPanelsOnTheOneEngine()
    {
        QVERIFY(m_session->waitForLine(QStringLiteral("main/main-frame"), kMarker, kPatienceMs, m_studioPid));
        for (const LogLine &line : m_session->logLines()) {
            if (line.pid == m_studioPid)
                QVERIFY2(!line.message.contains(QLatin1String("an engine object exists already")),
                         qPrintable(line.message));
        }
        QVERIFY(m_session->waitForLine(QStringLiteral("CookieModule"), QStringLiteral("create a new CookieId = "),
                                       kPatienceMs, m_studioPid));
    }

    void secondStartRaisesTheFirst()
    {
        // The first one answers wake-ups once its start-up is through.
        QVERIFY(m_session->waitForLine(QStringLiteral("main/main-frame"), QStringLiteral("start wakeup thread"),
                                       kPatienceMs, m_studioPid));
        auto second = m_session->process(kStudio, {QStringLiteral("--from-type=launcher")});
        second->start();
        QVERIFY(second->waitForStarted(kPatienceMs));
        const qint64 secondPid = second->processId();
        QVERIFY(second->waitForFinished(kPatienceMs));
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);

        QCOMPARE(m_session->waitForLine(QStringLiteral("app/singleton"), QStringLiteral("app is already running"),
                                        1000, secondPid),
                 secondPid);
        QCOMPARE(m_session->waitForLine(QStringLiteral("main/main-window"), QStringLiteral("wakeup main window"),
                                        kPatienceMs, m_studioPid),
                 m_studioPid);
        QCOMPARE(m_session->waitForLine(QStringLiteral("main/main-frame"), kMarker, 0, secondPid), 0);
        QCOMPARE(m_launcher->state(), QProcess::Running);
        // Its profile was there, but the first studio runs: it started no engine of its own.
        QCOMPARE(m_session->waitForLine(QStringLiteral("main/main-frame"), kEarlyEngine, 0, secondPid), 0);
        QCOMPARE(m_session->waitForLine(QStringLiteral("obs"), QStringLiteral("Freeing OBS context data"), 0, secondPid),
                 0);
    }

    void startWithoutLauncherMarkerHandsOverToTheLauncher()
    {
        Session session;
        auto direct = session.process(kStudio, {});
        direct->start();
        QVERIFY(direct->waitForStarted(kPatienceMs));
        const qint64 directPid = direct->processId();
        QVERIFY(direct->waitForFinished(kPatienceMs));
        QCOMPARE(direct->exitStatus(), QProcess::NormalExit);
        QCOMPARE(direct->exitCode(), 0);
        QCOMPARE(session.waitForLine(QStringLiteral("main/main-frame"), kMarker, 0, directPid), 0);

        // No launcher was running: the studio started one, which starts a studio of its own.
        const qint64 started = session.waitForLine(QStringLiteral("main/main-frame"), kMarker, kPatienceMs);
        QVERIFY(started != 0);
        QVERIFY(started != directPid);
        session.endAll();
    }

    void unloadableThemeEndsStartupWithTheFailureAlert_data()
    {
        QTest::addColumn<bool>("profile");
        QTest::newRow("first start") << false;
        // The profile names its canvas: the engine starts before the theme fails.
        QTest::newRow("profile with its canvas") << true;
    }

    void unloadableThemeEndsStartupWithTheFailureAlert()
    {
        QFETCH(bool, profile);
        // A program folder of its own: the studio's data, and a theme module that is no module.
        Session session;
        if (profile) {
            const QString profiles = session.configFolder() + QStringLiteral("/TalvoCast/basic/profiles/Untitled");
            QVERIFY(QDir().mkpath(profiles));
            QSettings global(session.configFolder() + QStringLiteral("/TalvoCast/global.ini"), QSettings::IniFormat);
            global.setValue(QStringLiteral("Basic/Profile"), QStringLiteral("Untitled"));
            global.setValue(QStringLiteral("Basic/ProfileDir"), QStringLiteral("Untitled"));
            QSettings basic(profiles + QStringLiteral("/basic.ini"), QSettings::IniFormat);
            for (const char *key : {"Video/BaseCX", "Video/OutputCX"})
                basic.setValue(QLatin1String(key), 1280);
            for (const char *key : {"Video/BaseCY", "Video/OutputCY"})
                basic.setValue(QLatin1String(key), 720);
        }
        const QString program = session.folder(QStringLiteral("program"));
        QVERIFY(QDir().mkpath(program + QStringLiteral("/themes")));
        const QString studio = program + QStringLiteral("/TalvoCast");
        QVERIFY(QFile::copy(kStudio, studio));
        QVERIFY(QFile::setPermissions(studio, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(QFile::link(QFileInfo(kStudio).absolutePath() + QStringLiteral("/data"),
                            program + QStringLiteral("/data")));
        QFile theme(program + QStringLiteral("/themes/theme-dark.so"));
        QVERIFY(theme.open(QIODevice::WriteOnly));
        theme.write("not a shared object\n");
        theme.close();
        // The alert closes itself after the time of the remote configuration (30 s without it).
        QVERIFY(QDir().mkpath(session.configFolder() + QStringLiteral("/TalvoCast/user")));
        QFile varno(session.configFolder() + QStringLiteral("/TalvoCast/user/varno.json"));
        QVERIFY(varno.open(QIODevice::WriteOnly));
        varno.write(R"({"talvo_initial_failed_auto_exit_time": 2000})");
        varno.close();

        // The usage statistics go to a status service of the test's own.
        tvc::test::HttpTestServer statusService;
        statusService.setDefaultResponse(tvc::test::HttpTestResponse::json("{}"));
        QVERIFY(statusService.start() != 0);
        {
            QSettings services(session.configFolder() + QStringLiteral("/TalvoCast/services.ini"), QSettings::IniFormat);
            services.setValue(QStringLiteral("Services/StatusAddress"), statusService.urlString(QString()));
            services.setValue(QStringLiteral("Services/GatewayKey"), QStringLiteral("test-key"));
        }

        auto run = session.process(studio, {QStringLiteral("--from-type=launcher"),
                                            QStringLiteral("--log-talvo-session=session-1"),
                                            QStringLiteral("--log-talvo-sub-session=sub-session-2")});
        QProcessEnvironment env = run->processEnvironment();
        env.insert(QStringLiteral("no_proxy"), QStringLiteral("127.0.0.1"));
        run->setProcessEnvironment(env);
        QElapsedTimer timer;
        timer.start();
        run->start();
        QVERIFY(run->waitForStarted(kPatienceMs));
        const qint64 pid = run->processId();
        QVERIFY(run->waitForFinished(kPatienceMs));
        // It waited the configured time for the alert, and not the 30 s of the default.
        const qint64 waited = timer.elapsed();
        QVERIFY2(waited >= 2000 && waited < 30000, qPrintable(QStringLiteral("ended after %1 ms").arg(waited)));
        // What the studio printed says where it ended, should it not end well.
        const QByteArray printed = run->readAll();
        QVERIFY2(run->exitStatus() == QProcess::NormalExit && run->exitCode() == 0, printed.constData());

        const QList<LogLine> frame = session.linesOf(pid, QStringLiteral("main/main-frame"));
        const auto has = [&frame](const QString &text) {
            return std::any_of(frame.begin(), frame.end(), [&text](const LogLine &l) { return l.message == text; });
        };
        QVERIFY(has(QStringLiteral("load theme-dark.dll failed")));
        const auto failure = std::find_if(frame.begin(), frame.end(), [](const LogLine &l) {
            return l.message == QLatin1String("failed to initialize, Failed to load theme");
        });
        QVERIFY(failure != frame.end());
        QCOMPARE(failure->fields.value(QStringLiteral("talvo_failed_reason")).toString(),
                 QStringLiteral(" talvo failed to initialize"));
        // Start-up ended there: no locale, no main frame.
        QVERIFY(!has(QStringLiteral("initialize app language")));
        QVERIFY(!has(kMarker));
        // The engine starts early with a profile's settings and, on a first start, with a new
        // profile's defaults; either way it is shut down whole before the process ends.
        QVERIFY(has(kEarlyEngine));
        const QList<LogLine> obs = session.linesOf(pid, QStringLiteral("obs"));
        QVERIFY(std::any_of(obs.begin(), obs.end(),
                            [](const LogLine &l) { return l.message == QLatin1String("Freeing OBS context data"); }));
        QVERIFY(has(QStringLiteral("Number of memory leaks: 0")));

        // Exactly one alert; the locale is not loaded yet, so the keys stand for their texts.
        const QString text = QStringLiteral("talvo.alert.init.failed\nFailed to load theme \nContact.Talvo\nsub-session-2");
        const QList<LogLine> boxes = session.linesOf(pid, QStringLiteral("main/widgets"));
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first().message, QStringLiteral("[TVCErrorBox] ") + text);
        QCOMPARE(boxes.first().fields.value(QStringLiteral("alertAutoCloseMs")).toString(), QStringLiteral("2000"));
        const QList<LogLine> shown = session.linesOf(pid, QStringLiteral("alert-view"));
        QVERIFY(std::any_of(shown.begin(), shown.end(), [&text](const LogLine &l) {
            return l.message == QStringLiteral("UI: [ALERT] ") + text;
        }));

        // The usage event of the failed start, with its reason.
        QList<QJsonObject> runapp;
        for (const tvc::test::RecordedRequest &request : statusService.requests()) {
            if (request.path == "/talvopc/runapp")
                runapp.append(QJsonDocument::fromJson(request.body).object());
        }
        QCOMPARE(runapp.size(), 1);
        QCOMPARE(runapp.first().value(QStringLiteral("successFail")), QJsonValue(false));
        QCOMPARE(runapp.first().value(QStringLiteral("failReason")).toString(), QStringLiteral("Failed to load theme"));
    }
};

TVC_TEST_GUILESS_MAIN(tst_startup_e2e)
#include "tst_startup_e2e.moc"
