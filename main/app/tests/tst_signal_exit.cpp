// The studio, started for real, ended by SIGTERM: the same close as the main frame's close
// button (the launcher is told, the clean-exit mark is written, the next start reports no crash),
// without its question even while a broadcast and a recording run, which both end in order; a
// second signal during that close ends it at once; SIGTERM while a "No Sources" question that the
// channel store waits for is open ends it too, as does SIGTERM while a platform's sign-in window
// is open, while a broadcast is still going live, while it reconnects and while a platform's
// live-info dialog is open, which leaves the channel list as it was. Beside it, the studio
// closed by its close button while it records (and while live): the question, Cancel, then OK,
// with no libobs leak.
#include "MediaProbe.h"
#include "LivePeers.h"
#include "SecretServiceSession.h"
#include "TestEnvironment.h"
#include "KeltoShoppingStandIn.h"
#include "TwitchStandIn.h"
#include "ZorbiStandIn.h"

#include "ChannelCommonFunctions.h"
#include "ChannelSecretStore.h"

#include "channel-data.h"
#include "file-helpers.h"
#include "TestPaths.h"

#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QStandardPaths>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QUuid>

#include <csignal>
#include <functional>
#include <memory>
#include <utility>

Q_DECLARE_METATYPE(tvc::test::TwitchStandIn::Failure)

namespace {

const QString kStudio = tvc::test::treePath(TVC_STUDIO_PROGRAM);
const QString kLauncher = tvc::test::treePath(TVC_LAUNCHER_PROGRAM);
const QString kWidgetPoints = tvc::test::treePath(TVC_WIDGET_POINTS_MODULE);

// One user folder shared by the starts of a test, and the messages its studios logged.
class StudioUser {
public:
    StudioUser()
    {
        QDir(m_dir.path()).mkpath(QStringLiteral("config"));
        QDir(m_dir.path()).mkpath(QStringLiteral("run"));
        QDir(m_dir.path()).mkpath(QStringLiteral("home"));
        QFile::setPermissions(m_dir.filePath(QStringLiteral("run")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QString config() const { return m_dir.filePath(QStringLiteral("config")); }
    QString home() const { return m_dir.filePath(QStringLiteral("home")); }
    // The X display of the processes started from now on; empty: the test's own.
    QString display;
    // Variables added to the environment of the processes started from now on.
    QProcessEnvironment extra;

    // A process of this user, its output merged and collected.
    std::unique_ptr<QProcess> start(const QString &program, const QStringList &arguments)
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.filePath(QStringLiteral("run")));
        // ---- recordings go to the home folder's videos
        env.insert(QStringLiteral("HOME"), home());
        if (!display.isEmpty())
            env.insert(QStringLiteral("DISPLAY"), display);
        env.remove(QStringLiteral("TVC_IPCBUS_MAIN"));
        for (const QString &name : extra.keys())
            env.insert(name, extra.value(name));
        // The stock services module would look for updates on the network.
        for (const char *proxy : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            env.insert(QString::fromLatin1(proxy), QStringLiteral("http://127.0.0.1:9"));
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::MergedChannels);
        QProcess *raw = p.get();
        QObject::connect(raw, &QProcess::readyRead, raw, [this, raw] { m_output += raw->readAll(); });
        p->start(program, arguments);
        return p;
    }
    QByteArray output() const { return m_output; }

    // The messages of one process's tracelog file.
    QStringList messages(qint64 pid) const
    {
        QStringList found;
        QDirIterator it(config() + QStringLiteral("/TalvoCast/tracelog"),
                        {QStringLiteral("*-%1.jsonl").arg(pid)});
        while (it.hasNext()) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly)) {
                for (const QByteArray &raw : file.readAll().split('\n'))
                    found << QJsonDocument::fromJson(raw).object().value(QStringLiteral("message")).toString();
            }
        }
        return found;
    }
    // The messages with their times, from the first that starts so.
    QStringList messagesAfter(qint64 pid, const QString &start) const
    {
        QStringList found;
        QDirIterator it(config() + QStringLiteral("/TalvoCast/tracelog"),
                        {QStringLiteral("*-%1.jsonl").arg(pid)});
        while (it.hasNext()) {
            QFile file(it.next());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            for (const QByteArray &raw : file.readAll().split('\n')) {
                const QJsonObject line = QJsonDocument::fromJson(raw).object();
                const QString message = line.value(QStringLiteral("message")).toString();
                if (found.isEmpty() && !message.startsWith(start))
                    continue;
                found << line.value(QStringLiteral("time")).toString() + QLatin1Char(' ') + message;
            }
        }
        return found;
    }
    bool logged(qint64 pid, const QString &start) const
    {
        for (const QString &message : messages(pid)) {
            if (message.startsWith(start))
                return true;
        }
        return false;
    }

    QJsonObject crashRecord() const
    {
        QFile file(config() + QStringLiteral("/TalvoCast/crashDump/crash.json"));
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
    }

private:
    QTemporaryDir m_dir {tvc::test::TestEnvironment::root() + QStringLiteral("/user-XXXXXX")};
    QByteArray m_output;
};

// The video packets of a file and their frame rate, by ffprobe; 0 when it fails.
std::pair<int, double> videoPackets(const QString &path)
{
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_packets"),
                 QStringLiteral("-select_streams"), QStringLiteral("v:0"), QStringLiteral("-show_entries"),
                 QStringLiteral("stream=nb_read_packets,r_frame_rate"), QStringLiteral("-of"), QStringLiteral("json"), path});
    if (!probe.waitForFinished(60000) || probe.exitCode() != 0)
        return {0, 0.0};
    const QJsonObject stream =
        QJsonDocument::fromJson(probe.readAllStandardOutput()).object().value(QStringLiteral("streams")).toArray().at(0).toObject();
    const QStringList rate = stream.value(QStringLiteral("r_frame_rate")).toString().split(QLatin1Char('/'));
    const double fps = rate.size() == 2 && rate.at(1).toDouble() > 0 ? rate.at(0).toDouble() / rate.at(1).toDouble() : 0.0;
    return {stream.value(QStringLiteral("nb_read_packets")).toString().toInt(), fps};
}

// The counts libobs logs as an output stops: frames sent to the output, and the frames its
// video clock ticked while it ran (drawn and lagged); -1 when not logged.
struct OutputFrames {
    int output = -1;
    int attempted = -1;
};

OutputFrames outputFrames(const QStringList &messages, const QString &output)
{
    OutputFrames frames;
    const QRegularExpression total(QStringLiteral("^Output '%1': Total frames output: (\\d+)").arg(output));
    const QRegularExpression drawn(QStringLiteral("^Output '%1': Total drawn frames: \\d+ \\((\\d+) attempted\\)").arg(output));
    for (const QString &message : messages) {
        if (const QRegularExpressionMatch m = total.match(message); m.hasMatch())
            frames.output = m.captured(1).toInt();
        if (const QRegularExpressionMatch m = drawn.match(message); m.hasMatch())
            frames.attempted = m.captured(1).toInt();
    }
    return frames;
}

// Past the crash report and into the event loop.
const QString kStarted = QStringLiteral("start wakeup thread");

bool processGone(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    // A zombie has ended too; its parent has yet to collect it.
    return stat.readAll().contains(") Z ");
}

// ---- the X server's pointer and windows, through xdotool

// An X server of the test's own, so that no other test's window lies under its clicks; ended
// (by its process id) with the object.
class PrivateDisplay {
public:
    bool start()
    {
        m_server.setProgram(QStringLiteral("Xvfb"));
        m_server.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                               QStringLiteral("0"), QStringLiteral("1920x1080x24"), QStringLiteral("-nolisten"),
                               QStringLiteral("tcp"), QStringLiteral("-noreset")});
        m_server.start();
        if (!m_server.waitForStarted(10000))
            return false;
        // Xvfb writes its display number once it accepts clients.
        while (!m_server.canReadLine() && m_server.waitForReadyRead(10000)) {
        }
        const QByteArray number = m_server.readLine().trimmed();
        if (number.isEmpty())
            return false;
        g_display = QStringLiteral(":") + QString::fromLatin1(number);
        return true;
    }
    ~PrivateDisplay()
    {
        g_display.clear();
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            if (!m_server.waitForFinished(5000)) {
                m_server.kill();
                m_server.waitForFinished(5000);
            }
        }
    }
    QString name() const { return g_display; }

    // The display xdotool works on; empty: the test's own.
    static QString g_display;

