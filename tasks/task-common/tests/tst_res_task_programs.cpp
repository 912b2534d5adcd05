// The two resource task programs as their parent sees them: started through the task link with a
// private user folder pointing at the local services, which serve the policy library.

#include "HttpTestServer.h"
#include "ServicesStandIn.h"
#include "TaskProcess.h"
#include "TestEnvironment.h"
#include "TracelogFiles.h"
#include "TestPaths.h"

#include <QDir>
#include <QDirIterator>
#include <QSignalSpy>
#include <QTest>

using tvc::task::mainproc::TaskProcess;

namespace {

// What one run of a program showed its parent. The exit codes -1000 (not started) and -2000 (not
// finished in time) are set by runTask itself and cannot be mistaken for the 0 or 255 that the
// tests expect.
struct TaskRun {
    QList<QPair<int, QString>> progress;
    bool reported = false;
    QHash<QString, QVariant> result;
    int exitCode = 0;
    qint64 pid = 0;
};

// Starts the program and blocks until it ends, gathering what comes over the link. The attributes
// are the input the parent hands to the task.
TaskRun runTask(const QString &program, const QStringList &arguments, const QHash<QString, QVariant> &attrs = {})
{
    TaskRun run;
    TaskProcess task;
    QObject::connect(&task, &TaskProcess::progress, [&run](int value, const QString &text) { run.progress.append({value, text}); });
    QObject::connect(&task, &TaskProcess::reported,
                     [&run](int, const QHash<QString, QVariant> &result, const QString &) { run.result = result; });
    // The spy and the handlers are in place before the start, so that a program that ends quickly
    // is not missed.
    QSignalSpy finished(&task, &TaskProcess::finished);
    if (!task.start(program, arguments, attrs)) {
        qWarning() << task.error();
        run.exitCode = -1000;
        return run;
    }
    run.pid = task.processId();
    // The wait runs the event loop, and in it the progress and result handlers above are called.
    // It gives up after 60 seconds.
    if (!finished.wait(60000)) {
        run.exitCode = -2000;
        return run;
    }
    // The signal carries the exit code first and then whether the task had reported a result.
    run.exitCode = finished.at(0).at(0).toInt();
    run.reported = finished.at(0).at(1).toBool();
    return run;
}

QStringList filesBelow(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

} // namespace

class TestResTaskPrograms : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void withoutSessionNothingReachesTheParent_data();
    void withoutSessionNothingReachesTheParent();
    void checkPutsThePolicyLibraryInPlaceAndDownloadTakesItsList();
    void downloadOfNothingEndsAtOnce();
    void threeResourcesGiveWholeThirds();
    void countryCodeOnEveryLine_data();
    void countryCodeOnEveryLine();

private:
    // A member, so the local services keep running across all the slots.
    tvc::test::ServicesStandIn m_services;
};

// The settings file has to be in the user folder before the first program starts, as the programs
// are separate processes that find the services through it.
void TestResTaskPrograms::initTestCase()
{
    QVERIFY2(m_services.start(), qPrintable(m_services.error()));
    const QString user = tvc::test::TestEnvironment::userFolder();
    QVERIFY(QDir().mkpath(user));
    QVERIFY(m_services.writeServiceSettings(user + QStringLiteral("/services.ini")));
}

void TestResTaskPrograms::withoutSessionNothingReachesTheParent_data()
{
    QTest::addColumn<QString>("program");
    QTest::newRow("check") << tvc::test::treePath(RES_CHECK_PROGRAM);
    QTest::newRow("download") << tvc::test::treePath(RES_DOWNLOAD_PROGRAM);
}

void TestResTaskPrograms::withoutSessionNothingReachesTheParent()
{
    QFETCH(QString, program);
    const TaskRun run = runTask(program, {QStringLiteral("--gcc=KR")});
    // The exit status keeps only the low eight bits, and -1 & 0xFF is 255. The country code is
    // passed to show that it does not make up for the missing session.
    QCOMPARE(run.exitCode, 255); // -1
    QVERIFY(!run.reported);
    QVERIFY(run.progress.isEmpty());
}

// Runs the two programs as a chain: the check's result is handed unchanged to the download as its
// attributes, so the form of that result is tested by its real consumer.
void TestResTaskPrograms::checkPutsThePolicyLibraryInPlaceAndDownloadTakesItsList()
{
    const QString library = tvc::test::TestEnvironment::userFolder() + QStringLiteral("/library");
    // Removed first, so that files found afterwards were put there by this check and not left by
    // an earlier run.
    QDir(library).removeRecursively();

    const TaskRun check = runTask(tvc::test::treePath(RES_CHECK_PROGRAM), {QStringLiteral("--talvo-session=s-1")});
    QCOMPARE(check.exitCode, 0);
    QVERIFY(check.reported);
    QCOMPARE(check.result.keys(), QStringList{QStringLiteral("resCheck")});
    QVERIFY(check.result.value(QStringLiteral("resCheck")).canConvert<QVariantHash>());
    // The policy library comes with the check itself.
    QVERIFY2(!filesBelow(library + QStringLiteral("/library_policy_pc")).isEmpty(), qPrintable(library));
    QVERIFY(!check.progress.isEmpty());
    QCOMPARE(check.progress.last(), qMakePair(100, QStringLiteral("resCheck")));
    // The log folder is shared by the programs; the process id picks out the lines of this run.
    const QStringList checkLog = tvc::test::tracelogMessages(tvc::test::TestEnvironment::root() + QStringLiteral("/config"), check.pid);
    QVERIFY2(checkLog.contains(QStringLiteral("start check res")), qPrintable(checkLog.join(QLatin1Char('|'))));
    QVERIFY(checkLog.contains(QStringLiteral("check res finised")));

    const TaskRun download = runTask(tvc::test::treePath(RES_DOWNLOAD_PROGRAM), {QStringLiteral("--talvo-session=s-1")}, check.result);
    QCOMPARE(download.exitCode, 0);
    QVERIFY(download.reported);
    QVERIFY(download.result.isEmpty());
    QVERIFY(!download.progress.isEmpty());
    QCOMPARE(download.progress.last().first, 100);
}

