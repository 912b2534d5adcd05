// Plug-in labs in a running libobs: the load decision for each module file, a lab switched on
// whose source type exists at once, and modules a package brings that are not the lab's own.
#include "LabPackage.h"
#include "TVCLaboratoryManage.h"

#include "HttpTestServer.h"
#include "ObsTestStartup.h"
#include "TestEnvironment.h"
#include "application.h"
#include "TestWait.h"

#include "obs-ext-modules.h"
#include "TestPaths.h"

#include <obs.h>

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace labtest;
using tvc::test::HttpTestResponse;
using tvc::test::HttpTestServer;

// The slots share one manager singleton, one libobs run and one temporary program folder, and Qt
// Test runs them in the order of declaration. State carries over: switchedOnLoadsAtOnce expects
// exactly one open module, so a slot placed before it must not leave one loaded.
class TestLaboratoryPlugins : public QObject {
    Q_OBJECT

private:
    TVCLaboratoryManage *m = TVCLaboratoryManage::instance();
    tvc::test::ObsTestStartup m_obs;
    HttpTestServer m_server;
    QTemporaryDir m_program;

    QString labFolder() const { return tvc::test::TestEnvironment::userFolder() + QStringLiteral("/laboratory"); }

    void writeRecords(const QJsonArray &records)
    {
        QDir().mkpath(labFolder());
        QVERIFY(writeFile(labFolder() + QStringLiteral("/downloadLab.json"), QJsonDocument(records).toJson()));
    }

    // The reset comes first because the singleton outlives each row, and both JSON files are on
    // disk before the two init calls. An empty records array still writes a file, so the records
    // of an earlier row are replaced.
    void startWith(const QList<QJsonObject> &labs, const QJsonArray &records)
    {
        m->resetForTest();
        const QString folder = tvc::test::TestEnvironment::userFolder() + QStringLiteral("/library/Library_Policy_PC");
        QDir().mkpath(folder);
        QVERIFY(writeFile(folder + QStringLiteral("/Laboratory.json"), catalogue(labs)));
        writeRecords(records);
        m->initLaboratoryJson();
        m->initDownloadLabJson();
    }

private slots:
    // Runs once before the first slot. libobs has to be up before a module can be opened, and the
    // server needs its port before a test can form a download URL.
    void initTestCase()
    {
        QVERIFY(m_obs.start());
        QVERIFY(m_server.start() > 0);
        m->setProgramFolderForTest(m_program.path());
        QDir().mkpath(m_program.filePath(QStringLiteral("talvo-plugins")));
        QDir().mkpath(m_program.filePath(QStringLiteral("data/talvo-plugins")));
    }

    void cleanupTestCase()
    {
        m_obs.stop();
    }

    // An empty recordName means that no download record is written. The rows with 3.0.0 and 3.0.2
    // depend on the version the application under test reports.
    void loadFilter_data()
    {
        QTest::addColumn<QString>("module");
        QTest::addColumn<QString>("recordName");
        QTest::addColumn<bool>("useState");
        QTest::addColumn<QString>("talvoVersion");
        QTest::addColumn<bool>("loads");
        QTest::newRow("on") << "laboratory-foo.so" << "laboratory-foo" << true << "3.0.0" << true;
        QTest::newRow("off") << "laboratory-foo.so" << "laboratory-foo" << false << "3.0.0" << false;
        QTest::newRow("no record") << "laboratory-foo.so" << QString() << true << "3.0.0" << false;
        QTest::newRow("too new") << "laboratory-foo.so" << "laboratory-foo" << true << "3.0.2" << false;
        // The capital letter matters: this module loads without a record, while the lower-case
        // name in the row "no record" is refused.
        QTest::newRow("Laboratory-") << "Laboratory-foo.so" << QString() << false << "3.0.0" << true;
        QTest::newRow("other") << "other-foo.so" << QString() << false << "3.0.0" << true;
        // extra.so has no laboratory- prefix, just like other-foo.so, but the record's
        // fileListPath names it, and that turns the expected result to false.
        QTest::newRow("extra of a package") << "extra.so" << "laboratory-foo" << true << "3.0.0" << false;
    }

