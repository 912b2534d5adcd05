// The laboratory manager against real files and real zip packages served over loopback: the
// catalogue and record files, downloads with their errors, cancel, refreshes that fail, the
// start-up passes and an exit in the middle of a download.
#include "LabPackage.h"
#include "TVCLaboratoryManage.h"

#include "HttpTestServer.h"
#include "TestChildProcess.h"
#include "TestEnvironment.h"
#include "application.h"
#include "TestWait.h"
#include "frontkit-interface.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using namespace labtest;
using tvc::test::HttpTestResponse;
using tvc::test::HttpTestServer;
using tvc::test::waitFor;

namespace {

QString labFolder()
{
    return userPath(QStringLiteral("laboratory"));
}

// Text that does not parse, or whose top level is an object, gives an empty array here, so a size
// of 0 does not tell a broken file from an empty list.
QJsonArray readRecords()
{
    return QJsonDocument::fromJson(readAll(labFolder() + QStringLiteral("/downloadLab.json"))).array();
}

// What the completion callback of downloadLab reported. Check done first: until the callback has
// run, the other two hold their start values, and NoError among them reads like a success.
struct Outcome {
    bool done = false;
    bool ok = false;
    DownloadZipErrorType error = TVCLaboratoryManage::NoError;
};

} // namespace

// Every test works on one manager and one server. A program start is played by resetForTest
// followed by initLaboratoryData; what the tests change on disk between the two is what that start
// finds.
class TestLaboratoryManage : public QObject {
    Q_OBJECT

private:
    // One instance for the whole run, so its state passes from test to test until startWith or the
    // test itself calls resetForTest.
    TVCLaboratoryManage *m = TVCLaboratoryManage::instance();
    HttpTestServer m_server;
    // Assigning a new folder deletes the one before it with all its contents. The package helpers
    // build their zips in it, so startWith has to run before any of them.
    std::unique_ptr<QTemporaryDir> m_program;

    // A fresh start: no user files, a new program folder with this packaged catalogue.
    void startWith(const QList<QJsonObject> &labs, bool asUserCopy = true)
    {
        // The manager is reset before its folders go, so that it does not carry the last test's
        // state over files that are no longer there. startWith stops short of initLaboratoryData:
        // the caller runs that after it has put its own record file or signed catalogue in place.
        m->resetForTest();
        QDir(labFolder()).removeRecursively();
        QDir(userPath(QStringLiteral("library"))).removeRecursively();
        m_program = std::make_unique<QTemporaryDir>();
        m->setProgramFolderForTest(m_program->path());
        QDir().mkpath(m_program->filePath(QStringLiteral("data/talvo-studio/user")));
        QDir().mkpath(m_program->filePath(QStringLiteral("talvo-plugins")));
        QDir().mkpath(m_program->filePath(QStringLiteral("data/talvo-plugins")));
        const QByteArray text = catalogue(labs);
        // With false only the packaged catalogue exists, which is the state of a first start; the
        // tests that do not look at the copying take the default and get both files.
        if (asUserCopy) {
            QDir().mkpath(userPath(QStringLiteral("library/Library_Policy_PC")));
            QVERIFY(writeFile(userPath(QStringLiteral("library/Library_Policy_PC/Laboratory.json")), text));
        }
        QVERIFY(writeFile(m_program->filePath(QStringLiteral("data/talvo-studio/user/Laboratory.json")), text));
    }

    // The catalogue in place of the one startWith wrote, for a start that reads it.
    void writeCatalogue(const QList<QJsonObject> &labs)
    {
        // Signed entries need two passes. The signature is made over the package bytes, the
        // package is built in the program folder, and that folder exists only after startWith. So
        // a test calls startWith with unsigned entries, builds the package, then overwrites both
        // catalogue files here before initLaboratoryData reads them.
        const QByteArray text = catalogue(labs);
        QVERIFY(writeFile(userPath(QStringLiteral("library/Library_Policy_PC/Laboratory.json")), text));
        QVERIFY(writeFile(m_program->filePath(QStringLiteral("data/talvo-studio/user/Laboratory.json")), text));
    }

    // The package of a plain lab: one folder named like the zip, two files.
    QByteArray plainPackage(const QByteArray &folder, const QByteArray &marker = "v1")
    {
        // The same file name serves each call, so the old zip is removed first. The bytes are
        // returned rather than the path, which lets a test hold an "old" and a "new" package side
        // by side. The marker ends up in index.html: "old" gives <html>old</html>.
        const QString path = m_program->filePath(QStringLiteral("pkg.zip"));
        QFile::remove(path);
        writeZip(path, {{folder + "/index.html", "<html>" + marker + "</html>"}, {folder + "/data/terms.json", "{}"}});
        return readAll(path);
    }