// The session argument is present but empty, which is enough to get past the start. With no
// attributes there is nothing to fetch, and the one progress step is the final 100.
void TestResTaskPrograms::downloadOfNothingEndsAtOnce()
{
    const TaskRun run = runTask(tvc::test::treePath(RES_DOWNLOAD_PROGRAM), {QStringLiteral("--talvo-session=")});
    QCOMPARE(run.exitCode, 0);
    QVERIFY(run.reported);
    QCOMPARE(run.progress, (QList<QPair<int, QString>>{{100, QStringLiteral("resDownload")}}));
}

void TestResTaskPrograms::threeResourcesGiveWholeThirds()
{
    tvc::test::HttpTestServer server;
    QVERIFY(server.start());
    const QString folder = tvc::test::TestEnvironment::userFolder() + QStringLiteral("/thirds");
    QDir(folder).removeRecursively();
    QVERIFY(QDir().mkpath(folder));
    QVariantList items;
    for (int i = 0; i < 3; ++i) {
        const QByteArray path = "/res/" + QByteArray::number(i) + ".png";
        // Spread out, so that the program's polling mostly sees each download end on its own.
        server.route("GET", path, tvc::test::HttpTestResponse::ok("png-" + QByteArray::number(i), "image/png").delayed(i * 400));
        items << QVariantMap{{QStringLiteral("type"), QStringLiteral("png")},
                             {QStringLiteral("resource_url"), server.urlString(QString::fromLatin1(path))},
                             {QStringLiteral("resource_path"), folder + QStringLiteral("/%1.png").arg(i)}};
    }
    // Has the same form as the check's result: "resCheck" holds a hash of lists, and each item
    // names its type, its source and its target file.
    const QHash<QString, QVariant> attrs{{QStringLiteral("resCheck"), QVariantHash{{QStringLiteral("stickers"), items}}}};

    const TaskRun run = runTask(tvc::test::treePath(RES_DOWNLOAD_PROGRAM), {QStringLiteral("--talvo-session=s-3")}, attrs);
    QCOMPARE(run.exitCode, 0);
    QVERIFY(run.reported);
    QVERIFY(run.result.isEmpty());
    // Whole percents of three (33, 66), each at most once and rising, then 100 twice: the last
    // change and the end.
    QVERIFY(run.progress.size() >= 2);
    QCOMPARE(run.progress.mid(run.progress.size() - 2),
             (QList<QPair<int, QString>>{{100, QStringLiteral("resDownload")}, {100, QStringLiteral("resDownload")}}));
    int last = 0;
    // One of three is 100 / 3 = 33 and two are 200 / 3 = 66. Two downloads that end between the
    // same two polls give a single step, so either value may be absent; the test asks only for the
    // right values in rising order.
    for (const auto &step : run.progress.mid(0, run.progress.size() - 2)) {
        QVERIFY2(step.first == 33 || step.first == 66, qPrintable(QString::number(step.first)));
        QVERIFY(step.first > last);
        last = step.first;
    }
    // Each file has its own content, so a mix-up of sources and targets would show here.
    for (int i = 0; i < 3; ++i) {
        QFile file(folder + QStringLiteral("/%1.png").arg(i));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        QCOMPARE(file.readAll(), "png-" + QByteArray::number(i));
    }
}

void TestResTaskPrograms::countryCodeOnEveryLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("gcc");
    QTest::newRow("given") << QStringList{QStringLiteral("--talvo-session=s-4"), QStringLiteral("--gcc=KR")}
                           << QStringLiteral("KR");
    // Without the argument the field must be missing from the lines, not be there with an empty
    // text.
    QTest::newRow("absent") << QStringList{QStringLiteral("--talvo-session=s-4")} << QString();
}

void TestResTaskPrograms::countryCodeOnEveryLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, gcc);
    const TaskRun run = runTask(tvc::test::treePath(RES_DOWNLOAD_PROGRAM), arguments);
    QCOMPARE(run.exitCode, 0);
    const QList<QJsonObject> lines = tvc::test::tracelogLines(tvc::test::TestEnvironment::root() + QStringLiteral("/config"), run.pid);
    // More than one, because the start record is skipped below: with that record alone the loop
    // would check nothing and pass.
    QVERIFY(lines.size() > 1);
    for (const QJsonObject &line : lines) {
        // The session's first record is written as the log opens, before any field is set.
        if (line.value(QStringLiteral("type")).toString() == QLatin1String("session")
            && line.value(QStringLiteral("fields")).toObject().value(QStringLiteral("event")).toString() == QLatin1String("start"))
            continue;
        const QByteArray text = QJsonDocument(line).toJson(QJsonDocument::Compact);
        QVERIFY2(line.value(QStringLiteral("gcc")).toString() == gcc, text.constData());
        // A missing field reads as an empty string, so the comparison above passes both for no
        // field and for an empty one. This line tells them apart.
        QVERIFY2(line.contains(QStringLiteral("gcc")) == !gcc.isEmpty(), text.constData());
    }
}

TVC_TEST_GUILESS_MAIN(TestResTaskPrograms)
#include "tst_res_task_programs.moc"
