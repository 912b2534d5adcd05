#include "TestEnvironment.h"

#include "SystemVersion.h"
#include "platform-helpers.h"
#include "tracelog-testing.h"
#include "TestWindowWait.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

class TestPlatformHelpers : public QObject {
    Q_OBJECT

private slots:
    void dataFileFromSecondCandidate()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        QVERIFY(QDir().mkpath(root.path() + "/data/talvo-studio"));
        QVERIFY(QDir().mkpath(root.path() + "/bin/x64"));
        QFile file(root.path() + "/data/talvo-studio/locale.ini");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(root.path() + "/bin/x64"));

        tracelog::testing::startCapture();
        tracelog::testing::clearCaptured();
        std::string out;
        const bool found = GetDataFilePath("locale.ini", out);
        const bool missing = GetDataFilePath("nothing.ini", out);
        const std::string missingOut = out;
        std::vector<std::string> attempts;
        for (const auto &record : tracelog::testing::captured())
            if (record.module == "talvo/platform-windows" && record.message.rfind("Attempted path: ", 0) == 0)
                attempts.push_back(record.message);
        tracelog::testing::stopCapture();
        QDir::setCurrent(previous);

        QVERIFY(found);
        QVERIFY(!missing);
        QCOMPARE(missingOut, std::string("../../data/talvo-studio/nothing.ini"));
        const std::vector<std::string> expected = {
            "Attempted path: data/talvo-studio/locale.ini", "Attempted path: ../../data/talvo-studio/locale.ini",
            "Attempted path: data/talvo-studio/nothing.ini", "Attempted path: ../../data/talvo-studio/nothing.ini"};
        QCOMPARE(attempts, expected);
    }

    void versionIsComputedOnce()
    {
        tvc::platform::setSystemVersionOverride(10, 0, 19045, 1, true);
        QCOMPARE(GetWindowsVersion(), 0x0A00u);
        QCOMPARE(GetWindowsBuild(), 19045u);
        // Later changes reach the build number only: the version stays as first computed.
        tvc::platform::setSystemVersionOverride(6, 1, 7601, 0, true);
        QCOMPARE(GetWindowsVersion(), 0x0A00u);
        QCOMPARE(GetWindowsBuild(), 7601u);
        tvc::platform::clearSystemVersionOverride();
    }

    void alwaysOnTop()
    {
        QWidget widget;
        widget.setGeometry(40, 50, 200, 120);
        widget.show();
        QVERIFY(tvc::test::waitForWindowExposed(&widget));
        const QRect geometry = widget.geometry();
        QVERIFY(!IsAlwaysOnTop(&widget, "test"));

        SetAlwaysOnTop(&widget, "test", true);
        QVERIFY(IsAlwaysOnTop(&widget, "test"));
        QVERIFY(widget.isVisible());
        QCOMPARE(widget.geometry(), geometry);

        SetAlwaysOnTop(&widget, "test", false);
        QVERIFY(!IsAlwaysOnTop(&widget, "test"));
        QVERIFY(widget.isVisible());
    }

    void dropStyle()
    {
        QWidget widget;
        QVERIFY(!widget.acceptDrops());
        SetWin32DropStyle(&widget);
        QVERIFY(widget.acceptDrops());
    }

    // Runs last: a lowered priority cannot be raised again without a privilege.
    void processPriority()
    {
        // Root starts from the normal priority wherever the run started; any other user needs a
        // run started at a priority of 5 or above.
        if (::geteuid() == 0)
            QCOMPARE(setpriority(PRIO_PROCESS, 0, 0), 0);
        errno = 0;
        QVERIFY2(getpriority(PRIO_PROCESS, 0) <= 5, "the process already runs below the below-normal priority");
        SetProcessPriority("BelowNormal");
        errno = 0;
        QCOMPARE(getpriority(PRIO_PROCESS, 0), 5);
        for (const char *ignored : {"high", "", "idle", "Normal ", static_cast<const char *>(nullptr)}) {
            SetProcessPriority(ignored);
            QCOMPARE(getpriority(PRIO_PROCESS, 0), 5);
        }
        SetProcessPriority("Idle");
        QCOMPARE(getpriority(PRIO_PROCESS, 0), 19);
    }
};

TVC_TEST_MAIN(TestPlatformHelpers)
#include "tst_platform_helpers.moc"