    // Turns the asynchronous downloadLab into a blocking call. If waitMs runs out, the returned
    // outcome has done and ok both false.
    Outcome download(const QString &id, TVCCancel *cancel = nullptr, QObject *receiver = nullptr, int waitMs = 15000)
    {
        // Shared with the callback, because a callback that comes after the wait has run out would
        // otherwise write into a stack frame that is gone.
        auto outcome = std::make_shared<Outcome>();
        QObject owner;
        m->downloadLab(cancel, receiver ? receiver : &owner, id, [outcome](bool ok, DownloadZipErrorType error) {
            outcome->done = true;
            outcome->ok = ok;
            outcome->error = error;
        });
        // The result of the wait is not passed on; callers see a time-out as done == false.
        waitFor([outcome] { return outcome->done; }, waitMs);
        return *outcome;
    }

private slots:
    // Qt Test runs this once before the tests, and a failed check here keeps them all from
    // running.
    void initTestCase()
    {
        QVERIFY(m_server.start() > 0);
        // A key the program does not trust.
        QVERIFY(tvc::test::makePackageKey(tvc::test::TestEnvironment::root() + QStringLiteral("/other-key.pem")));
    }

    // Runs before each test and each data row. clear() resets the request count and leaves the
    // routes in place: startupChecks calls it alone and is still served its package. The manager
    // is not touched here; that is the work of startWith.
    void init()
    {
        m_server.clearRoutes();
        m_server.clear();
    }

    void catalogueCopiedOnceAndKept()
    {
        // The id "a" is listed twice with different versions, and only the packaged catalogue is
        // written, so the user copy checked below can only come from initLaboratoryData.
        startWith({labEntry("a", "ZIPType", "1.0", "x"), labEntry("b", "ZIPType", "1.0", "x"),
                   labEntry("a", "ZIPType", "2.0", "x")},
                  false);
        m->initLaboratoryData();
        // The copy is looked for under a lower-case folder name, while startWith writes to a
        // mixed-case one; on a case-sensitive file system these are two different paths.
        const QString userCopy = userPath(QStringLiteral("library/library_policy_pc/Laboratory.json"));
        QVERIFY(QFileInfo::exists(userCopy));
        // Title of the current language; the later duplicate wins and is listed twice.
        QCOMPARE(m->getLabIds(), (QStringList{"a", "b", "a"}));
        QCOMPARE(m->getLabString("a", "version"), QStringLiteral("2.0"));
        QCOMPARE(m->getLabString("b", "title"), QStringLiteral("b title"));

        // A newer packaged catalogue never replaces the user's copy.
        m->resetForTest();
        // The packaged file now lists only "c". If the ids are still a, b, a after the restart,
        // they were read from the user copy.
        QVERIFY(writeFile(m_program->filePath(QStringLiteral("data/talvo-studio/user/Laboratory.json")),
                          catalogue({labEntry("c", "ZIPType", "1.0", "x")})));
        m->initLaboratoryData();
        QCOMPARE(m->getLabIds(), (QStringList{"a", "b", "a"}));
    }