private:
    QProcess m_server;
};
QString PrivateDisplay::g_display;

// False when xdotool fails; its output goes to out.
bool xdotool(const QStringList &arguments, QString *out = nullptr)
{
    QProcess tool;
    if (!PrivateDisplay::g_display.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), PrivateDisplay::g_display);
        tool.setProcessEnvironment(env);
    }
    tool.start(QStringLiteral("xdotool"), arguments);
    if (!tool.waitForFinished(10000) || tool.exitCode() != 0)
        return false;
    if (out)
        *out = QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
    return true;
}

// The first shown window of that exact name, or 0.
qulonglong windowNamed(const QString &name)
{
    QString found;
    xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
             QLatin1Char('^') + name + QLatin1Char('$')},
            &found);
    return found.section(QLatin1Char('\n'), 0, 0).toULongLong();
}

QRect windowGeometry(qulonglong window)
{
    QRect rect;
    QString shell;
    xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), QString::number(window)}, &shell);
    for (const QString &line : shell.split(QLatin1Char('\n'))) {
        const QString key = line.section(QLatin1Char('='), 0, 0);
        const int value = line.section(QLatin1Char('='), 1).toInt();
        if (key == QLatin1String("X"))
            rect.moveLeft(value);
        else if (key == QLatin1String("Y"))
            rect.moveTop(value);
        else if (key == QLatin1String("WIDTH"))
            rect.setWidth(value);
        else if (key == QLatin1String("HEIGHT"))
            rect.setHeight(value);
    }
    return rect;
}

bool clickAt(const QPoint &point)
{
    return xdotool({QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y()),
                    QStringLiteral("click"), QStringLiteral("1")});
}

// The frame's close button, right in its title bar.
bool clickFrameClose()
{
    const QRect frame = windowGeometry(windowNamed(QStringLiteral("Talvo Cast")));
    return frame.isValid() && clickAt(QPoint(frame.right() - 21, frame.top() + 15));
}

// Clicks the close button until the question shows. A click right after a cancelled question
// can arrive while the studio still leaves that question, and is then dropped.
bool closeUntilAsked()
{
    QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired()) {
        if (!clickFrameClose())
            return false;
        if (QTest::qWaitFor([]() { return windowNamed(QStringLiteral("Confirm")) != 0; }, 3000))
            return true;
    }
    return false;
}

// The question's buttons sit side by side under its text: OK on the left, Cancel on the right.
bool answerQuestion(bool ok, const QString &title = QStringLiteral("Confirm"))
{
    const QRect alert = windowGeometry(windowNamed(title));
    return alert.isValid()
           && clickAt(QPoint(alert.left() + alert.width() * (ok ? 31 : 68) / 100, alert.top() + alert.height() * 3 / 4));
}

// Answers the question until it has gone: on a loaded machine it may still be moving into place
// when first found, and the click then misses its button.
bool answerUntilGone(bool ok, const QString &title = QStringLiteral("Confirm"))
{
    QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired()) {
        if (windowNamed(title) == 0)
            return true;
        if (!answerQuestion(ok, title))
            continue;
        if (QTest::qWaitFor([&title]() { return windowNamed(title) == 0; }, 3000))
            return true;
    }
    return false;
}

// Adds a colour source filling the collection's only scene and a line of text over it, as a user's
// first scene has, so that a recording has a picture.
bool addPictureToCollection(const QString &file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QJsonObject collection = QJsonDocument::fromJson(in.readAll()).object();
    in.close();
    QJsonArray sources = collection.value(QStringLiteral("sources")).toArray();
    for (int i = 0; i < sources.size(); ++i) {
        QJsonObject scene = sources.at(i).toObject();
        if (scene.value(QStringLiteral("id")).toString() != QLatin1String("scene"))
            continue;
        QJsonObject settings = scene.value(QStringLiteral("settings")).toObject();
        settings.insert(QStringLiteral("items"),
                        QJsonArray{QJsonObject{{"name", "Colour"},
                                               {"visible", true},
                                               {"id", 1},
                                               {"align", 5},
                                               {"pos", QJsonObject{{"x", 0}, {"y", 0}}},
                                               {"scale", QJsonObject{{"x", 1}, {"y", 1}}},
                                               {"bounds", QJsonObject{{"x", 0}, {"y", 0}}}},
                                   QJsonObject{{"name", "Text"},
                                               {"visible", true},
                                               {"id", 2},
                                               {"align", 5},
                                               {"pos", QJsonObject{{"x", 40}, {"y", 40}}},
                                               {"scale", QJsonObject{{"x", 1}, {"y", 1}}},
                                               {"bounds", QJsonObject{{"x", 0}, {"y", 0}}}}});
        settings.insert(QStringLiteral("id_counter"), 2);
        scene.insert(QStringLiteral("settings"), settings);
        sources.replace(i, scene);
    }
    sources.append(QJsonObject{{"id", "color_source_v3"},
                               {"versioned_id", "color_source_v3"},
                               {"name", "Colour"},
                               {"settings", QJsonObject{{"color", 4281348272.0}, {"width", 1920}, {"height", 1080}}}});
    sources.append(QJsonObject{{"id", "text_ft2_source_v2"},
                               {"versioned_id", "text_ft2_source_v2"},
                               {"name", "Text"},
                               {"settings", QJsonObject{{"text", "On air"},
                                                        {"font", QJsonObject{{"face", "DejaVu Sans"}, {"size", 96}}}}}});
    collection.insert(QStringLiteral("sources"), sources);
    QFile out(file);
    return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(QJsonDocument(collection).toJson()) > 0;
}

// The channel records of the store's cache file, as the store writes them.
using ChannelRecords = QMap<QString, QVariantMap>;

QString channelCacheOf(const StudioUser &user)
{
    return user.config() + QStringLiteral("/TalvoCast/Cache/") + channel_data::g_channelCacheFile;
}

// The records of a channel cache file; empty when it cannot be read.
ChannelRecords readChannelRecords(const QString &file)
{
    ChannelRecords records;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return records;
    QDataStream stream(&in);
    stream.setVersion(QDataStream::Qt_5_12);
    stream >> records;
    return stream.status() == QDataStream::Ok ? records : ChannelRecords();
}

bool writeChannelRecords(const QString &file, const ChannelRecords &records)
{
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    QDataStream stream(&out);
    stream.setVersion(QDataStream::Qt_5_12);
    stream << records;
    return stream.status() == QDataStream::Ok && out.commit();
}

// Switches every channel of the cache on, as its card's switch does; false when there is none.
bool switchChannelsOn(const QString &file)
{
    ChannelRecords records = readChannelRecords(file);
    if (records.isEmpty())
        return false;
    for (QVariantMap &record : records)
        record.insert(channel_data::g_channelUserStatus, 1);
    return writeChannelRecords(file, records);
}

// Appends the line "key=value" under [section] of an INI file that has no such section yet.
bool appendIniSection(const QString &file, const QByteArray &section, const QByteArray &line)
{
    QFile ini(file);
    return ini.open(QIODevice::Append) && ini.write("\n[" + section + "]\n" + line + "\n") > 0;
}

// The basic.ini of the user's only profile.
QString profileIniOf(const StudioUser &user)
{
    const QString profiles = user.config() + QStringLiteral("/TalvoCast/basic/profiles/");
    const QStringList names = QDir(profiles).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    return names.size() == 1 ? profiles + names.first() + QStringLiteral("/basic.ini") : QString();
}

