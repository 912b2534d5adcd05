// The "Insufficient video memory" row against real libobs video: it makes 7680 x 4320 textures
// until it may make no more, then frees them all, and never takes the machine's memory with it
// (a software renderer keeps textures in system memory).
#include "ObsTestVideo.h"
#include "TestEnvironment.h"

#include "LogCapture.h"
#include "TVCApp.h"
#include "TVCTestModule.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>

#include <obs.h>

#include <unistd.h>

namespace {

// A memory figure of this process from /proc, in KiB: "VmRSS:" now, "VmHWM:" its peak so far.
qint64 statusKiB(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

} // namespace

class tst_test_module_textures : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(TVCApp::StartupOBS("en-US", nullptr));
        QCOMPARE(tvc::test::resetTestVideo(), OBS_VIDEO_SUCCESS);
    }

    void texturesStopWithinTheMachinesMemoryAndAreFreed()
    {
        TVCTestModule dialog;
        auto *combo = dialog.findChild<QComboBox *>(QStringLiteral("runtimeExceptionComboBox"));
        auto *go = dialog.findChild<QPushButton *>(QStringLiteral("runtimeExceptionBtn"));
        QVERIFY(combo && go);
        combo->setCurrentText(QStringLiteral("Insufficient video memory"));

        const qint64 before = statusKiB("VmRSS:");
        const qint64 machineKiB = static_cast<qint64>(sysconf(_SC_PHYS_PAGES)) * sysconf(_SC_PAGESIZE) / 1024;
        tvc::test::LogCapture log;
        QElapsedTimer timer;
        timer.start();
        go->click();
        // Either a creation failed or the row stopped at its own limit; the line says which.
        QVERIFY(log.contains("Create texture failed", "main/main-menu")
                || log.contains("Create texture stopped at its limit of", "main/main-menu"));
        QVERIFY2(timer.elapsed() < 60000, qPrintable(QString::number(timer.elapsed())));
        // At its height the program held no more than a bounded share of the machine.
        const qint64 peak = statusKiB("VmHWM:");
        QVERIFY2(peak - before < machineKiB / 4, qPrintable(QStringLiteral("peak %1 KiB").arg(peak)));
        // Everything made was given back: the program holds about what it held before.
        const qint64 after = statusKiB("VmRSS:");
        QVERIFY2(after - before < machineKiB / 8, qPrintable(QStringLiteral("%1 -> %2 KiB").arg(before).arg(after)));
    }
};

TVC_TEST_MAIN_STUDIO(tst_test_module_textures)

#include "tst_test_module_textures.moc"