    void downloadRecordsFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("records");
        QTest::newRow("object") << QByteArray("{\"id\":\"a\"}") << 0;
        QTest::newRow("broken") << QByteArray("[{\"id\":") << 0;
        // Two entries go in and one comes out: the entry without an id is dropped. The nested
        // "extra" object is there to show that keys the manager has no use for survive loading and
        // saving.
        QTest::newRow("unknown keys") << QByteArray("[{\"id\":\"a\",\"name\":\"n\",\"extra\":{\"k\":[1,2]}},{\"name\":\"no id\"}]") << 1;
    }

    void downloadRecordsFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, records);
        startWith({labEntry("a", "ZIPType", "1.0", "x")});
        QDir().mkpath(labFolder());
        QVERIFY(writeFile(labFolder() + QStringLiteral("/downloadLab.json"), content));
        m->initLaboratoryData();
        // Ties the two facts together: the record of "a" must be empty exactly when the row
        // expects no records.
        QCOMPARE(m->getDownloadRecord("a").isEmpty(), records == 0);
        // Saving and reading back from disk covers the writing side too, not only what was loaded
        // into memory.
        m->saveDownloadLabJson();
        const QJsonArray written = readRecords();
        QCOMPARE(written.size(), records);
        if (records)
            QCOMPARE(written.at(0).toObject().value("extra").toObject().value("k").toArray().size(), 2);
    }

    void emptyCatalogueLeavesRecordsAlone()
    {
        startWith({});
        QDir().mkpath(labFolder());
        const QByteArray content("[{\"id\":\"gone\",\"useState\":true}]");
        QVERIFY(writeFile(labFolder() + QStringLiteral("/downloadLab.json"), content));
        m->initLaboratoryData();
        m->checkDownloadedLabs();
        QVERIFY(m->getDownloadRecord("gone").isEmpty());
        // Compared byte for byte, so even a rewrite with the same meaning but other spacing would
        // fail. With no labs in the catalogue the record is not offered, yet its text must stay
        // for a later start.
        QCOMPARE(readAll(labFolder() + QStringLiteral("/downloadLab.json")), content);
    }

    // The id picks the catalogue entry and the kind picks what the server answers. Rows with kind
    // "ok" and a special id test the entry's URL, digest or signature; rows with id "lab" and a
    // special kind test the transfer or the contents of the zip.
    void downloadErrors_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("error");
        QTest::newRow("unknown id") << "nope" << "ok" << int(TVCLaboratoryManage::InvalidLabId);
        QTest::newRow("404") << "lab" << "404" << int(TVCLaboratoryManage::DownloadFailed);
        // The entry sets timeoutMs to 800, far below the 15000 ms that download() waits, so the
        // failure must come from the manager's own time-out.
        QTest::newRow("stall past timeoutMs") << "lab" << "stall" << int(TVCLaboratoryManage::DownloadFailed);
        QTest::newRow("plain http elsewhere") << "far" << "ok" << int(TVCLaboratoryManage::DownloadFailed);
        QTest::newRow("../x") << "lab" << "dotdot" << int(TVCLaboratoryManage::UnzipFailed);
        QTest::newRow("absolute name") << "lab" << "absolute" << int(TVCLaboratoryManage::UnzipFailed);
        QTest::newRow("link") << "lab" << "link" << int(TVCLaboratoryManage::UnzipFailed);
        QTest::newRow("truncated") << "lab" << "truncated" << int(TVCLaboratoryManage::UnzipFailed);
        QTest::newRow("wrong sha256") << "sum" << "ok" << int(TVCLaboratoryManage::UnzipFailed);
        QTest::newRow("no digest and signature") << "bare" << "ok" << int(TVCLaboratoryManage::UnzipFailed);
        QTest::newRow("signed with another key") << "foreign" << "ok" << int(TVCLaboratoryManage::UnzipFailed);
        QTest::newRow("tampered, digest matching") << "tampered" << "ok" << int(TVCLaboratoryManage::UnzipFailed);
        QTest::newRow("no folder of the zip's name") << "lab" << "flat" << int(TVCLaboratoryManage::UnzipFailed);
        QTest::newRow("existing plug-in file") << "dll" << "dll" << int(TVCLaboratoryManage::CopyPluginFailed);
        QTest::newRow("installed") << "lab" << "ok" << int(TVCLaboratoryManage::NoError);
    }

    void downloadErrors()
    {
        QFETCH(QString, id);
        QFETCH(QString, kind);
        QFETCH(int, error);
        const QString url = m_server.urlString(QStringLiteral("/labs/pack.zip"));
        QJsonObject sum = labEntry("sum", "ZIPType", "1.0", url);
        QJsonObject settings = sum.value("settings").toObject();
        // Sixty-four hex digits, the length of a SHA-256, so the value has the right form and
        // fails only on comparison.
        settings.insert("sha256", QString(64, QLatin1Char('0')));
        settings.insert("timeoutMs", 800);
        sum.insert("settings", settings);
        QJsonObject lab = labEntry("lab", "ZIPType", "1.0", url);
        settings = lab.value("settings").toObject();
        settings.insert("timeoutMs", 800);
        lab.insert("settings", settings);
        // This catalogue is never read: startWith is needed now for the program folder, and the
        // signed entries written further down replace it before initLaboratoryData.
        startWith({lab, sum, labEntry("far", "ZIPType", "1.0", "http://192.0.2.1/labs/pack.zip"),
                   labEntry("dll", "DLLType", "1.0", url, "laboratory-test.so")});

        const QString zip = m_program->filePath(QStringLiteral("build.zip"));
        // Stays empty for the kinds that write build.zip themselves; it is then filled from that
        // file below.
        QByteArray body;
        if (kind == QLatin1String("ok") || kind == QLatin1String("truncated")) {
            // The cut is made before signing, so the signature is made over the truncated bytes
            // and it is the unpacking that has to fail. A zip keeps its directory at the end,
            // which half a file no longer has.
            body = plainPackage("pack");
            if (kind == QLatin1String("truncated"))
                body.chop(body.size() / 2);
        } else if (kind == QLatin1String("dotdot")) {
            // Seen from the laboratory folder, pack/.. cancels out and the second .. leaves the
            // folder, so the file would land as "x" in the user folder. That is the path checked
            // after the download. The harmless first entry gives the clean-up something to remove.
            writeZip(zip, {{"pack/a.html", "a"}, {"pack/../../x", "escape"}});
        } else if (kind == QLatin1String("absolute")) {
            writeZip(zip, {{"pack/a.html", "a"}, {"/tmp/lab-absolute", "escape"}});
        } else if (kind == QLatin1String("link")) {
            // The third value makes the entry a link, with the text before it as its target: three
            // levels up, out of the package.
            writeZip(zip, {{"pack/a.html", "a"}, {"pack/up", "../../..", true}});
        } else if (kind == QLatin1String("flat")) {
            // A sound zip, but the URL ends in pack.zip and there is no pack folder inside.
            writeZip(zip, {{"a.html", "a"}});
        } else if (kind == QLatin1String("dll")) {
            writeZip(zip, {{"pack/laboratory-test.so", "module"}, {"pack/data/x.txt", "x"}});
            // In the way, and not a file that removing the old plug-in takes away.
            QDir().mkpath(m_program->filePath(QStringLiteral("talvo-plugins/laboratory-test.so")));
        }
        if (body.isEmpty())
            body = readAll(zip);
        // The maker signs what is served; the other entries are not the maker's.
        const QJsonObject bare = labEntry("bare", "ZIPType", "1.0", url);
        // Only the signature is replaced after signing, with one made over body + "other". The
        // digest still fits the body, so the signature check alone has to refuse this entry.
        QJsonObject tampered = signedFor(labEntry("tampered", "ZIPType", "1.0", url), body);
        settings = tampered.value("settings").toObject();
        settings.insert("signature", QString::fromLatin1(tvc::test::signPackage(body + "other").toHex()));
        tampered.insert("settings", settings);
        // Signed, but the digest it names is not the package's.
        QJsonObject wrongSum = signedFor(sum, body);
        settings = wrongSum.value("settings").toObject();
        // Set after signedFor, so that this digest is the one that stands in the entry.
        settings.insert("sha256", QString(64, QLatin1Char('0')));
        wrongSum.insert("settings", settings);
        // Comes after the body has its final bytes, since the entries are signed over them, and
        // before initLaboratoryData, which reads the catalogue.
        writeCatalogue({signedFor(lab, body), wrongSum, labEntry("far", "ZIPType", "1.0", "http://192.0.2.1/labs/pack.zip"),
                        signedFor(labEntry("dll", "DLLType", "1.0", url, "laboratory-test.so"), body), bare,
                        signedFor(labEntry("foreign", "ZIPType", "1.0", url), body,
                                  tvc::test::TestEnvironment::root() + QStringLiteral("/other-key.pem")),
                        tampered});
        if (kind == QLatin1String("404"))
            m_server.route("GET", "/labs/pack.zip", HttpTestResponse::notFound());
        else if (kind == QLatin1String("stall"))
            m_server.route("GET", "/labs/pack.zip", HttpTestResponse::ok(body).stallAfter(10));
        else
            m_server.route("GET", "/labs/pack.zip", HttpTestResponse::ok(body, "application/zip"));
        m->initLaboratoryData();

        const Outcome outcome = download(id);
        // Checked before the error, because a download that never reported would read as NoError.
        QVERIFY(outcome.done);
        QCOMPARE(int(outcome.error), error);
        // The two callback arguments must agree: ok is true only together with NoError.
        QCOMPARE(outcome.ok, error == TVCLaboratoryManage::NoError);
        // Nothing half-done stays: no package, no staging, no escaped file.
        QVERIFY(!QFileInfo::exists(labFolder() + QStringLiteral("/pack.zip")));
        QVERIFY(!QFileInfo::exists(labFolder() + QStringLiteral("/pack.zip.download")));
        // The Hidden filter is needed because names that begin with a dot are hidden on Unix and
        // would otherwise be left out of the list, leftovers included.
        QCOMPARE(QDir(labFolder()).entryList({".unpack-*"}, QDir::AllEntries | QDir::Hidden).size(), 0);
        QVERIFY(!QFileInfo::exists(userPath(QStringLiteral("x"))));
        QVERIFY(!QFileInfo::exists(QStringLiteral("/tmp/lab-absolute")));
        const QVariantMap record = m->getDownloadRecord(id);
        if (error == TVCLaboratoryManage::NoError) {
            QCOMPARE(record.value("name").toString(), QStringLiteral("lab title"));
            const QStringList files = record.value("fileListPath").toStringList();
            // index.html and data/terms.json: files are listed, the folders that hold them are
            // not.
            QCOMPARE(files.size(), 2);
            QVERIFY(m->checkFileList(files));
            QVERIFY(files.contains(labFolder() + QStringLiteral("/pack/index.html")));
            // The test never calls saveDownloadLabJson, so the download itself must have written
            // the record file.
            QCOMPARE(readRecords().size(), 1);
        } else {
            QVERIFY(record.isEmpty());
            QVERIFY(!QFileInfo::exists(labFolder() + QStringLiteral("/pack")));
        }
    }

    void cancelDuringStall()
    {
        const QString url = m_server.urlString(QStringLiteral("/labs/pack.zip"));
        QJsonObject lab = labEntry("lab", "ZIPType", "1.0", url);
        QJsonObject settings = lab.value("settings").toObject();
        settings.insert("timeoutMs", 0); // no time-out: only the cancel ends it
        lab.insert("settings", settings);
        startWith({lab});
        // The answer stops part-way, which keeps the transfer open until the cancel.
        m_server.route("GET", "/labs/pack.zip", HttpTestResponse::ok(plainPackage("pack")).stallAfter(10));
        m->initLaboratoryData();
        // Both objects live on this stack and are used by the running download, so the test must
        // not leave before the callback has come; the wait after the cancel sees to that.
        TVCCancel cancel;
        QObject receiver;
        auto outcome = std::make_shared<Outcome>();
        m->downloadLab(&cancel, &receiver, "lab", [outcome](bool ok, DownloadZipErrorType error) {
            *outcome = {true, ok, error};
        });
        // Without this wait the cancel could come before the request has gone out, and the test
        // would not cover a running transfer.
        QVERIFY(m_server.waitForRequests(1));
        QVERIFY(m->isLabBusy("lab"));
        cancel.cancel(true);
        QVERIFY(waitFor([outcome] { return outcome->done; }, 5000));
        // A cancel has no error value of its own here; the callback gets the same one as for a
        // failed transfer.
        QCOMPARE(int(outcome->error), int(TVCLaboratoryManage::DownloadFailed));
        // The lab must be free again once the callback has run, so that a new download can start.
        QVERIFY(!m->isLabBusy("lab"));
        QVERIFY(!QFileInfo::exists(labFolder() + QStringLiteral("/pack.zip.download")));
    }

    void failedRefreshKeepsTheLab()
    {
        const QString url = m_server.urlString(QStringLiteral("/labs/pack.zip"));
        startWith({labEntry("lab", "ZIPType", "1.0", url)});
        const QByteArray old = plainPackage("pack", "old");
        writeCatalogue({signedFor(labEntry("lab", "ZIPType", "1.0", url), old)});
        m_server.route("GET", "/labs/pack.zip", HttpTestResponse::ok(old));
        m->initLaboratoryData();
        QVERIFY(download("lab").ok);
        m->saveLabUseState("lab", true);
        // Taken after the use state is saved, so the comparison below covers that change as well.
        const QVariantMap before = m->getDownloadRecord("lab");

        // Two ways to fail: the first answer carries no package, the second arrives with success
        // but its bytes are not the signed ones. Each must leave record, files and use state as
        // they were, and the second round also shows that the first did no damage.
        for (const HttpTestResponse &answer : {HttpTestResponse::notFound(), HttpTestResponse::ok("not a zip")}) {
            m_server.clearRoutes();
            m_server.route("GET", "/labs/pack.zip", answer);
            QVERIFY(!download("lab").ok);
            QCOMPARE(m->getDownloadRecord("lab"), before);
            QVERIFY(m->checkFileList(before.value("fileListPath").toStringList()));
            QVERIFY(readAll(labFolder() + QStringLiteral("/pack/index.html")).contains("old"));
            QVERIFY(m->getLabUseState("lab"));
        }
        // A refresh that works replaces the files and keeps the use state.
        m_server.clearRoutes();
        // Other bytes than the old package, so the old entry's digest and signature do not fit it
        // and the catalogue has to be written again.
        const QByteArray fresh = plainPackage("pack", "new");
        m_server.route("GET", "/labs/pack.zip", HttpTestResponse::ok(fresh));
        // The catalogue of the new package, read at the next start.
        writeCatalogue({signedFor(labEntry("lab", "ZIPType", "1.0", url), fresh)});
        // Saved before the reset, so that the next start finds the record and the use state on
        // disk.
        m->saveDownloadLabJson();
        m->resetForTest();
        m->initLaboratoryData();
        QVERIFY(download("lab").ok);
        QVERIFY(readAll(labFolder() + QStringLiteral("/pack/index.html")).contains("new"));
        // The use state has now come through both a restart and a replaced package.
        QVERIFY(m->getLabUseState("lab"));
    }

    // The last column is the exact number of requests expected at the second start. A different
    // version or a missing file leads to one fetch, unless talvoVersion holds it back.
    void startupChecks_data()
    {
        QTest::addColumn<QString>("catalogueVersion");
        QTest::addColumn<QString>("recordVersion");
        QTest::addColumn<QString>("talvoVersion");
        QTest::addColumn<bool>("filesMissing");
        QTest::addColumn<int>("fetches");
        // Compared as plain text, "1.0.10" sorts before "1.0.9". The next row shows that the
        // direction does not matter: a lower catalogue version is fetched too.
        QTest::newRow("1.0.10 against 1.0.9") << "1.0.10" << "1.0.9" << "3.0.0" << false << 1;
        QTest::newRow("lower catalogue version") << "1.0.8" << "1.0.9" << "3.0.0" << false << 1;
        QTest::newRow("same version") << "1.0.9" << "1.0.9" << "3.0.0" << false << 0;
        QTest::newRow("same version, files missing") << "1.0.9" << "1.0.9" << "3.0.0" << true << 1;
        // Here the version differs and a file is missing, and still nothing is fetched:
        // talvoVersion takes precedence over both reasons. The row below, 3.0.1.283.1, does not
        // hold the fetch back.
        QTest::newRow("talvoVersion 3.0.2 kept") << "1.0.10" << "1.0.9" << "3.0.2" << true << 0;
        QTest::newRow("talvoVersion 3.0.1.283.1 equal") << "1.0.10" << "1.0.9" << "3.0.1.283.1" << false << 1;
    }

    void startupChecks()
    {
        QFETCH(QString, catalogueVersion);
        QFETCH(QString, recordVersion);
        QFETCH(QString, talvoVersion);
        QFETCH(bool, filesMissing);
        QFETCH(int, fetches);
        const QString url = m_server.urlString(QStringLiteral("/labs/pack.zip"));
        // Installed first under recordVersion, so that the record on disk carries it when the
        // second start compares versions.
        QJsonObject lab = labEntry("lab", "ZIPType", recordVersion, url);
        startWith({lab});
        const QByteArray package = plainPackage("pack");
        lab = signedFor(lab, package);
        writeCatalogue({lab});
        m_server.route("GET", "/labs/pack.zip", HttpTestResponse::ok(package));
        m->initLaboratoryData();
        QVERIFY(download("lab").ok);
        // Forgets the request of the first install, so the count at the end belongs to the second
        // start alone; the route stays for the refresh.
        m_server.clear();
        if (filesMissing)
            QFile::remove(labFolder() + QStringLiteral("/pack/index.html"));

        // The next start, with the catalogue as given.
        lab.insert("version", catalogueVersion);
        // The entry is changed after signing and the refresh must still succeed, because the
        // signature is over the package bytes and not over the catalogue entry.
        lab.insert("talvoVersion", talvoVersion);
        m->resetForTest();
        QVERIFY(writeFile(userPath(QStringLiteral("library/Library_Policy_PC/Laboratory.json")), catalogue({lab})));
        m->initLaboratoryData();
        m->checkDownloadedLabs();
        if (fetches) {
            // This relies on the lab being busy already when checkDownloadedLabs returns;
            // otherwise the wait would end at once and the version below would still be the old
            // one.
            QVERIFY(waitFor([this] { return !m->isLabBusy("lab"); }));
            QCOMPARE(m->getDownloadRecord("lab").value("version").toString(), catalogueVersion);
        } else {
            tvc::test::spin(300); // a positive control above shows that a fetch would be seen by now
            QCOMPARE(m->getDownloadRecord("lab").value("version").toString(), recordVersion);
        }
        // An exact count, so a second, needless fetch fails the test as well.
        QCOMPARE(m_server.requestCount(), fetches);
    }

    void startupDropsLeftoversAndReinstalls()
    {
        const QString url = m_server.urlString(QStringLiteral("/labs/plug.zip"));
        startWith({labEntry("dll", "DLLType", "1.0", url, "laboratory-x.so"),
                   labEntry("other", "DLLType", "1.0", m_server.urlString("/labs/other.zip"), "laboratory-o.so")});
        const QString zip = m_program->filePath(QStringLiteral("plug.zip"));
        // Three kinds of content: the module named in the catalogue entry, a data file, and a
        // second module that the entry does not name.
        writeZip(zip, {{"plug/laboratory-x.so", "module v1"}, {"plug/data/x.txt", "x"}, {"plug/extra.so", "other"}});
        m_server.route("GET", "/labs/plug.zip", HttpTestResponse::ok(readAll(zip)));
        writeCatalogue({signedFor(labEntry("dll", "DLLType", "1.0", url, "laboratory-x.so"), readAll(zip)),
                        labEntry("other", "DLLType", "1.0", m_server.urlString("/labs/other.zip"), "laboratory-o.so")});
        m->initLaboratoryData();
        QVERIFY(download("dll").ok);
        const QString plugins = m_program->filePath(QStringLiteral("talvo-plugins"));
        QVERIFY(QFileInfo::exists(plugins + QStringLiteral("/laboratory-x.so")));
        // Only the lab's own module goes where libobs loads modules.
        QVERIFY(!QFileInfo::exists(plugins + QStringLiteral("/extra.so")));
        // The install writes the catalogue version into labDll.ini; the next start compares
        // against it.
        QCOMPARE(m->readLabDllInfoByName("laboratory-x", "LabDllVersionInfo"), QStringLiteral("1.0"));

        // Another version in labDll.ini and a stale module: reinstalled before modules load.
        QSettings(m->getPluginDataPath("laboratory-x") + QStringLiteral("/labDll.ini"), QSettings::IniFormat)
            .setValue("LabDllMessageInfo/LabDllVersionInfo", "0.9");
        // The contents differ from the packaged module, so reading "module v1" later proves that
        // the file was copied again and not merely left in place.
        QVERIFY(writeFile(plugins + QStringLiteral("/laboratory-x.so"), "stale"));
        // Leftovers of a plug-in lab without a record.
        QVERIFY(writeFile(plugins + QStringLiteral("/laboratory-o.so"), "left"));
        // Together with the module above, the plug-in data folder and the unpacked folder make up
        // all three places where a lab without a record can leave something.
        QDir().mkpath(m->getPluginDataPath("laboratory-o"));
        QDir().mkpath(labFolder() + QStringLiteral("/other"));
        m->saveDownloadLabJson();

        m->resetForTest();
        // Only initLaboratoryData is called, without checkDownloadedLabs and without a wait, so
        // the reinstall and the clean-up must both be finished when it returns.
        m->initLaboratoryData();
        QCOMPARE(readAll(plugins + QStringLiteral("/laboratory-x.so")), QByteArray("module v1"));
        QCOMPARE(m->readLabDllInfoByName("laboratory-x", "LabDllVersionInfo"), QStringLiteral("1.0"));
        QVERIFY(!QFileInfo::exists(plugins + QStringLiteral("/laboratory-o.so")));
        QVERIFY(!QFileInfo::exists(m->getPluginDataPath("laboratory-o")));
        QVERIFY(!QFileInfo::exists(labFolder() + QStringLiteral("/other")));
    }

    // A detail page comes with the files it loads from its own signed package, checked like a
    // lab's; a package that fails any check leaves the page installed before, and the page's own
    // address is never fetched.
    void detailPagePackages_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("signed") << "signed" << true;
        QTest::newRow("signed with another key") << "foreign" << false;
        QTest::newRow("wrong sha256") << "sum" << false;
        QTest::newRow("without the page") << "nopage" << false;
        QTest::newRow("404") << "404" << false;
        QTest::newRow("no package named") << "none" << false;
    }

    void detailPagePackages()
    {
        QFETCH(QString, kind);
        QFETCH(bool, replaced);
        const QString packageUrl = m_server.urlString(QStringLiteral("/pages/labPage.zip"));
        // Each file carries the marker, so a page mixed from old and new files would be noticed.
        // The html has it as its last bytes, which the endsWith checks depend on. Without withPage
        // the package holds just the script and the style sheet.
        const auto pageOf = [&](const QByteArray &marker, bool withPage) {
            const QString path = m_program->filePath(QStringLiteral("page.zip"));
            QFile::remove(path);
            QList<ZipEntry> entries{{"labPage/labDetail.js", "// " + marker}, {"labPage/labDetail.css", "/* " + marker + " */"}};
            if (withPage)
                entries.append({"labPage/labPage.html", "<script src=\"labDetail.js\"></script>" + marker});
            writeZip(path, entries);
            return readAll(path);
        };
        const auto entryFor = [&](const QByteArray &package, const QString &keyFile = QString()) {
            QJsonObject lab = labEntry("lab", "ZIPType", "1.0", m_server.urlString("/labs/pack.zip"));
            lab.insert("detailPage", m_server.urlString(QStringLiteral("/pages/labPage.html")));
            // signedFor puts its values into an entry's "settings", so an empty entry is signed
            // and its settings are then moved into "detailPackage" along with the package URL.
            const QJsonObject signedEntry = signedFor(QJsonObject{{"settings", QJsonObject()}}, package, keyFile);
            QJsonObject detail = signedEntry.value("settings").toObject();
            detail.insert("url", packageUrl);
            lab.insert("detailPackage", detail);
            return lab;
        };
        // One complete start with the given entry and answer. It returns when the page is no
        // longer busy, so the caller can look at the files straight away. Only the package has a
        // route; a request for the page's own address would show up in the request count.
        const auto start = [&](const QJsonObject &lab, const HttpTestResponse &answer) {
            m_server.clearRoutes();
            m_server.route("GET", "/pages/labPage.zip", answer);
            m->resetForTest();
            writeCatalogue({lab});
            m->initLaboratoryData();
            m->checkDownloadedLabs();
            QVERIFY(waitFor([this] { return !m->isLabDetailPageBusy("lab"); }));
        };
        // Needed before pageOf, which builds its zip in the program folder made here.
        startWith({labEntry("lab", "ZIPType", "1.0", m_server.urlString("/labs/pack.zip"))});
        const QByteArray old = pageOf("old", true);
        // A good page is installed first, so that each failing row has something that must be
        // kept.
        start(entryFor(old), HttpTestResponse::ok(old, "application/zip"));
        const QString page = m->getLabDetailPagePath("lab");
        QCOMPARE(page, labFolder() + QStringLiteral("/DetailPage/labPage/labPage.html"));
        QVERIFY(readAll(page).endsWith("old"));
        m_server.clear();

        // For "nopage" the package is signed correctly all the same, so the missing page is the
        // only reason to refuse it.
        const QByteArray fresh = pageOf("new", kind != QLatin1String("nopage"));
        QJsonObject lab = entryFor(fresh);
        if (kind == QLatin1String("foreign")) {
            lab = entryFor(fresh, tvc::test::TestEnvironment::root() + QStringLiteral("/other-key.pem"));
        } else if (kind == QLatin1String("sum")) {
            QJsonObject detail = lab.value("detailPackage").toObject();
            // The signature still belongs to the new package while the digest is that of the old
            // one, so the mismatch is in the digest alone.
            detail.insert("sha256", sha256Hex(old));
            lab.insert("detailPackage", detail);
        } else if (kind == QLatin1String("none")) {
            lab.remove("detailPackage");
        }
        start(lab, kind == QLatin1String("404") ? HttpTestResponse::notFound() : HttpTestResponse::ok(fresh, "application/zip"));
        if (kind == QLatin1String("none")) {
            // Without a package there is no page of the user folder to show.
            QVERIFY(m->getLabDetailPagePath("lab").isEmpty());
            QCOMPARE(m_server.requestCount(), 0);
            return;
        }
        // The single request is the package: neither the page's own address nor the lab's zip,
        // which is not installed, may be fetched.
        QCOMPARE(m_server.requestCount(), 1);
        const QByteArray marker = replaced ? "new" : "old";
        QVERIFY(readAll(page).endsWith(marker));
        QCOMPARE(readAll(labFolder() + QStringLiteral("/DetailPage/labPage/labDetail.js")), "// " + marker);
        QCOMPARE(readAll(labFolder() + QStringLiteral("/DetailPage/labPage/labDetail.css")), "/* " + marker + " */");
        // Hidden entries are listed too, so a staging folder left behind by a refused package
        // would fail this.
        QCOMPARE(QDir(labFolder() + QStringLiteral("/DetailPage")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"labPage"});
    }

    void fileOperationsStayInside()
    {
        // The two addresses without a file name: one ends in "/", the other is empty.
        startWith({labEntry("slash", "ZIPType", "1.0", m_server.urlString("/labs/")),
                   labEntry("none", "DLLType", "1.0", QString(), "laboratory-n.so")});
        m->initLaboratoryData();
        QVERIFY(writeFile(labFolder() + QStringLiteral("/keep.txt"), "keep"));
        // A URL ending in "/" names the laboratory folder itself: nothing is deleted.
        m->deleteLabZipFiles("slash");
        QVERIFY(QFileInfo::exists(labFolder() + QStringLiteral("/keep.txt")));
        // Qt takes an empty path for the working folder, so an unchecked delete would start there.
        m->deleteLocalPath(QString());
        // A folder that exists but lies outside the laboratory's own places; the call must leave
        // it alone.
        m->deleteLocalPath(m_program->path());
        QVERIFY(QFileInfo::exists(m_program->path()));
        // No download URL: no unzip folder, so nothing of the working folder is copied.
        QVERIFY(!m->copyLabPluginFiles("none"));
        QCOMPARE(QDir(m_program->filePath("talvo-plugins")).entryList(QDir::Files).size(), 0);
        QCOMPARE(m->getUrlFileName("http://h/a/b.zip"), QStringLiteral("b.zip"));
        // The plug-in name is the module's file name without its suffix: laboratory-n.so gives
        // laboratory-n.
        QCOMPARE(m->getLabPluginName("none"), QStringLiteral("laboratory-n"));
    }

    // https passes for a remote host, plain http only for the local machine. The ftp row has a
    // loopback host and is still refused, so the scheme is checked as well as the host.
    void urlRules_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https") << "https://labs.example/p.zip" << true;
        QTest::newRow("loopback") << "http://127.0.0.1:81/p.zip" << true;
        QTest::newRow("localhost") << "http://localhost/p.zip" << true;
        QTest::newRow("plain http") << "http://labs.example/p.zip" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("ftp") << "ftp://127.0.0.1/p.zip" << false;
    }

    void urlRules()
    {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        QCOMPARE(TVCLaboratoryManage::isAllowedPackageUrl(url), allowed);
    }

    void exitMidDownload()
    {
        // The test starts its own program again with this test's name as argument; the variable
        // tells the child which half to run and carries the URL to load.
        if (qEnvironmentVariableIsSet("TVC_LAB_CHILD")) {
            // In the child: a download that stalls, then the program ends.
            const QString url = qEnvironmentVariable("TVC_LAB_CHILD");
            startWith({labEntry("lab", "ZIPType", "1.0", url)});
            m->initLaboratoryData();
            m->downloadLab(nullptr, m, "lab", nullptr);
            // The condition is never true, so this just runs the event loop for half a second,
            // long enough for the request to go out.
            waitFor([] { return false; }, 500);
            return; // main returns with the download still stalled
        }
        // The server lives in the parent, so the connection stays open and stalled while the child
        // is ending.
        m_server.route("GET", "/labs/pack.zip", HttpTestResponse::ok(QByteArray(100000, 'x')).stallAfter(10));
        tvc::test::TestChildProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TVC_LAB_CHILD", m_server.urlString(QStringLiteral("/labs/pack.zip")));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {"exitMidDownload"});
        QVERIFY(child.waitForStarted());
        // A generous limit, as it includes the start of the child. The timer begins only after the
        // request has arrived, so a slow start does not count against the exit.
        QVERIFY(m_server.waitForRequests(1, 30000));
        QElapsedTimer timer;
        timer.start();
        // Waits much longer than the 5000 ms allowed below, so an exit that is merely slow is
        // reported with its measured time. The child's own half second is part of that time.
        QVERIFY(child.waitForFinished(30000));
        QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(child.exitCode(), 0);
    }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so the moc output
// has to be included after it.
TVC_TEST_MAIN_APP(tvc::Application<QApplication>, TestLaboratoryManage)
#include "tst_laboratory_manage.moc"