// The user whom the peers signed in, with one custom RTMP channel on their nginx, switched on,
// after a first start made the profile and the collection; F9 goes live and F10 records, as a user
// sets them. With a picture (a colour and a text source) or with no source.
void prepareLiveUser(StudioUser &user, tvc::test::ServicesStandIn &services, tvc::test::NginxRtmpServer &nginx,
                     const QString &key, bool picture)
{
    const QString talvo = user.config() + QStringLiteral("/TalvoCast");
    const QString userCode = services.userRecord().value(QStringLiteral("userCode")).toString();
    QVERIFY(!userCode.isEmpty());
    const QJsonObject channel{{"rtmpSeq", 1},           {"streamName", "Local nginx"}, {"rtmpUrl", nginx.serverUrl()},
                              {"streamKey", key},       {"username", ""},            {"password", ""},
                              {"publishService", "CUSTOM"}, {"description", ""}};
    QVERIFY(services.writeStateDocument(QStringLiteral("rtmp"),
                                        QJsonObject{{"channels", QJsonObject{{userCode, QJsonArray{channel}}}}}));

    // A first start makes the profile and the collection and takes the channel into its cache.
    auto first = user.start(kStudio, {QStringLiteral("--from-type=launcher")});
    QVERIFY(first->waitForStarted(10000));
    QTRY_VERIFY_WITH_TIMEOUT(user.logged(first->processId(), kStarted), 60000);
    ::kill(pid_t(first->processId()), SIGTERM);
    QVERIFY(first->waitForFinished(60000));
    QCOMPARE(first->exitCode(), 0);
    const QString scenes = talvo + QStringLiteral("/basic/scenes/");
    const QStringList collections = QDir(scenes).entryList({QStringLiteral("*.json")}, QDir::Files);
    QCOMPARE(collections.size(), 1);
    if (picture) {
        QVERIFY(addPictureToCollection(scenes + collections.first()));
        QFile::remove(scenes + collections.first() + QStringLiteral(".bak"));
    }
    QVERIFY2(switchChannelsOn(channelCacheOf(user)), qPrintable(channelCacheOf(user)));
    const QStringList profiles = QDir(talvo + QStringLiteral("/basic/profiles")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCOMPARE(profiles.size(), 1);
    QVERIFY(appendIniSection(talvo + QStringLiteral("/basic/profiles/") + profiles.first() + QStringLiteral("/basic.ini"),
                             "Hotkeys",
                             R"(TVCBasic.StartStreaming={"bindings":[{"key":"OBS_KEY_F9"}]})"
                             "\n"
                             R"(TVCBasic.StartRecording={"bindings":[{"key":"OBS_KEY_F10"}]})"));
}

// A live on the studio's own display: an X server, the live's peers (nginx, the local services,
// the user signed in) and the prepared user. start() fails the running test where one of them
// does not come up.
struct LiveStudio {
    PrivateDisplay display;
    tvc::test::LivePeers peers;
    StudioUser user;

    void start(const QString &key, bool picture)
    {
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty(), "xdotool is not installed");
        QVERIFY2(display.start(), "Xvfb did not start");
        QVERIFY2(peers.start(user.config() + QStringLiteral("/TalvoCast")), qPrintable(peers.error()));
        user.display = display.name();
        prepareLiveUser(user, peers.services, peers.nginx, key, picture);
    }
};

// Presses a key of the studio's display until done() holds: libobs reads the keyboard's state
// now and then, so the key stays down a moment, and is pressed again while nothing came of it.
bool pressUntil(const QString &key, const std::function<bool()> &done, int timeoutMs = 90000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done() && !deadline.hasExpired()) {
        xdotool({QStringLiteral("keydown"), key});
        QTest::qWait(300);
        xdotool({QStringLiteral("keyup"), key});
        if (QTest::qWaitFor(done, 5000))
            break;
    }
    return done();
}

// Where the studio's widgets lie, as the preloaded library reports them (widget_points.cpp).
class WidgetPoints {
public:
    explicit WidgetPoints(const QString &file) : m_file(file) {}

    // The names of the studio's shown top-level windows' classes.
    QStringList windows() const
    {
        QStringList names;
        for (const QJsonValue &name : read().value(QStringLiteral("windows")).toArray())
            names << name.toString();
        return names;
    }
    // The centre of the first shown widget of that name; null when none shows.
    QPoint point(const QString &name) const
    {
        const QJsonArray at = read().value(QStringLiteral("points")).toObject().value(name).toArray();
        return at.size() == 2 ? QPoint(at.at(0).toInt(), at.at(1).toInt()) : QPoint();
    }

private:
    QJsonObject read() const
    {
        QFile file(m_file);
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
    }
    QString m_file;
};

// The processes that descend from pid (the web engine's among them).
QList<qint64> descendantsOf(qint64 pid)
{
    QMap<qint64, qint64> parents;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 each = entry.toLongLong(&number);
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!number || !stat.open(QIODevice::ReadOnly))
            continue;
        // The fields after the command's closing parenthesis: state, parent.
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1)
            parents.insert(each, fields.at(1).toLongLong());
    }
    QList<qint64> found;
    for (auto it = parents.cbegin(); it != parents.cend(); ++it) {
        for (qint64 up = it.value(); up > 1; up = parents.value(up, 0)) {
            if (up == pid) {
                found << it.key();
                break;
            }
        }
    }
    return found;
}

} // namespace

