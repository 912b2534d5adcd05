// The studio's start against a bare libobs start, alternating in one run. The studio side runs
// the launcher (as a user's launcher starts the studio) and takes the time from its exec to the
// main frame's first show, the "main view first shown" line of the studio's log, with the
// resident memory the line carries; the bare side runs startup_bare_obs (beside this program)
// from its exec through obs_startup, the video and audio reset and the stock modules, and takes
// the memory it reports there; startup_bare_qt, the same start with a Qt Widgets main window
// shown, is the floor a widgets program stands on (its figures as qt_*). Before the timed rounds
// one start of each, untimed, makes the user folder (a first start saves the default scene) and
// warms the file cache. Rounds: --rounds=N or TVC_BENCH_ROUNDS (default 10); --launcher=PATH runs
// another tree's launcher (its studio's memory is read when its line is seen, if the line carries
// none). BM_FirstStart sets a user's very first start beside the start after it. Needs an X display.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <signal.h>
#include <vector>
#include "TestPaths.h"

namespace {

constexpr int kPatienceMs = 60000;

struct Start {
    double ms = 0;      // exec to the measured point
    double residentMiB = 0;
};

QString g_root;
QString g_launcher = tvc::test::treePath(TVC_LAUNCHER_PROGRAM);

QString configFolder()
{
    return g_root + QStringLiteral("/config");
}

QString tracelogFolder()
{
    return configFolder() + QStringLiteral("/TalvoCast/tracelog");
}

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

QProcessEnvironment childEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configFolder());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), g_root + QStringLiteral("/run"));
    env.remove(QStringLiteral("TVC_IPCBUS_MAIN"));
    // The stock services module looks for updates on the network: both sides keep to this machine.
    for (const char *proxy : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        env.insert(QString::fromLatin1(proxy), QStringLiteral("http://127.0.0.1:9"));
    env.remove(QStringLiteral("no_proxy"));
    env.remove(QStringLiteral("NO_PROXY"));
    return env;
}

QString sibling(const char *name)
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + QString::fromLatin1(name);
}

// The first-show line of the studio's log file, once written.
std::optional<QJsonObject> firstShowLine(qint64 pid)
{
    const QStringList files =
        QDir(tracelogFolder()).entryList({QStringLiteral("*-%1.jsonl").arg(pid)}, QDir::Files);
    for (const QString &name : files) {
        QFile file(tracelogFolder() + QLatin1Char('/') + name);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &raw : file.readAll().split('\n')) {
            if (!raw.contains("main view first shown"))
                continue;
            const QJsonObject line = QJsonDocument::fromJson(raw).object();
            if (!line.isEmpty())
                return line;
        }
    }
    return std::nullopt;
}

std::optional<Start> startStudio()
{
    QProcess launcher;
    launcher.setProcessEnvironment(childEnvironment());
    launcher.setProgram(g_launcher);
    launcher.setProcessChannelMode(QProcess::MergedChannels);
    const qint64 exec = nowMs();
    launcher.start();
    if (!launcher.waitForStarted(kPatienceMs))
        return std::nullopt;

    static const QRegularExpression started(QStringLiteral("studio started pid=(\\d+)"));
    QByteArray output;
    qint64 pid = 0;
    std::optional<QJsonObject> line;
    QElapsedTimer patience;
    patience.start();
    while (!line && patience.elapsed() < kPatienceMs && launcher.state() == QProcess::Running) {
        launcher.waitForReadyRead(10);
        output += launcher.readAll();
        if (!pid)
            pid = started.match(QString::fromUtf8(output)).captured(1).toLongLong();
        if (pid)
            line = firstShowLine(pid);
    }
    // A line without the figure (an older studio): the memory as the line is seen.
    double fallbackKiB = 0;
    if (line && pid > 0) {
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        if (status.open(QIODevice::ReadOnly)) {
            for (const QByteArray &row : status.readAll().split('\n')) {
                if (row.startsWith("VmRSS:"))
                    fallbackKiB = row.mid(6).trimmed().split(' ').value(0).toDouble();
            }
        }
    }
    if (pid > 0)
        ::kill(pid_t(pid), SIGTERM);
    // The launcher ends with its studio.
    if (!launcher.waitForFinished(kPatienceMs)) {
        if (pid > 0)
            ::kill(pid_t(pid), SIGKILL);
        launcher.kill();
        launcher.waitForFinished(kPatienceMs);
    }
    if (!line)
        return std::nullopt;
    const qint64 shown = QDateTime::fromString(line->value(QStringLiteral("time")).toString(), Qt::ISODateWithMs)
                             .toMSecsSinceEpoch();
    const QJsonValue field = line->value(QStringLiteral("fields")).toObject().value(QStringLiteral("residentKiB"));
    const double kib = field.isUndefined() ? fallbackKiB : field.toString().toDouble();
    return Start{double(shown - exec), kib / 1024.0};
}

