// The launcher with --check-resources: the resource check and download tasks run, in that order,
// against the local services before the studio starts, and the option does not reach the studio.

#include "ServicesStandIn.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QTest>

class TestLauncherResources : public QObject {
    Q_OBJECT

private slots:
    void resourceTasksRunBeforeTheStudio();
};

void TestLauncherResources::resourceTasksRunBeforeTheStudio()
{
    tvc::test::ServicesStandIn services;
    QVERIFY2(services.start(), qPrintable(services.error()));
    const QString user = tvc::test::TestEnvironment::userFolder();
    QVERIFY(QDir().mkpath(user));
    QVERIFY(services.writeServiceSettings(user + QStringLiteral("/services.ini")));

    // The "studio" prints its arguments and ends, which ends the launcher.
    QProcess launcher;
    launcher.setProcessChannelMode(QProcess::MergedChannels);
    launcher.start(qEnvironmentVariable("TVC_LAUNCHER_PROGRAM"),
                   {QStringLiteral("--check-resources"), QStringLiteral("--studio-program=/bin/echo")});
    QVERIFY(launcher.waitForStarted());
    QVERIFY(launcher.waitForFinished(120000));
    const QString output = QString::fromUtf8(launcher.readAll());
    QCOMPARE(launcher.exitCode(), 0);

    const int check = output.indexOf(QStringLiteral("TalvoResCheck ended code=0 reported=true"));
    const int download = output.indexOf(QStringLiteral("TalvoResDownload ended code=0 reported=true"));
    const int studio = output.indexOf(QStringLiteral("studio started"));
    QVERIFY2(check >= 0 && download > check && studio > download, qPrintable(output));
    const QString echoed = output.split(QLatin1Char('\n')).filter(QStringLiteral("--from-type=launcher")).value(0);
    QVERIFY2(!echoed.isEmpty() && !echoed.contains(QStringLiteral("--check-resources")), qPrintable(output));

    QDirIterator library(user + QStringLiteral("/library/library_policy_pc"), QDir::Files, QDirIterator::Subdirectories);
    QVERIFY(library.hasNext());
    QVERIFY(!services.requestLog().isEmpty());
}

TVC_TEST_GUILESS_MAIN(TestLauncherResources)
#include "tst_launcher_resources.moc"