class TestSignalExit : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "the studio needs an X display"); }

    void sigtermClosesInOrderAndTheNextStartReportsNoCrash()
    {
        StudioUser user;
        // Through the launcher, which the close tells.
        auto launcher = user.start(kLauncher, {});
        QVERIFY(launcher->waitForStarted(10000));
        static const QRegularExpression started(QStringLiteral("studio started pid=(\\d+)"));
        QTRY_VERIFY_WITH_TIMEOUT(started.match(QString::fromUtf8(user.output())).hasMatch(), 30000);
        const qint64 first = started.match(QString::fromUtf8(user.output())).captured(1).toLongLong();
        QTRY_VERIFY_WITH_TIMEOUT(user.logged(first, kStarted), 60000);

        ::kill(pid_t(first), SIGTERM);
        QVERIFY(launcher->waitForFinished(60000));
        QCOMPARE(launcher->exitStatus(), QProcess::NormalExit);
        QCOMPARE(launcher->exitCode(), 0);
        QVERIFY(user.output().contains("close confirmed"));
        QTRY_VERIFY_WITH_TIMEOUT(processGone(first), 60000);
        QVERIFY(user.logged(first, QStringLiteral("termination signal 15 received")));
        QVERIFY(user.logged(first, QStringLiteral("TVCBasic::mainViewClose")));
        // Through the whole shut-down to the end of the entry.
        QVERIFY(user.logged(first, QStringLiteral("Number of memory leaks")));
        const QJsonObject action = user.crashRecord().value(QStringLiteral("actionEvent")).toObject();
        QCOMPARE(action.value(QStringLiteral("crashed")), QJsonValue(false));
        QFile global(user.config() + QStringLiteral("/TalvoCast/global.ini"));
        QVERIFY(global.open(QIODevice::ReadOnly));
        const QByteArray globalText = global.readAll();
        QVERIFY(globalText.contains("geometry="));
        // ---- the dock layout and the scene collection are written on the way out
        QVERIFY(globalText.contains("DockState="));
        QVERIFY(!QDir(user.config() + QStringLiteral("/TalvoCast/basic/scenes"))
                     .entryList({QStringLiteral("*.json")}, QDir::Files)
                     .isEmpty());

        // The next start (direct, as the launcher would make it) finds no crash, and ends with the
        // clean-exit code on SIGTERM.
        auto next = user.start(kStudio, {QStringLiteral("--from-type=launcher")});
        QVERIFY(next->waitForStarted(10000));
        const qint64 second = next->processId();
        QTRY_VERIFY_WITH_TIMEOUT(user.logged(second, kStarted), 60000);
        QVERIFY(!user.logged(second, QStringLiteral("Talvo crashed last time.")));
        ::kill(pid_t(second), SIGTERM);
        QVERIFY(next->waitForFinished(60000));
        QCOMPARE(next->exitStatus(), QProcess::NormalExit);
        QCOMPARE(next->exitCode(), 0);
        QVERIFY(user.logged(second, QStringLiteral("Number of memory leaks")));

        // Qt WebEngine came up with the application's shared contexts, on the main thread.
        QVERIFY(!user.output().contains("Qt WebEngine seems to be initialized from a plugin"));
    }

    // The studio held still while two signals come: the first asks for the close, the second ends
    // it at once, before any of the shut-down runs.
    void secondSignalEndsAtOnce()
    {
        StudioUser user;
        auto studio = user.start(kStudio, {QStringLiteral("--from-type=launcher")});
        QVERIFY(studio->waitForStarted(10000));
        const qint64 pid = studio->processId();
        QTRY_VERIFY_WITH_TIMEOUT(user.logged(pid, kStarted), 60000);

        ::kill(pid_t(pid), SIGSTOP);
        ::kill(pid_t(pid), SIGTERM);
        ::kill(pid_t(pid), SIGINT);
        ::kill(pid_t(pid), SIGCONT);
        QVERIFY(studio->waitForFinished(60000));
        QCOMPARE(studio->exitStatus(), QProcess::CrashExit);
        QVERIFY(!user.logged(pid, QStringLiteral("TVCApp::~TVCApp")));
        QVERIFY(!user.logged(pid, QStringLiteral("Number of memory leaks")));
    }

    // A broadcast to nginx through the local services (its go-live hotkey pressed on the studio's
    // own display) and a recording from the command line, both running, then SIGTERM, as a
    // session's log-out sends it: nothing is asked, the live service hears the broadcast's end as
    // END LIVE tells it, the recording is finished and reads whole, and the studio ends with code
    // 0 before the exit watchdog would have to cut it, with nothing of libobs left unreleased; the
    // next start finds no crash.
    void sigtermEndsABroadcastAndARecordingInOrder()
    {
        const QString key = QStringLiteral("sigterm-live-4711");
        LiveStudio stage;
        stage.start(key, true);
        if (QTest::currentTestFailed())
            return;
        StudioUser &user = stage.user;
        tvc::test::NginxRtmpServer &nginx = stage.peers.nginx;
        tvc::test::ServicesStandIn &services = stage.peers.services;

        auto studio = user.start(kStudio, {QStringLiteral("--from-type=launcher"), QStringLiteral("--startrecording")});
        QVERIFY(studio->waitForStarted(10000));
        const qint64 pid = studio->processId();
        QTRY_VERIFY_WITH_TIMEOUT(user.logged(pid, QStringLiteral("==== Recording Start")), 60000);
        QElapsedTimer recorded;
        recorded.start();
        QTRY_VERIFY_WITH_TIMEOUT(windowNamed(QStringLiteral("Talvo Cast")) != 0, 30000);
        QVERIFY2(pressUntil(QStringLiteral("F9"), [&]() { return user.logged(pid, QStringLiteral("==== Streaming Start")); }),
                 user.output().right(4000).constData());
        QTRY_VERIFY_WITH_TIMEOUT(!services.requestsTo(QStringLiteral("/talvo_pc/api/live/direct/v2/start")).isEmpty()
                                     || !services.requestsTo(QStringLiteral("/talvo_pc/api/live/start")).isEmpty(),
                                 30000);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(nginx.recordingOf(key)).size() > 100000, 60000);
        QTest::qWait(3000);

        const double seconds = recorded.elapsed() / 1000.0;
        ::kill(pid_t(pid), SIGTERM);
        QElapsedTimer ending;
        ending.start();
        QVERIFY(studio->waitForFinished(60000));
        QCOMPARE(studio->exitStatus(), QProcess::NormalExit);
        QCOMPARE(studio->exitCode(), 0);
        QVERIFY(user.logged(pid, QStringLiteral("termination signal 15 received")));
        // Nothing was asked, and no stage of the exit waited for the watchdog.
        QVERIFY(!user.logged(pid, QStringLiteral("UI: [ALERT] A broadcast or recording is running.")));
        QVERIFY(!user.logged(pid, QStringLiteral("TALVO exit timeout")));
        // Every source, scene, encoder and output the studio took is released before libobs ends.
        QVERIFY(user.logged(pid, QStringLiteral("Number of memory leaks: 0")));
        QVERIFY(user.logged(pid, QStringLiteral("==== Streaming Stop")));
        QVERIFY(user.logged(pid, QStringLiteral("==== Recording Stop")));
        // The live service heard the end.
        bool ended = false;
        for (const QJsonObject &line : services.requestLog())
            ended = ended || line.value(QStringLiteral("path")).toString().endsWith(QLatin1String("/end"));
        QVERIFY(ended);

        const QDir videos(user.home() + QStringLiteral("/Videos"));
        const QStringList recordings = videos.entryList({QStringLiteral("*.mkv")}, QDir::Files);
        QCOMPARE(recordings.size(), 1);
        const QString file = videos.filePath(recordings.first());
        QString why;
        QVERIFY2(tvc::test::hasH264AndAac(tvc::test::probeStreams(file), 1920, 1080, &why), qPrintable(why));
        // The recording ran until the signal by its own video clock, and the file holds every
        // frame sent to it. A loaded machine's encoder drops frames it cannot keep up with, so
        // the file's length follows the frames sent, not the wall-clock time.
        const double duration = tvc::test::probeDuration(file);
        const auto [packets, fps] = videoPackets(file);
        const OutputFrames frames = outputFrames(user.messages(pid), QStringLiteral("simple_file_output"));
        const QString counts = QStringLiteral("%1 s recorded; file %2 s, %3 packets at %4 fps; output %5 frames of %6")
                                   .arg(seconds).arg(duration).arg(packets).arg(fps).arg(frames.output).arg(frames.attempted);
        QVERIFY2(fps > 0 && frames.output > 0 && frames.attempted > 0, qPrintable(counts));
        QVERIFY2(frames.attempted / fps >= seconds - 1.0, qPrintable(counts));
        QVERIFY2(packets >= frames.output - 2 && packets <= frames.output, qPrintable(counts));
        QVERIFY2(duration >= (packets - 1) / fps - 0.1, qPrintable(counts));
        // Stopped as its button stops it, which writes what the encoder still holds.
        QVERIFY(user.logged(pid, QStringLiteral("[Output] SimpleOutput::StopRecording is called, force = false.")));
        const bool forced = user.logged(pid, QStringLiteral("[Output] SimpleOutput::StopRecording is called, force = true."));
        if (forced) {
            for (const QString &message : user.messagesAfter(pid, QStringLiteral("termination signal 15 received")))
                qWarning("studio: %s", qPrintable(message));
        }
        QVERIFY(!forced);
        qInfo("%s; the exit took %lld ms", qPrintable(counts), static_cast<long long>(ending.elapsed()));

        auto next = user.start(kStudio, {QStringLiteral("--from-type=launcher")});
        QVERIFY(next->waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(user.logged(next->processId(), kStarted), 60000);
        const qint64 nextPid = next->processId();
        QVERIFY(!user.logged(nextPid, QStringLiteral("Talvo crashed last time.")));
        ::kill(pid_t(nextPid), SIGTERM);
        QVERIFY(next->waitForFinished(60000));
        QCOMPARE(next->exitCode(), 0);
        QVERIFY(user.logged(nextPid, QStringLiteral("Number of memory leaks: 0")));
    }

    // A scene with no source: the go-live hotkey's "No Sources" question, which the channel store
    // waits for, is open when SIGTERM comes; or it is answered OK and, while live, the record
    // hotkey's same question is. The studio ends well within the exit watchdog's bound, and
    // without it: the question is rejected, the store's waiting call refused, a broadcast ended as
    // END LIVE ends it, and nothing started.
    void sigtermWhileTheRecordQuestionIsOpenDuringALive_data()
    {
        QTest::addColumn<bool>("live");
        QTest::newRow("REC's question while live") << true;
        QTest::newRow("the go-live's question") << false;
    }
    void sigtermWhileTheRecordQuestionIsOpenDuringALive()
    {
        QFETCH(bool, live);
        const QString key = QStringLiteral("sigterm-question-4711");
        LiveStudio stage;
        stage.start(key, false);
        if (QTest::currentTestFailed())
            return;
        StudioUser &user = stage.user;
        tvc::test::NginxRtmpServer &nginx = stage.peers.nginx;
        tvc::test::ServicesStandIn &services = stage.peers.services;

        auto studio = user.start(kStudio, {QStringLiteral("--from-type=launcher")});
        QVERIFY(studio->waitForStarted(10000));
        const qint64 pid = studio->processId();
        QTRY_VERIFY_WITH_TIMEOUT(user.logged(pid, kStarted), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(windowNamed(QStringLiteral("Talvo Cast")) != 0, 30000);
        const QString question = QStringLiteral("No Sources");
        const auto asked = [&question]() { return windowNamed(question) != 0; };
        QVERIFY2(pressUntil(QStringLiteral("F9"), asked), user.output().right(4000).constData());
        if (live) {
            QVERIFY(answerUntilGone(true, question));
            QTRY_VERIFY_WITH_TIMEOUT(user.logged(pid, QStringLiteral("==== Streaming Start")), 60000);
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(nginx.recordingOf(key)).size() > 10000, 60000);
        }

        // The launch wizard opens beside the window once the studio is up: the keys go to the window.
        const auto focusedAndAsked = [&]() {
            if (asked())
                return true;
            xdotool({QStringLiteral("windowfocus"), QString::number(windowNamed(QStringLiteral("Talvo Cast")))});
            return false;
        };
        if (live && !pressUntil(QStringLiteral("F10"), focusedAndAsked)) {
            for (const QString &message : user.messagesAfter(pid, QStringLiteral("==== Streaming Start")))
                qWarning("studio: %s", qPrintable(message));
            ::kill(pid_t(pid), SIGKILL);
            QFAIL("the record hotkey asked nothing");
        }
        ::kill(pid_t(pid), SIGTERM);
        QElapsedTimer ending;
        ending.start();
        const bool ended = studio->waitForFinished(60000);
        if (!ended) {
            for (const QString &message : user.messagesAfter(pid, QStringLiteral("termination signal 15 received")))
                qWarning("studio: %s", qPrintable(message));
            ::kill(pid_t(pid), SIGKILL);
            studio->waitForFinished(10000);
        }
        QVERIFY2(ended, "the studio hangs on exit");
        QCOMPARE(studio->exitStatus(), QProcess::NormalExit);
        QCOMPARE(studio->exitCode(), 0);
        QVERIFY(!user.logged(pid, QStringLiteral("TALVO exit timeout")));
        QVERIFY(!user.logged(pid, QStringLiteral("==== Recording Start")));
        QVERIFY(user.logged(pid, QStringLiteral("Number of memory leaks: 0")));
        // How the store's waiting call ended (refused once the exit began, or answered when the
        // exit closed its question) depends on which came first; channels_tst_exit_with_question
        // checks each way.
        if (!live) {
            QVERIFY(!user.logged(pid, QStringLiteral("==== Streaming Start")));
            return;
        }
        QVERIFY(user.logged(pid, QStringLiteral("==== Streaming Stop")));
        bool endHeard = false;
        for (const QJsonObject &line : services.requestLog())
            endHeard = endHeard || line.value(QStringLiteral("path")).toString().endsWith(QLatin1String("/end"));
        if (!endHeard) {
            for (const QString &message : user.messagesAfter(pid, QStringLiteral("termination signal 15 received")))
                qWarning("studio: %s", qPrintable(message));
        }
        QVERIFY(endHeard);
        qInfo("the exit took %lld ms", static_cast<long long>(ending.elapsed()));
    }

    // Live and recording with a colour and a text source, closed by the close button and its
    // question's OK: both end in order and everything the studio took of libobs is released before
    // libobs ends; also with the replay
    // buffer running and after the stream lost its ingest and reconnected.
    void closeButtonWhileLiveAndRecordingLeavesNothing_data()
    {
        QTest::addColumn<bool>("replayAndReconnect");
        QTest::newRow("live and recording") << false;
        QTest::newRow("with the replay buffer, reconnected") << true;
    }
    void closeButtonWhileLiveAndRecordingLeavesNothing()
    {
        QFETCH(bool, replayAndReconnect);
        const QString key = QStringLiteral("close-live-4711");
        LiveStudio stage;
        stage.start(key, true);
        if (QTest::currentTestFailed())
            return;
        StudioUser &user = stage.user;
        tvc::test::NginxRtmpServer &nginx = stage.peers.nginx;
        QStringList arguments{QStringLiteral("--from-type=launcher"), QStringLiteral("--startrecording")};
        if (replayAndReconnect) {
            QVERIFY(appendIniSection(profileIniOf(user), "SimpleOutput", "RecRB=true"));
            arguments << QStringLiteral("--startreplaybuffer");
        }

        auto studio = user.start(kStudio, arguments);
        QVERIFY(studio->waitForStarted(10000));
        const qint64 pid = studio->processId();
        QTRY_VERIFY_WITH_TIMEOUT(user.logged(pid, QStringLiteral("==== Recording Start")), 60000);
        QVERIFY(user.logged(pid, QStringLiteral("source 'Text' (text_ft2_source_v2) created")));
        QTRY_VERIFY_WITH_TIMEOUT(windowNamed(QStringLiteral("Talvo Cast")) != 0, 30000);
        QVERIFY2(pressUntil(QStringLiteral("F9"), [&]() { return user.logged(pid, QStringLiteral("==== Streaming Start")); }),
                 user.output().right(4000).constData());
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(nginx.recordingOf(key)).size() > 10000, 60000);
        if (replayAndReconnect) {
            QVERIFY(user.logged(pid, QStringLiteral("==== Replay Buffer Start")));
            const auto loggedContaining = [&](const QString &text) {
                for (const QString &message : user.messages(pid))
                    if (message.contains(text))
                        return true;
                return false;
            };
            nginx.kill();
            QTRY_VERIFY_WITH_TIMEOUT(loggedContaining(QStringLiteral("Reconnecting in")), 60000);
            QVERIFY(nginx.restart());
            QTRY_VERIFY_WITH_TIMEOUT(loggedContaining(QStringLiteral("successfully reconnected")), 90000);
        }

        QVERIFY(closeUntilAsked());
        QVERIFY(answerUntilGone(true));
        const bool ended = studio->waitForFinished(90000);
        if (!ended) {
            ::kill(pid_t(pid), SIGKILL);
            studio->waitForFinished(10000);
        }
        QVERIFY(ended);
        QCOMPARE(studio->exitCode(), 0);
        QVERIFY(user.logged(pid, QStringLiteral("==== Streaming Stop")));
        QVERIFY(user.logged(pid, QStringLiteral("==== Recording Stop")));
        QVERIFY(!user.logged(pid, QStringLiteral("TALVO exit timeout")));
        const QStringList tail = user.messagesAfter(pid, QStringLiteral("==== Shutting down"));
        QVERIFY2(user.logged(pid, QStringLiteral("Number of memory leaks: 0")),
                 qPrintable(tail.mid(std::max(0, int(tail.size()) - 80)).join(QLatin1Char('\n'))));
    }

    // A platform's sign-in window open (Twitch's page shown or loading in the sign-in browser, which runs its
    // own modal loop and the web engine's processes), reached as a user reaches it: the pointer
    // over the platform's button in the empty channel area, a click on its add button. SIGTERM
    // then ends the studio in order, well within the exit watchdog's bound and without it, with
    // code 0 and nothing of libobs left; no process of the studio stays.
    void sigtermWhileASignInWindowIsOpen_data()
    {
        QTest::addColumn<tvc::test::TwitchStandIn::Failure>("page");
        QTest::newRow("the page shown") << tvc::test::TwitchStandIn::Failure::NotJson;
        QTest::newRow("the page loading") << tvc::test::TwitchStandIn::Failure::Stall;
    }
    void sigtermWhileASignInWindowIsOpen()
    {
        QFETCH(tvc::test::TwitchStandIn::Failure, page);
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty(), "xdotool is not installed");
        PrivateDisplay display;
        QVERIFY2(display.start(), "Xvfb did not start");
        tvc::test::ServicesStandIn services;
        QVERIFY2(services.start(), qPrintable(services.error()));
        tvc::test::TwitchStandIn twitch;
        QVERIFY(twitch.start(QStringLiteral("rtmp://127.0.0.1:9/live")));
        // The sign-in page never goes on to the redirect: it stays as a user reads it, or loading.
        twitch.setFailure("GET", "/oauth2/authorize", page);

        StudioUser user;
        user.display = display.name();
        const QString talvo = user.config() + QStringLiteral("/TalvoCast");
        QVERIFY(QDir().mkpath(talvo + QStringLiteral("/user")));
        QVERIFY(services.writeServiceSettings(talvo + QStringLiteral("/services.ini")));
        QVERIFY(twitch.writeServiceSettings(talvo + QStringLiteral("/services.ini")));
        QVERIFY(tvc_write_json_cbor(talvo + QStringLiteral("/user/cache"), services.userRecord()));
        const QString points = user.home() + QStringLiteral("/points.json");
        user.extra.insert(QStringLiteral("LD_PRELOAD"), kWidgetPoints);
        user.extra.insert(QStringLiteral("TVC_TEST_WIDGET_POINTS"), points);
        user.extra.insert(QStringLiteral("TVC_TEST_WIDGET_NAMES"), QStringLiteral("Twitch,hoverBtn"));
        const WidgetPoints widgets(points);

        auto studio = user.start(kStudio, {QStringLiteral("--from-type=launcher")});
        QVERIFY(studio->waitForStarted(10000));
        const qint64 pid = studio->processId();
        QTRY_VERIFY_WITH_TIMEOUT(user.logged(pid, kStarted), 60000);
        // The pointer over the platform's button shows its add button, which signs in.
        const auto signInShown = [&]() { return widgets.windows().contains(QStringLiteral("TVCBrowserView")); };
        QDeadlineTimer deadline(90000);
        while (!signInShown() && !deadline.hasExpired()) {
            const QPoint platform = widgets.point(QStringLiteral("Twitch"));
            if (platform.isNull()) {
                QTest::qWait(200);
                continue;
            }
            xdotool({QStringLiteral("mousemove"), QString::number(platform.x()), QString::number(platform.y())});
            if (!QTest::qWaitFor([&]() { return !widgets.point(QStringLiteral("hoverBtn")).isNull(); }, 3000)) {
                // Moved off and back, so that the button sees the pointer enter.
                xdotool({QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("0")});
                continue;
            }
            if (clickAt(widgets.point(QStringLiteral("hoverBtn"))) && QTest::qWaitFor(signInShown, 5000))
                break;
        }
        if (!signInShown()) {
            ::kill(pid_t(pid), SIGKILL);
            studio->waitForFinished(10000);
            QFAIL(qPrintable(QStringLiteral("no sign-in window; shown: ") + widgets.windows().join(QLatin1Char(','))));
        }
        // The page itself was asked for: the web engine runs.
        QTRY_VERIFY_WITH_TIMEOUT(!twitch.requestsTo("/oauth2/authorize").isEmpty(), 60000);
        const QList<qint64> children = descendantsOf(pid);

        ::kill(pid_t(pid), SIGTERM);
        QElapsedTimer ending;
        ending.start();
        const bool ended = studio->waitForFinished(60000);
        if (!ended) {
            for (const QString &message : user.messagesAfter(pid, QStringLiteral("termination signal 15 received")))
                qWarning("studio: %s", qPrintable(message));
            ::kill(pid_t(pid), SIGKILL);
            studio->waitForFinished(10000);
        }
        QVERIFY2(ended, "the studio hangs on exit");
        QCOMPARE(studio->exitStatus(), QProcess::NormalExit);
        QCOMPARE(studio->exitCode(), 0);
        QVERIFY(user.logged(pid, QStringLiteral("termination signal 15 received")));
        QVERIFY(!user.logged(pid, QStringLiteral("TALVO exit timeout")));
        const QStringList tail = user.messagesAfter(pid, QStringLiteral("termination signal 15 received"));
        QVERIFY2(user.logged(pid, QStringLiteral("Number of memory leaks: 0")), qPrintable(tail.join(QLatin1Char('\n')).right(6000)));
        // Nothing was added from the window that the exit closed.
        QVERIFY(twitch.requestsTo("/helix/users").isEmpty());
        for (qint64 child : children)
            QTRY_VERIFY2_WITH_TIMEOUT(processGone(child), qPrintable(QStringLiteral("process %1 stays").arg(child)), 30000);
        qInfo("%d processes of the studio; the exit took %lld ms", int(children.size()),
              static_cast<long long>(ending.elapsed()));
    }

    // SIGTERM while the broadcast is still going live (the ingest takes the connection and then
    // answers nothing, or answers only once the close has begun) or while it reconnects (the
    // ingest gone while live): the studio ends with code 0 before the exit watchdog would cut it,
    // with nothing of libobs left, and the live service hears the end of the broadcast it started.
    void sigtermWhileGoingLiveOrReconnecting_data()
    {
        QTest::addColumn<bool>("reconnecting");
        QTest::addColumn<bool>("answeredDuringTheClose");
        QTest::newRow("going live") << false << false;
        QTest::newRow("going live, connected during the close") << false << true;
        QTest::newRow("reconnecting") << true << false;
    }
    void sigtermWhileGoingLiveOrReconnecting()
    {
        QFETCH(bool, reconnecting);
        QFETCH(bool, answeredDuringTheClose);
        const QString key = QStringLiteral("sigterm-moment-4711");
        LiveStudio stage;
        stage.start(key, true);
        if (QTest::currentTestFailed())
            return;
        StudioUser &user = stage.user;
        tvc::test::NginxRtmpServer &nginx = stage.peers.nginx;
        tvc::test::ServicesStandIn &services = stage.peers.services;

        auto studio = user.start(kStudio, {QStringLiteral("--from-type=launcher")});
        QVERIFY(studio->waitForStarted(10000));
        const qint64 pid = studio->processId();
        QTRY_VERIFY_WITH_TIMEOUT(user.logged(pid, kStarted), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(windowNamed(QStringLiteral("Talvo Cast")) != 0, 30000);
        const auto loggedContaining = [&](const QString &text) {
            for (const QString &message : user.messages(pid))
                if (message.contains(text))
                    return true;
            return false;
        };
        if (!reconnecting)
            nginx.pause();
        const QString moment = reconnecting ? QStringLiteral("==== Streaming Start") : QStringLiteral("Connecting to RTMP URL");
        QVERIFY2(pressUntil(QStringLiteral("F9"), [&]() { return loggedContaining(moment); }),
                 user.output().right(4000).constData());
        if (reconnecting) {
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(nginx.recordingOf(key)).size() > 10000, 60000);
            nginx.kill();
            QTRY_VERIFY_WITH_TIMEOUT(loggedContaining(QStringLiteral("Reconnecting in")), 60000);
        }

        ::kill(pid_t(pid), SIGTERM);
        QElapsedTimer ending;
        ending.start();
        if (answeredDuringTheClose) {
            QTRY_VERIFY_WITH_TIMEOUT(user.logged(pid, QStringLiteral("==== Shutting down")), 30000);
            nginx.resume();
        }
        const bool ended = studio->waitForFinished(120000);
        if (!ended) {
            ::kill(pid_t(pid), SIGKILL);
            studio->waitForFinished(10000);
        }
        const QStringList tail = user.messagesAfter(pid, QStringLiteral("termination signal 15 received"));
        const QByteArray said = tail.join(QLatin1Char('\n')).right(8000).toUtf8();
        if (studio->exitStatus() != QProcess::NormalExit) {
            for (const QString &message : user.messagesAfter(pid, QStringLiteral("==== Streaming")))
                qWarning("studio: %s", qPrintable(message));
            qWarning("%s", user.output().right(6000).constData());
        }
        QVERIFY2(ended, said.constData());
        QCOMPARE(studio->exitStatus(), QProcess::NormalExit);
        QCOMPARE(studio->exitCode(), 0);
        QVERIFY2(!user.logged(pid, QStringLiteral("TALVO exit timeout")), said.constData());
        QVERIFY2(user.logged(pid, QStringLiteral("Number of memory leaks: 0")), said.constData());
        bool endHeard = false;
        for (const QJsonObject &line : services.requestLog())
            endHeard = endHeard || line.value(QStringLiteral("path")).toString().endsWith(QLatin1String("/end"));
        if (!endHeard) {
            for (const QJsonObject &line : services.requestLog())
                qWarning("services: %s %s %d", qPrintable(line.value(QStringLiteral("method")).toString()),
                         qPrintable(line.value(QStringLiteral("path")).toString()), line.value(QStringLiteral("status")).toInt());
            for (const QString &message : tail)
                qWarning("studio: %s", qPrintable(message));
        }
        QVERIFY(endHeard);
        // Connected during the close, the stream went live and was ended as END LIVE ends it.
        if (answeredDuringTheClose) {
            QVERIFY2(user.logged(pid, QStringLiteral("==== Streaming Start")), said.constData());
            QVERIFY2(user.logged(pid, QStringLiteral("==== Streaming Stop")), said.constData());
        }
        qInfo("the exit took %lld ms", static_cast<long long>(ending.elapsed()));
    }

    // A platform channel signed in (its tokens in the user's Secret Service) beside the seeded
    // custom RTMP one, switched off: GO LIVE opens the platform's live-info dialog, modal over the
    // window, and SIGTERM comes while it is open, or while a window of its own is open over it. The studio ends in order within the watchdog's
    // bound, without a crash, and the channel list on disk is the one it had before the signal,
    // which the next start keeps.
    void sigtermWhileALiveInfoDialogIsOpen_data()
    {
        QTest::addColumn<QString>("platform");
        // A window the dialog opens over itself, in a modal loop of its own inside the dialog's,
        // by a click at that place of the dialog (in per cent of its size); none when empty.
        QTest::addColumn<QString>("over");
        QTest::addColumn<QPoint>("click");
        QTest::newRow("ZORBI") << QStringLiteral("ZORBI") << QString() << QPoint();
        // The profile list answers that the login has expired.
        QTest::newRow("ZORBI, its login-expired alert over it")
            << QStringLiteral("ZORBI") << QStringLiteral("Alert") << QPoint(58, 34);
        QTest::newRow("Kelto Shopping LIVE") << QStringLiteral("Kelto Shopping LIVE") << QString() << QPoint();
        QTest::newRow("Kelto Shopping LIVE, its products over it")
            << QStringLiteral("Kelto Shopping LIVE") << QStringLiteral("Products") << QPoint(50, 65);
    }
    void sigtermWhileALiveInfoDialogIsOpen()
    {
        QFETCH(QString, platform);
        QFETCH(QString, over);
        QFETCH(QPoint, click);
        // One Secret Service for the program: libsecret keeps its first bus.
        static tvc::test::SecretServiceSession secrets;
        static bool started = false;
        if (!started) {
            QVERIFY2(secrets.start(), qPrintable(secrets.error()));
            secrets.useInThisProcess();
            started = true;
        }
        LiveStudio stage;
        stage.start(QStringLiteral("live-info-4711"), true);
        if (QTest::currentTestFailed())
            return;
        StudioUser &user = stage.user;
        tvc::test::ZorbiStandIn zorbi;
        tvc::test::KeltoShoppingStandIn shop;
        QVariantMap signIn;
        const QString ini = stage.peers.servicesIni();
        if (platform == QLatin1String("ZORBI")) {
            QVERIFY(zorbi.start(stage.peers.nginx.serverUrl()));
            QVERIFY(zorbi.writeServiceSettings(ini));
            // The gateway is the stand-in's, which passes the rest on to the local services.
            QSettings settings(ini, QSettings::IniFormat);
            zorbi.setRelay(settings.value(QStringLiteral("Services/GatewayAddress")).toString());
            settings.setValue(QStringLiteral("Services/GatewayAddress"), zorbi.address());
            settings.setValue(QStringLiteral("Services/DevGatewayAddress"), zorbi.address());
            signIn = tvc::test::ZorbiStandIn::signInRecord(QString());
        } else {
            QVERIFY(shop.start(stage.peers.nginx.serverUrl()));
            QVERIFY(shop.writeServiceSettings(ini));
            shop.serveGoLive();
            signIn = tvc::test::KeltoShoppingStandIn::signInRecord();
        }

        // The signed-in channel joins the cache, its tokens in the Secret Service as the store
        // keeps them. A start takes the account's channel from the service; the user then switches
        // it on alone.
        const QString cache = channelCacheOf(user);
        ChannelRecords records = readChannelRecords(cache);
        QCOMPARE(records.size(), 1);
        QVariantMap record = ChannelData::createDefaultChannelInfoMap(platform, ChannelData::PlatformChannel);
        for (auto it = signIn.cbegin(); it != signIn.cend(); ++it)
            record.insert(it.key(), it.value());
        const QString uuid = QUuid::createUuid().toString();
        record.insert(channel_data::g_channelUUID, uuid);
        QVERIFY(ChannelSecretStore::store(uuid, ChannelSecretStore::takeSecrets(record)));
        records.insert(uuid, record);
        QVERIFY(writeChannelRecords(cache, records));
        {
            auto taking = user.start(kStudio, {QStringLiteral("--from-type=launcher")});
            QVERIFY(taking->waitForStarted(10000));
            QTRY_VERIFY_WITH_TIMEOUT(user.logged(taking->processId(), QStringLiteral("finished update: platform :") + platform), 60000);
            ::kill(pid_t(taking->processId()), SIGTERM);
            QVERIFY(taking->waitForFinished(60000));
            QCOMPARE(taking->exitCode(), 0);
        }
        records = readChannelRecords(cache);
        QString channel;
        for (auto it = records.cbegin(); it != records.cend(); ++it) {
            if (it.value().value(channel_data::g_channelName).toString() == platform)
                channel = it.key();
        }
        QVERIFY2(!channel.isEmpty() && records.size() == 2, qPrintable(QStringList(records.keys()).join(QLatin1Char(' '))));
        for (auto it = records.begin(); it != records.end(); ++it)
            it.value().insert(channel_data::g_channelUserStatus, it.key() == channel ? 1 : 0);
        QVERIFY(writeChannelRecords(cache, records));
        const ChannelRecords before = records;

        auto studio = user.start(kStudio, {QStringLiteral("--from-type=launcher")});
        QVERIFY(studio->waitForStarted(10000));
        const qint64 pid = studio->processId();
        QTRY_VERIFY_WITH_TIMEOUT(user.logged(pid, kStarted), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(windowNamed(QStringLiteral("Talvo Cast")) != 0, 30000);
        const auto shown = [&]() {
            if (windowNamed(QStringLiteral("Live information")) != 0)
                return true;
            xdotool({QStringLiteral("windowfocus"), QString::number(windowNamed(QStringLiteral("Talvo Cast")))});
            return false;
        };
        if (!pressUntil(QStringLiteral("F9"), shown)) {
            for (const QString &message : user.messagesAfter(pid, kStarted))
                qWarning("studio: %s", qPrintable(message));
            ::kill(pid_t(pid), SIGKILL);
            studio->waitForFinished(10000);
            QFAIL("the go-live hotkey opened no live-info dialog");
        }
        if (!over.isEmpty()) {
            if (platform == QLatin1String("ZORBI"))
                zorbi.script("GET",
                             QByteArray("/member/v1.0/channel-") + tvc::test::ZorbiStandIn::kSubChannelId
                                 + "/broadcatableOfficialProfiles",
                             401, R"({"errorCode":"common_401"})");
            const auto opened = [&]() {
                if (windowNamed(over) != 0)
                    return true;
                const QRect dialog = windowGeometry(windowNamed(QStringLiteral("Live information")));
                clickAt(QPoint(dialog.left() + dialog.width() * click.x() / 100,
                               dialog.top() + dialog.height() * click.y() / 100));
                return QTest::qWaitFor([&over]() { return windowNamed(over) != 0; }, 3000);
            };
            QTRY_VERIFY_WITH_TIMEOUT(opened(), 60000);
        }

        ::kill(pid_t(pid), SIGTERM);
        const bool ended = studio->waitForFinished(90000);
        if (!ended) {
            ::kill(pid_t(pid), SIGKILL);
            studio->waitForFinished(10000);
        }
        const QString tail = user.messagesAfter(pid, QStringLiteral("termination signal 15 received")).join(QLatin1Char('\n'));
        QVERIFY2(ended, qPrintable(tail.right(6000)));
        QVERIFY2(studio->exitStatus() == QProcess::NormalExit && studio->exitCode() == 0,
                 qPrintable(QString::fromUtf8(user.output().right(4000)) + tail.right(4000)));
        QVERIFY(!user.logged(pid, QStringLiteral("TALVO exit timeout")));
        QVERIFY(!user.logged(pid, QStringLiteral("==== Streaming Start")));
        QVERIFY(user.logged(pid, QStringLiteral("Number of memory leaks: 0")));
        QCOMPARE(user.crashRecord().value(QStringLiteral("actionEvent")).toObject().value(QStringLiteral("crashed")),
                 QJsonValue(false));
        QCOMPARE(readChannelRecords(cache).keys(), before.keys());
        // Still signed in: the exit answered no question for the user.
        bool signedIn = false;
        ChannelSecretStore::lookup(channel, &signedIn);
        QVERIFY(signedIn);

        // The next start reports no crash and keeps both channels.
        auto next = user.start(kStudio, {QStringLiteral("--from-type=launcher")});
        QVERIFY(next->waitForStarted(10000));
        const qint64 nextPid = next->processId();
        QTRY_VERIFY_WITH_TIMEOUT(user.logged(nextPid, kStarted), 60000);
        QVERIFY(!user.logged(nextPid, QStringLiteral("Talvo crashed last time.")));
        ::kill(pid_t(nextPid), SIGTERM);
        QVERIFY(next->waitForFinished(60000));
        QCOMPARE(next->exitCode(), 0);
        QCOMPARE(readChannelRecords(cache).keys(), before.keys());
    }

    // ---- the launcher's studio records from the command line; its close button asks,
    // Cancel keeps it recording, then OK, or SIGTERM while the question is open, ends it with code
    // 0 after the recording and the window state are written.
    void closeButtonWhileRecordingAsksThenExits_data()
    {
        QTest::addColumn<bool>("signalWhileAsked");
        QTest::newRow("OK") << false;
        QTest::newRow("SIGTERM while asked") << true;
    }
    void closeButtonWhileRecordingAsksThenExits()
    {
        QFETCH(bool, signalWhileAsked);
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty(), "xdotool is not installed");
        PrivateDisplay display;
        QVERIFY2(display.start(), "Xvfb did not start");
        StudioUser user;
        user.display = display.name();
        // A first start makes the profile and the collection; the collection then gets a picture.
        auto first = user.start(kStudio, {QStringLiteral("--from-type=launcher")});
        QVERIFY(first->waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(user.logged(first->processId(), kStarted), 60000);
        ::kill(pid_t(first->processId()), SIGTERM);
        QVERIFY(first->waitForFinished(60000));
        const QString scenes = user.config() + QStringLiteral("/TalvoCast/basic/scenes/");
        const QStringList files = QDir(scenes).entryList({QStringLiteral("*.json")}, QDir::Files);
        QCOMPARE(files.size(), 1);
        QVERIFY(addPictureToCollection(scenes + files.first()));
        QFile::remove(scenes + files.first() + QStringLiteral(".bak"));

        auto launcher = user.start(kLauncher, {QStringLiteral("--startrecording")});
        QVERIFY(launcher->waitForStarted(10000));
        static const QRegularExpression started(QStringLiteral("studio started pid=(\\d+)"));
        QTRY_VERIFY_WITH_TIMEOUT(started.match(QString::fromUtf8(user.output())).hasMatch(), 30000);
        const qint64 studio = started.match(QString::fromUtf8(user.output())).captured(1).toLongLong();
        QTRY_VERIFY_WITH_TIMEOUT(user.logged(studio, QStringLiteral("==== Recording Start")), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(windowNamed(QStringLiteral("Talvo Cast")) != 0, 30000);
        // The recording holds pictures and sound before the close is asked for.
        const QDir videos(user.home() + QStringLiteral("/Videos"));
        const auto recorded = [&videos]() {
            const QStringList found = videos.entryList({QStringLiteral("*.mkv")}, QDir::Files);
            return found.size() == 1
                   && tvc::test::hasH264AndAac(tvc::test::probeStreams(videos.filePath(found.first())), 1920, 1080,
                                               nullptr);
        };
        QTRY_VERIFY_WITH_TIMEOUT(recorded(), 60000);

        QVERIFY(closeUntilAsked());
        QVERIFY(answerUntilGone(false));
        QCOMPARE(launcher->state(), QProcess::Running);
        QVERIFY(!user.logged(studio, QStringLiteral("==== Recording Stop")));

        QVERIFY(closeUntilAsked());
        if (signalWhileAsked) {
            ::kill(pid_t(studio), SIGTERM);
            QTRY_VERIFY_WITH_TIMEOUT(user.logged(studio, QStringLiteral("the open close question is answered")), 30000);
        } else {
            QVERIFY(answerUntilGone(true));
        }
        QVERIFY(launcher->waitForFinished(60000));
        QCOMPARE(launcher->exitCode(), 0);
        QVERIFY2(user.output().contains("studio ended code=0"), user.output().constData());
        QVERIFY(user.logged(studio, QStringLiteral("==== Recording Stop")));
        QVERIFY2(user.logged(studio, QStringLiteral("Number of memory leaks: 0")), qPrintable(user.messagesAfter(studio, QStringLiteral("==== Recording Stop")).join(QLatin1Char('\n')).right(6000)));

        QFile global(user.config() + QStringLiteral("/TalvoCast/global.ini"));
        QVERIFY(global.open(QIODevice::ReadOnly));
        const QByteArray globalText = global.readAll();
        QVERIFY(globalText.contains("DockState=") && globalText.contains("geometry="));
        QFile collection(scenes + files.first());
        QVERIFY(collection.open(QIODevice::ReadOnly));
        QVERIFY(collection.readAll().contains("\"Colour\""));
        const QStringList recordings = videos.entryList({QStringLiteral("*.mkv")}, QDir::Files);
        QCOMPARE(recordings.size(), 1);
        QString why;
        QVERIFY2(tvc::test::hasH264AndAac(tvc::test::probeStreams(videos.filePath(recordings.first())), 1920, 1080, &why),
                 qPrintable(why));
    }
};

TVC_TEST_GUILESS_MAIN(TestSignalExit)
#include "tst_signal_exit.moc"