    void loadFilter()
    {
        QFETCH(QString, module);
        QFETCH(QString, recordName);
        QFETCH(bool, useState);
        QFETCH(QString, talvoVersion);
        QFETCH(bool, loads);
        QJsonObject lab = labEntry("foo", "DLLType", "1.0", "https://labs.example/foo.zip", "laboratory-foo.so");
        lab.insert("talvoVersion", talvoVersion);
        QJsonArray records;
        if (!recordName.isEmpty()) {
            const QString unzip = labFolder() + QStringLiteral("/foo");
            records.append(QJsonObject{{"id", "foo"}, {"name", recordName}, {"type", "DLLType"}, {"version", "1.0"},
                                       {"useState", useState}, {"unzipFolderPath", unzip},
                                       {"fileListPath", QJsonArray{unzip + "/laboratory-foo.so", unzip + "/extra.so"}}});
        }
        startWith({lab}, records);
        // No module file is written for these rows; the path is only a string, so the call is
        // tested on its decision alone.
        QCOMPARE(m->loadLabPlugins(m_program.filePath(QStringLiteral("talvo-plugins/")) + module), loads);
    }

    void switchedOnLoadsAtOnce()
    {
        const QString url = m_server.urlString(QStringLiteral("/labs/labtest.zip"));
        const QString zip = m_program.filePath(QStringLiteral("labtest.zip"));
        QVERIFY(writeZip(zip, {{"labtest/laboratory-test.so", readAll(tvc::test::treePathUtf8(TVC_LAB_TEST_MODULE))},
                               {"labtest/data/locale/en-US.ini", "X=1\n"}}));
        // The entry is signed over the same zip bytes that the route below serves; changing the
        // package after this line would make the two differ.
        QJsonObject lab = signedFor(labEntry("t", "DLLType", "1.0", url, "laboratory-test.so"), readAll(zip));
        startWith({lab}, QJsonArray());
        m_server.route("GET", "/labs/labtest.zip", HttpTestResponse::ok(readAll(zip)));
        // done is kept apart from ok so that a failed download ends the wait at once and then
        // fails on ok, not on the timeout.
        bool done = false;
        bool ok = false;
        m->downloadLab(nullptr, m, "t", [&](bool success, DownloadZipErrorType) {
            done = true;
            ok = success;
        });
        QVERIFY(tvc::test::waitFor([&] { return done; }));
        QVERIFY(ok);
        // Installed and loaded are separate states: after the download the module is in place, but
        // libobs has no source type from it yet, so the display name is null.
        QVERIFY(m->isLabDllInstalled("laboratory-test"));
        QVERIFY(!m->isLabPluginLoaded("t"));
        QVERIFY(!obs_source_get_display_name("laboratory_test_source"));

        // Switching it on loads the module now; a second switch does not open it again.
        QVERIFY(m->checkLabDownloaded("t"));
        QVERIFY(m->isLabPluginLoaded("t"));
        QCOMPARE(QString::fromUtf8(obs_source_get_display_name("laboratory_test_source")),
                 QStringLiteral("Laboratory test source"));
        QVERIFY(m->checkLabDownloaded("t"));
        int count = 0;
        obs_enum_modules([](void *param, obs_module_t *) { ++*static_cast<int *>(param); }, &count);
        QCOMPARE(count, 1);

        // With the module gone from the plug-in folder, switching on reinstalls it from the lab.
        QFile::remove(m->getLabPluginDllPath("t"));
        QVERIFY(m->checkLabDownloaded("t"));
        QVERIFY(QFileInfo::exists(m->getLabPluginDllPath("t")));
    }

    // A file that exists but is no shared library and an empty path must both give false.
    void brokenModuleFails()
    {
        QVERIFY(writeFile(m_program.filePath(QStringLiteral("talvo-plugins/laboratory-bad.so")), "not a module"));
        QVERIFY(!obs_load_plugin(m_program.filePath(QStringLiteral("talvo-plugins/laboratory-bad.so")).toUtf8().constData(),
                                 ""));
        QVERIFY(!obs_load_plugin("", ""));
    }
};

TVC_TEST_MAIN_APP(tvc::Application<QApplication>, TestLaboratoryPlugins)
#include "tst_laboratory_plugins.moc"
