// The extraction step of the installer (7z with its percentages read line by line into the
// progress) beside a plain "7z x" of the same app.7z, in one run; prints their ratio.
#include "SetupRunner.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>

namespace {

QTemporaryDir *g_work = nullptr;
double g_step = 0;
double g_plain = 0;

QString package()
{
    return g_work->filePath("app.7z");
}

// 400 files of 128 KiB to 1 MiB, half of them compressible, like a program folder.
void makePackage()
{
    QDir().mkpath(g_work->filePath("app/lib"));
    auto *random = QRandomGenerator::global();
    for (int i = 0; i < 400; ++i) {
        QFile file(g_work->filePath(QStringLiteral("app/%1/file%2").arg(i % 2 ? "lib" : ".").arg(i)));
        if (!file.open(QIODevice::WriteOnly))
            std::abort();
        QByteArray data(int(128 * 1024 + random->bounded(896 * 1024)), '\0');
        if (i % 2)
            random->fillRange(reinterpret_cast<quint32 *>(data.data()), data.size() / 4);
        file.write(data);
    }
    QProcess zip;
    zip.setWorkingDirectory(g_work->filePath("app"));
    zip.start("7z", {"a", "-bd", "-mx=3", package(), "."});
    if (!zip.waitForFinished(-1) || zip.exitCode() != 0)
        std::abort();
}

QString freshOutput()
{
    const QString out = g_work->filePath("out");
    QDir(out).removeRecursively();
    return out;
}

void BM_InstallerStep(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        const QString out = freshOutput();
        state.ResumeTiming();
        SetupRunner runner;
        int ticks = 0;
        static const QRegularExpression percent(QStringLiteral("(\\d+)%"));
        runner.addTask([&] { runner.startChild("7z", {"x", package(), "-bsp1", "-aoa", "-o" + out}); },
                       [&](const QVariant &line) {
                           const auto match = percent.match(line.toString());
                           if (match.hasMatch())
                               ticks = match.captured(1).toInt();
                       },
                       100);
        runner.updateMaxProgress();
        QEventLoop loop;
        QObject::connect(&runner, &SetupRunner::setupFinished, &loop, &QEventLoop::quit);
        runner.nextStep();
        loop.exec();
        benchmark::DoNotOptimize(ticks);
    }
}

void BM_Plain7z(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        const QString out = freshOutput();
        state.ResumeTiming();
        QProcess p;
        p.start("7z", {"x", package(), "-aoa", "-o" + out});
        p.waitForFinished(-1);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir work;
    g_work = &work;
    makePackage();
    benchmark::Initialize(&argc, argv);
    struct Reporter : benchmark::ConsoleReporter {
        void ReportRuns(const std::vector<Run> &runs) override
        {
            for (const Run &run : runs) {
                if (run.run_name.function_name == "BM_InstallerStep")
                    g_step = run.GetAdjustedRealTime();
                else if (run.run_name.function_name == "BM_Plain7z")
                    g_plain = run.GetAdjustedRealTime();
            }
            ConsoleReporter::ReportRuns(runs);
        }
    } reporter;
    benchmark::RegisterBenchmark("BM_InstallerStep", BM_InstallerStep)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("BM_Plain7z", BM_Plain7z)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (g_plain > 0)
        std::printf("installer step : plain 7z = %.2f\n", g_step / g_plain);
    return 0;
}