std::optional<Start> startBare(const char *program)
{
    QProcess bare;
    bare.setProcessEnvironment(childEnvironment());
    bare.setProgram(sibling(program));
    bare.setArguments({configFolder() + QStringLiteral("/bare-plugin-config")});
    const qint64 exec = nowMs();
    bare.start();
    if (!bare.waitForFinished(kPatienceMs) || bare.exitCode() != 0) {
        bare.kill();
        bare.waitForFinished(kPatienceMs);
        return std::nullopt;
    }
    const QStringList ready = QString::fromUtf8(bare.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
    if (ready.size() != 3 || ready[0] != QLatin1String("ready"))
        return std::nullopt;
    return Start{double(ready[1].toLongLong() - exec), ready[2].toDouble() / 1024.0};
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void BM_Startup(benchmark::State &state)
{
    std::vector<double> studio;
    std::vector<double> bare;
    std::vector<double> qt;
    double studioMiB = 0;
    double bareMiB = 0;
    double qtMiB = 0;
    for (auto _ : state) {
        // The sides take turns leading, so that none always follows another's exit.
        std::optional<Start> a;
        std::optional<Start> b;
        std::optional<Start> c;
        switch (studio.size() % 3) {
        case 0:
            a = startStudio();
            b = startBare("startup_bare_obs");
            c = startBare("startup_bare_qt");
            break;
        case 1:
            b = startBare("startup_bare_obs");
            c = startBare("startup_bare_qt");
            a = startStudio();
            break;
        default:
            c = startBare("startup_bare_qt");
            a = startStudio();
            b = startBare("startup_bare_obs");
            break;
        }
        if (!a || !b || !c) {
            state.SkipWithError(!a ? "the studio did not show its main frame" : "a bare start failed");
            return;
        }
        studio.push_back(a->ms);
        bare.push_back(b->ms);
        qt.push_back(c->ms);
        studioMiB = std::max(studioMiB, a->residentMiB);
        bareMiB = std::max(bareMiB, b->residentMiB);
        qtMiB = std::max(qtMiB, c->residentMiB);
        state.SetIterationTime(a->ms / 1000.0);
    }
    const auto mean = [](const std::vector<double> &v) {
        double sum = 0;
        for (double x : v)
            sum += x;
        return v.empty() ? 0 : sum / double(v.size());
    };
    state.counters["studio_ms"] = mean(studio);
    state.counters["bare_ms"] = mean(bare);
    state.counters["studio_median_ms"] = median(studio);
    state.counters["bare_median_ms"] = median(bare);
    state.counters["studio_min_ms"] = *std::min_element(studio.begin(), studio.end());
    state.counters["bare_min_ms"] = *std::min_element(bare.begin(), bare.end());
    state.counters["ratio"] = mean(studio) / mean(bare);
    state.counters["median_ratio"] = median(studio) / median(bare);
    state.counters["studio_rss_mib"] = studioMiB;
    state.counters["bare_rss_mib"] = bareMiB;
    state.counters["qt_median_ms"] = median(qt);
    state.counters["qt_median_ratio"] = median(qt) / median(bare);
    state.counters["qt_rss_mib"] = qtMiB;
    // The two goals read straight off: the studio against the Qt Widgets floor.
    state.counters["floor_median_ratio"] = median(studio) / median(qt);
    state.counters["floor_rss_added_mib"] = studioMiB - qtMiB;
}

// A user's very first start (a fresh user folder: the default scene, the profile and the
// catalogues made) against the start that follows it in the same folder, each round in a folder
// of its own.
void BM_FirstStart(benchmark::State &state)
{
    const QString kept = g_root;
    std::vector<double> first;
    std::vector<double> later;
    for (auto _ : state) {
        QTemporaryDir fresh(QDir::tempPath() + QStringLiteral("/tvc-bench-first-XXXXXX"));
        g_root = fresh.path();
        QDir(g_root).mkpath(QStringLiteral("config"));
        QDir(g_root).mkpath(QStringLiteral("run"));
        QFile::setPermissions(g_root + QStringLiteral("/run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const std::optional<Start> a = startStudio();
        const std::optional<Start> b = a ? startStudio() : std::nullopt;
        g_root = kept;
        if (!a || !b) {
            state.SkipWithError("the studio did not show its main frame");
            return;
        }
        first.push_back(a->ms);
        later.push_back(b->ms);
        state.SetIterationTime(a->ms / 1000.0);
    }
    state.counters["first_median_ms"] = median(first);
    state.counters["later_median_ms"] = median(later);
    state.counters["first_ratio"] = median(first) / median(later);
}

// Takes "--name=value" out of the arguments; null when it is not there.
const char *takeOption(int &argc, char **argv, const char *name)
{
    const size_t length = std::strlen(name);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], name, length) == 0) {
            const char *value = argv[i] + length;
            std::copy(argv + i + 1, argv + argc, argv + i);
            --argc;
            return value;
        }
    }
    return nullptr;
}

int rounds(int &argc, char **argv)
{
    int n = 10;
    if (const char *env = std::getenv("TVC_BENCH_ROUNDS"))
        n = std::atoi(env);
    if (const char *value = takeOption(argc, argv, "--rounds="))
        n = std::atoi(value);
    return std::max(1, n);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "the studio and libobs need an X display\n");
        return 1;
    }
    const int n = rounds(argc, argv);
    if (const char *launcher = takeOption(argc, argv, "--launcher="))
        g_launcher = QString::fromLocal8Bit(launcher);
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/tvc-bench-startup-XXXXXX"));
    g_root = root.path();
    QDir(g_root).mkpath(QStringLiteral("config"));
    QDir(g_root).mkpath(QStringLiteral("run"));
    QFile::setPermissions(g_root + QStringLiteral("/run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // The first start makes the user folder and the default scene; both warm the file cache.
    if (!startStudio() || !startBare("startup_bare_obs") || !startBare("startup_bare_qt")) {
        std::fprintf(stderr, "the untimed first starts failed\n");
        return 1;
    }

    benchmark::RegisterBenchmark("BM_Startup", BM_Startup)->UseManualTime()->Iterations(n)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_FirstStart", BM_FirstStart)->UseManualTime()->Iterations(n)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
