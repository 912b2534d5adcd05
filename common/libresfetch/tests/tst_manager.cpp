// The resource manager against the loopback fixture: module table and parameters, the template
// path query and local names, full checks followed by downloads, retries after a server that
// fails half-way, catalogue fall-backs, the library policy package and the progress counters.
//
// This program alone writes the installed data beside the library (templates, default
// catalogue); it removes what it wrote at the end.

#include "HttpTestServer.h"
#include "LogCapture.h"
#include "ResTestSupport.h"
#include "TestEnvironment.h"
#include "ZipTestWriter.h"

#include "TVCResCommonFuns.h"
#include "TVCResourceManager.h"
#include "application.h"
#include "paths.h"

#include <QSignalSpy>

using namespace tvc::test;
using Module = TVCResourceManager::resource_modules;

namespace {

// Logged when a module's downloads have been dealt with and the result recorded; download() counts
// these lines to know when it may go on.
const char *const kRecordLine = "downloaded resources are in place";

// Builds the "files" part of a template with a single rule that reads url and version from each
// element of "items". Keys in extra are added, and replace a default of the same name.
QJsonArray filesRule(const QJsonObject &extra)
{
    QJsonObject rule{{"type", "png"}, {"basePath", QJsonArray{"items[]"}}, {"url", QJsonArray{"resourceUrl"}},
                     {"version", QJsonArray{"version"}}};
    for (auto it = extra.begin(); it != extra.end(); ++it) {
        rule.insert(it.key(), it.value());
    }
    return QJsonArray{rule};
}

} // namespace

// The tests play through the manager's cycle: a check fetches the catalogues, compares them with
// what is installed and yields need lists by module, and a download then works through these
// lists. serve() sets what the service offers, and check() and download() run one stage to its
// end. Installed files and the manager's records persist between tests, so a test that needs a
// known start calls installVersionOne or removes the files itself.
class ManagerTest : public QObject {
    Q_OBJECT

private:
    HttpTestServer m_server;
    TVCResourceManager *m_manager = nullptr;
    QString m_appLocation;
    QString m_templates;
    QString m_defaultCatalogue;
    // Content and existence are kept separately, because a missing file and an empty one read the
    // same but must be restored differently.
    QByteArray m_defaultCatalogueBefore;
    bool m_hadDefaultCatalogue = false;
    // A fresh capture for each test. check() and download() may only be used while it exists,
    // since download() counts its lines.
    std::unique_ptr<LogCapture> m_log;

    QString url(const QString &path) const { return m_server.urlString(path); }
    QString res(const QString &relative) const { return m_appLocation + "/" + relative; }

    void writeTemplate(const QString &fileName, const QJsonObject &resTemplate)
    {
        // A failed QVERIFY leaves only this helper; the calling test is marked as failed but runs
        // on.
        QVERIFY(writeFile(m_templates + "/" + fileName, jsonText(resTemplate)));
    }

    void writeTextmotionTemplate()
    {
        // The prefix pair replaces an empty prefix, so "tm_" is put in front. With its title,
        // a.png is stored as tm_Sun.png; b.png has no title in the catalogue and becomes tm_b.png.
        const QJsonObject files{{"type", "png"},
                                {"basePath", QJsonArray{"items[]"}},
                                {"url", QJsonArray{"resourceUrl"}},
                                {"version", QJsonArray{"version"}},
                                {"title", QJsonArray{"title"}},
                                {"renameRule", QJsonObject{{"prefix", QJsonArray{"", "tm_"}}}}};
        // Each package gets a folder named after it. For motion.zip, one.png goes to
        // motion/img/first.png, while two.png has an empty target name and keeps its own:
        // motion/img/two.png.
        const QJsonObject packs{
            {"type", "zip"},
            {"basePath", QJsonArray{"packs[]"}},
            {"url", QJsonArray{"url"}},
            {"version", QJsonArray{"version"}},
            {"copys", QJsonArray{QJsonObject{{"dst", "img"}, {"src", ""},
                                             {"fileList", QJsonArray{QJsonObject{{"srcFileName", "one.png"},
                                                                                 {"dstFileName", "first.png"}},
                                                                     QJsonObject{{"srcFileName", "two.png"},
                                                                                 {"dstFileName", ""}}}}}}}};
        writeTemplate("textmotion.json", QJsonObject{{"moduleName", "Textmotion"},
                                                     {"saveDir", "textmotion/res"},
                                                     {"moduleJson", "textmotion/textmotion.json"},
                                                     {"files", QJsonArray{files, packs}}});
    }

    // The prefix goes into the addresses, so a test can give two catalogues different prefixes and
    // tell from the requests which of them was used.
    QByteArray categories(const QString &prefix = "/cat") const
    {
        return jsonText(QJsonArray{
            QJsonObject{{"categoryId", "template"}, {"resourceUrl", url(prefix + "/textmotion.json")}, {"version", 1}},
            QJsonObject{{"categoryId", "library"}, {"resourceUrl", url(prefix + "/library.json")}, {"version", 1}},
        });
    }

    QByteArray motionZip(const QByteArray &one, bool broken = false) const
    {
        ZipTestWriter zip;
        // With broken set, the entry for one.png is written damaged: the package still downloads
        // but fails to unpack. The other file lies in a sub folder, although it is copied straight
        // into img.
        zip.add({"motion/one.png", one, ZipTestWriter::File, true, broken}).file("motion/sub/two.png", "TWO");
        return zip.bytes();
    }

    // The service in a given state: a.png and the motion package at these versions and contents.
    void serve(int aVersion, const QByteArray &aBody, int packVersion, const QByteArray &packBody)
    {
        // Removes routes that a test has overridden as well. An override must therefore be set
        // after serve(), not before it.
        m_server.clearRoutes();
        m_server.route("GET", "/talvo_pc/talvo-sync-api/resource/v3/latest/categories", HttpTestResponse::json(categories()));
        // Only the versions of a.png and the package vary. b.png stays at version 1, so it shows
        // whether an unchanged file is left alone.
        const QJsonObject catalogue{
            {"items", QJsonArray{QJsonObject{{"resourceUrl", url("/files/a.png")}, {"version", aVersion}, {"title", "Sun"}},
                                 QJsonObject{{"resourceUrl", url("/files/b.png")}, {"version", 1}}}},
            {"packs", QJsonArray{QJsonObject{{"url", url("/pkgs/motion.zip")}, {"version", packVersion}}}}};
        m_server.route("GET", "/cat/textmotion.json", HttpTestResponse::json(jsonText(catalogue)));
        // The library catalogue lists the policy package under the item id that the check looks
        // for.
        m_server.route("GET", "/cat/library.json",
                       HttpTestResponse::json(jsonText(QJsonObject{
                           {"items", QJsonArray{QJsonObject{{"itemId", "LIBRARY_1225"},
                                                            {"resourceUrl", url("/pkgs/library_policy_pc.zip")}}}}})));
        m_server.route("GET", "/pkgs/library_policy_pc.zip",
                       HttpTestResponse::ok(ZipTestWriter().file("library_policy_pc/policy.json", "{}").bytes()));
        m_server.route("GET", "/files/a.png", HttpTestResponse::ok(aBody));
        m_server.route("GET", "/files/b.png", HttpTestResponse::ok("B"));
        m_server.route("GET", "/pkgs/motion.zip", HttpTestResponse::ok(packBody));
    }

    // Runs a check to its end; the need lists by module.
    QHash<QString, QVariant> check()
    {
        // The spy is set up before the check starts, and the signal has to arrive from the event
        // loop within 15 seconds. A check that does not end, ends twice or runs past 100 gives an
        // empty hash and a warning in the test output.
        QSignalSpy spy(m_manager, &TVCResourceManager::resCheckFinished);
        m_manager->startCheckResource();
        if (!spy.wait(15000)) {
            qWarning("check did not finish");
            return {};
        }
        // Leaves time for a second finish signal, which the count below would catch.
        spin(50);
        if (spy.count() != 1) {
            qWarning("check finished %d times", int(spy.count()));
            return {};
        }
        // During a check the progress number runs on a scale up to 100, unlike during downloads,
        // where it counts items.
        if (m_manager->getCurrentDownloadNum() > 100) {
            qWarning("check progress above 100");
            return {};
        }
        return m_manager->getALLNeedDownloadResInfo().value("resCheck").toHash();
    }

    QJsonArray needOf(const QHash<QString, QVariant> &needs, const QString &module) const
    {
        // A module that is not in the hash gives an empty array, the same as a module that needs
        // nothing. Tests that care about the difference ask contains().
        return needs.value(module).toJsonArray();
    }

    // Downloads the need lists and waits until every module's result is recorded.
    bool download(const QHash<QString, QVariant> &needs)
    {
        // A module with an empty list has nothing to download and writes no record line, so only
        // the others are counted.
        int modules = 0;
        for (const QVariant &list : needs) {
            modules += list.toJsonArray().isEmpty() ? 0 : 1;
        }
        // The log keeps lines from earlier downloads in the same test, so the wait is for this
        // number plus the modules started now. With 2 lines before and 1 module, it ends at 3.
        const int before = m_log->count(kRecordLine, "ResourceManager");
        m_manager->startDownloadResources(needs);
        // Both conditions are needed: the counter covers the single items, the log line the
        // recording that follows. True means that everything has ended, not that it succeeded;
        // with nothing to download it is true at once.
        const bool done = waitFor([&] {
            return m_log->count(kRecordLine, "ResourceManager") == before + modules
                   && m_manager->getCurrentDownloadNum() == m_manager->getTotalDownloadNum();
        });
        spin(50);
        return done;
    }

    int requestsTo(const QByteArray &path) const
    {
        int n = 0;
        for (const RecordedRequest &r : m_server.requests()) {
            // Compares the path without its query, so signed and unsigned requests to a route are
            // both counted.
            n += r.path == path ? 1 : 0;
        }
        return n;
    }

    // Brings the resources to version 1 whatever their state.
    void installVersionOne()
    {
        writeTextmotionTemplate();
        serve(1, "A1", 1, motionZip("ONE"));
        // Runs against whatever the previous test left. The comparisons below then make sure the
        // known state was reached before the calling test builds on it.
        QVERIFY(download(check()));
        QCOMPARE(readFile(res("textmotion/res/tm_Sun.png")), QByteArray("A1"));
        QCOMPARE(readFile(res("textmotion/res/tm_b.png")), QByteArray("B"));
        QCOMPARE(readFile(res("textmotion/res/motion/img/first.png")), QByteArray("ONE"));
        QCOMPARE(readFile(res("textmotion/res/motion/img/two.png")), QByteArray("TWO"));
    }

    // Files of the module's need list as "local name" (file entries) or "zip:sub,sub".
    QStringList describe(const QJsonArray &need) const
    {
        QStringList out;
        for (const QJsonValue &value : need) {
            const QJsonObject e = value.toObject();
            if (e.value("type").toString() == "zip") {
                QStringList subs;
                for (const QJsonValue &sub : e.value("resource_sub_files").toArray()) {
                    // Takes the name from the target path, so a renamed sub file appears under its
                    // local name: one.png is described as first.png.
                    subs << QFileInfo(sub.toObject().value("resource_path").toString()).fileName();
                }
                out << "zip:" + subs.join(',');
            } else {
                out << e.value("resource_name").toString();
            }
        }
        return out;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.start() != 0);
        writeServiceSettings(m_server.urlString(""));
        m_manager = TVCResourceManager::instance();
        m_appLocation = TestEnvironment::userFolder();
        // Templates and the default catalogue are looked up beside the library, not in the user
        // folder, so they have to be written and cleaned up there.
        const QString libraryFolder = tvc_get_dll_dir("libresfetch");
        m_templates = libraryFolder + "/data/libresfetch/res_template";
        m_defaultCatalogue = libraryFolder + "/data/talvo-studio/user/category.json";
        // Has to be recorded before any test writes the file; cleanupTestCase decides by it
        // whether to restore or to delete.
        m_hadDefaultCatalogue = QFileInfo::exists(m_defaultCatalogue);
        m_defaultCatalogueBefore = readFile(m_defaultCatalogue);
        QVERIFY(QFileInfo(m_templates).isDir());
    }

    void cleanupTestCase()
    {
        QDir(m_templates).removeRecursively();
        // The folder existed before the tests, as initTestCase requires, so it is made again,
        // empty.
        QDir().mkpath(m_templates);
        if (m_hadDefaultCatalogue) {
            writeFile(m_defaultCatalogue, m_defaultCatalogueBefore);
        } else {
            QFile::remove(m_defaultCatalogue);
            // rmdir removes the folder only if it is empty; with other files in it, it stays.
            QDir().rmdir(QFileInfo(m_defaultCatalogue).path());
        }
    }

    void init()
    {
        // Every template present takes part in a check, so one left by an earlier test would add
        // its own entries to the need lists.
        for (const QString &name : QDir(m_templates).entryList({"*.json"}, QDir::Files)) {
            QFile::remove(m_templates + "/" + name);
        }
        m_server.clear();
        m_log = std::make_unique<LogCapture>();
    }

    // Ends the capture with the test, before init of the next one creates another.
    void cleanup() { m_log.reset(); }

    void moduleTable_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("category");
        // An empty category, as here and for TalvoSticker, means that the module has no entry in
        // the catalogue of categories.
        QTest::newRow("None") << "None" << 0 << "none" << "";
        QTest::newRow("Textmotion") << "Textmotion" << 1 << "textmotion" << "template";
        QTest::newRow("Virtual") << "Virtual" << 2 << "virtual" << "virtual_bg";
        QTest::newRow("TalvoSticker") << "TalvoSticker" << 3 << "talvosticker" << "";
        QTest::newRow("Music") << "Music" << 4 << "music" << "music";
        QTest::newRow("Library") << "Library" << 5 << "library" << "library";
        QTest::newRow("Beauty") << "Beauty" << 6 << "beauty" << "beauty";
        // Folder and category names differ for some modules (color_filter and color, textmotion
        // and template), so neither can be derived from the other.
        QTest::newRow("Color_Filter") << "Color_Filter" << 7 << "color_filter" << "color";
        QTest::newRow("Reaction") << "Reaction" << 8 << "reaction" << "reaction";
        // An unknown key gives -1, not the 0 that stands for None.
        QTest::newRow("keys are case-sensitive") << "textmotion" << -1 << "" << "";
        QTest::newRow("no key") << "Sticker" << -1 << "" << "";
    }

    void moduleTable()
    {
        QFETCH(QString, key);
        QFETCH(int, value);
        QFETCH(QString, folder);
        QFETCH(QString, category);
        QCOMPARE(int(TVCResourceManager::getModuleId(key)), value);
        // For unknown keys the two name functions are tried with a number that belongs to no
        // module; both must then return an empty text.
        const Module module = value < 0 ? Module(42) : Module(value);
        QCOMPARE(TVCResourceManager::getmoduleName(module), folder);
        QCOMPARE(TVCResourceManager::resourceModuleTocategoryId(module), category);
    }

    void instanceParamsAndFolders()
    {
        QCOMPARE(TVCResourceManager::instance(), m_manager);
        // Setting the parameters also passes "gcc" on to the download functions, which send it as
        // a header.
        TVCResourceManager::setParams({{"gcc", "US"}, {"other", 3}});
        QCOMPARE(TVCResCommonFuns::g_gcc, QString("US"));
        QCOMPARE(TVCResourceManager::getParams().value("other").toInt(), 3);
        TVCResourceManager::setParams({{"other", 4}});
        // New parameters replace the old set as a whole: leaving "gcc" out clears the value
        // instead of keeping US.
        QCOMPARE(TVCResCommonFuns::g_gcc, QString());
        TVCResCommonFuns::setGcc("KR");

        // A folder that cannot be made is logged and its path returned all the same.
        QVERIFY(writeFile(m_appLocation + "/plainfile", "x"));
        // The parent is a plain file, so the folder cannot be created under it.
        const QString impossible = m_appLocation + "/plainfile/sub";
        QCOMPARE(m_manager->makePath(impossible), impossible);
        QVERIFY(m_log->contains("make path is Failed", "resource/download"));
        QCOMPARE(m_manager->getResourceTmpFilePath("p.zip"),
                 QDir::cleanPath(TestEnvironment::root() + "/config/secret/temp/p.zip"));
        // A name without a module is not an error; nothing is needed for it.
        QVERIFY(m_manager->getNeedDownloadResInfo("nosuchmodule").isEmpty());
    }

    void templateQueriesAndNames_data()
    {
        QTest::addColumn<QByteArray>("catalogue");
        QTest::addColumn<QJsonArray>("rules");
        QTest::addColumn<QStringList>("expected"); // "web name|local name|version"

        // The second element has no version, which reads as 0.
        QTest::newRow("items[] with url and version")
            << QByteArray(R"({"items":[{"resourceUrl":"a/x.png","version":3},{"resourceUrl":"a/y.png"}]})")
            << filesRule({}) << QStringList{"x.png|x.png|3", "y.png|y.png|0"};
        // A bare "[]" as base path stands for the document itself when its root is an array.
        QTest::newRow("document that is an array")
            << QByteArray(R"([{"url":"u/1.png","v":1},{"url":"u/2.png","v":2}])")
            << QJsonArray{QJsonObject{{"type", "png"}, {"basePath", QJsonArray{"[]"}}, {"url", QJsonArray{"url"}},
                                      {"version", QJsonArray{"v"}}}}
            << QStringList{"1.png|1.png|1", "2.png|2.png|2"};
        // Each "[]" step goes through all elements of its array, and the results form one list: 2
        // files from the first element and 1 from the second, numbered through as 1, 2, 3.
        QTest::newRow("nested arrays flatten in order")
            << QByteArray(R"({"data":{"list":[{"files":[{"url":"n/1.png"},{"url":"n/2.png"}]},{"files":[{"url":"n/3.png"}]}]}})")
            << QJsonArray{QJsonObject{{"type", "png"}, {"basePath", QJsonArray{"data", "list[]", "files[]"}},
                                      {"url", QJsonArray{"url"}}, {"version", QJsonArray{"version"}}}}
            << QStringList{"1.png|1.png|0", "2.png|2.png|0", "3.png|3.png|0"};
        // With a title, the local name is new prefix, title and extension: pic_ + Sun + .png. The
        // second element has no title, so just its prefix is exchanged.
        QTest::newRow("prefix and title")
            << QByteArray(R"({"items":[{"resourceUrl":"p/img_1.png","title":"Sun"},{"resourceUrl":"p/img_2.png"}]})")
            << filesRule({{"title", QJsonArray{"title"}}, {"renameRule", QJsonObject{{"prefix", QJsonArray{"img_", "pic_"}}}}})
            << QStringList{"img_1.png|pic_Sun.png|0", "img_2.png|pic_2.png|0"};
        QTest::newRow("prefix without a title query keeps names apart")
            << QByteArray(R"({"items":[{"resourceUrl":"p/img_1.png"},{"resourceUrl":"p/img_2.png"}]})")
            << filesRule({{"renameRule", QJsonObject{{"prefix", QJsonArray{"img_", "pic_"}}}}})
            << QStringList{"img_1.png|pic_1.png|0", "img_2.png|pic_2.png|0"};
        // The title drops the part that told the files apart, so the second one gets _1 before its
        // extension and does not overwrite the first.
        QTest::newRow("equal titles are numbered")
            << QByteArray(R"({"items":[{"resourceUrl":"p/img_1.png","title":"Sun"},{"resourceUrl":"p/img_2.png","title":"Sun"}]})")
            << filesRule({{"title", QJsonArray{"title"}}, {"renameRule", QJsonObject{{"prefix", QJsonArray{"img_", "pic_"}}}}})
            << QStringList{"img_1.png|pic_Sun.png|0", "img_2.png|pic_Sun_1.png|0"};
        // The addresses differ in their folder only. Numbering goes on past the first clash:
        // x.png, x_1.png, x_2.png.
        QTest::newRow("equal web names are numbered")
            << QByteArray(R"({"items":[{"resourceUrl":"a/x.png"},{"resourceUrl":"b/x.png"},{"resourceUrl":"c/x.png"}]})")
            << filesRule({}) << QStringList{"x.png|x.png|0", "x.png|x_1.png|0", "x.png|x_2.png|0"};
        // ".png" occurs twice in a.png.png; the last one is exchanged, giving a.png.img.
        QTest::newRow("suffix replaces the last occurrence")
            << QByteArray(R"({"items":[{"resourceUrl":"s/a.png.png"}]})")
            << filesRule({{"renameRule", QJsonObject{{"suffix", QJsonArray{".png", ".img"}}}}})
            << QStringList{"a.png.png|a.png.img|0"};
        // Titles come from the service and become part of a file name. Both slashes in
        // "../../evil" turn into underscores, which leaves one plain name, .._.._evil.png, inside
        // the save folder.
        QTest::newRow("a title cannot leave the folder")
            << QByteArray(R"({"items":[{"resourceUrl":"p/img_1.png","title":"../../evil"}]})")
            << filesRule({{"title", QJsonArray{"title"}}, {"renameRule", QJsonObject{{"prefix", QJsonArray{"img_", ""}}}}})
            << QStringList{"img_1.png|.._.._evil.png|0"};
        // The part after the last slash is ".." in the first address and empty in the second.
        // Neither can name a file, and skipping them must not lose the entry that follows.
        QTest::newRow("unusable names are skipped")
            << QByteArray(R"({"items":[{"resourceUrl":"a/.."},{"resourceUrl":"a/"},{"resourceUrl":"a/ok.png"}]})")
            << filesRule({}) << QStringList{"ok.png|ok.png|0"};
        QTest::newRow("url without a slash") << QByteArray(R"({"items":[{"resourceUrl":"plain.png","version":2}]})")
                                             << filesRule({}) << QStringList{"plain.png|plain.png|2"};
        // "items" is a text where the path expects an array; the result is an empty list and not
        // an error.
        QTest::newRow("values of the wrong kind read as nothing") << QByteArray(R"({"items":"none"})") << filesRule({})
                                                                  << QStringList();
        // A pair needs both the old and the new text. With one missing, the entry is dropped
        // altogether, not stored under its web name.
        QTest::newRow("rename pair with one text is skipped")
            << QByteArray(R"({"items":[{"resourceUrl":"a/x.png"}]})")
            << filesRule({{"renameRule", QJsonObject{{"prefix", QJsonArray{"x"}}}}}) << QStringList();
        // The base path matches, but the queries for url and version are empty, so no address is
        // found and no entry made.
        QTest::newRow("[] naming nothing")
            << QByteArray(R"([{"url":"u/1.png"}])")
            << QJsonArray{QJsonObject{{"type", "png"}, {"basePath", QJsonArray{"[]"}}, {"url", QJsonArray()},
                                      {"version", QJsonArray()}}}
            << QStringList();
    }

    void templateQueriesAndNames()
    {
        QFETCH(QByteArray, catalogue);
        QFETCH(QJsonArray, rules);
        QFETCH(QStringList, expected);
        // The module's catalogue is put in place directly, so the template stage can be run alone,
        // without the server.
        QVERIFY(writeFile(res("query/query.json"), catalogue));
        QFile::remove(m_appLocation + "/../secret/res_cache/textmotion.json"); // every entry is then needed
        // The template uses the Textmotion module, so results and the record of installed versions
        // go under that module's name, while the files have folders of their own.
        writeTemplate("query.json", QJsonObject{{"moduleName", "Textmotion"}, {"saveDir", "query/res"},
                                                {"moduleJson", "query/query.json"}, {"files", rules}});
        QSignalSpy spy(m_manager, &TVCResourceManager::resCheckFinished);
        QVERIFY(QMetaObject::invokeMethod(m_manager, "parseResTemplates"));
        // No event loop runs in between: the call happens on this thread and has finished when it
        // returns.
        QCOMPARE(spy.count(), 1);

        const QJsonArray need = needOf(m_manager->getALLNeedDownloadResInfo().value("resCheck").toHash(), "textmotion");
        QVERIFY(!need.isEmpty());
        // The need list starts with the module's catalogue itself, followed by the files it names.
        // The name comes from the module, the path from the template.
        const QJsonObject catalogueEntry = need.first().toObject();
        QCOMPARE(catalogueEntry.value("type").toString(), QString("json"));
        QCOMPARE(catalogueEntry.value("resource_name").toString(), QString("Textmotion.json"));
        QCOMPARE(catalogueEntry.value("resource_path").toString(), res("query/query.json"));
        // Despite its name, this field is expected to hold the size of the catalogue in bytes.
        QCOMPARE(catalogueEntry.value("resource_time").toInt(), catalogue.size());
        QStringList got;
        // Starts at 1 to pass over the catalogue entry, so expected lists the files alone.
        for (int i = 1; i < need.size(); ++i) {
            const QJsonObject e = need.at(i).toObject();
            got << QString("%1|%2|%3").arg(e.value("resource_web_name").toString(), e.value("resource_name").toString())
                       .arg(e.value("version").toInt());
            // The path must follow the local name after renaming and numbering, or two entries
            // could still point to the same file.
            QCOMPARE(e.value("resource_path").toString(), res("query/res/" + e.value("resource_name").toString()));
        }
        QCOMPARE(got, expected);
    }

    void zipSubFilePaths()
    {
        // The package's folder name is cut at the first dot: pkg.v2.zip gives "pkg".
        QVERIFY(writeFile(res("query/query.json"), R"({"packs":[{"url":"z/pkg.v2.zip","version":5}]})"));
        QFile::remove(m_appLocation + "/../secret/res_cache/textmotion.json");
        // The copy rules cover a target folder with and without renaming, files placed directly in
        // the package's folder, a rule without files, and a last rule whose target repeats the
        // first one's.
        const QJsonObject rule{
            {"type", "zip"},
            {"basePath", QJsonArray{"packs[]"}},
            {"url", QJsonArray{"url"}},
            {"version", QJsonArray{"version"}},
            {"copys", QJsonArray{
                          QJsonObject{{"dst", "img"}, {"src", "x"},
                                      {"fileList", QJsonArray{QJsonObject{{"srcFileName", "one.png"}, {"dstFileName", "first.png"}},
                                                              QJsonObject{{"srcFileName", "two.png"}, {"dstFileName", ""}}}}},
                          QJsonObject{{"dst", ""}, {"src", ""},
                                      {"fileList", QJsonArray{QJsonObject{{"srcFileName", "three.png"}, {"dstFileName", ""}}}}},
                          QJsonObject{{"dst", "d"}, {"fileList", QJsonArray()}},
                          QJsonObject{{"dst", "img"},
                                      {"fileList", QJsonArray{QJsonObject{{"srcFileName", "other.png"}, {"dstFileName", "first.png"}}}}}}}};
        // Same template frame as in the query test, now with the package rule as the single one.
        writeTemplate("query.json", QJsonObject{{"moduleName", "Textmotion"}, {"saveDir", "query/res"},
                                                {"moduleJson", "query/query.json"}, {"files", QJsonArray{rule}}});
        QVERIFY(QMetaObject::invokeMethod(m_manager, "parseResTemplates"));
        const QJsonArray need = needOf(m_manager->getALLNeedDownloadResInfo().value("resCheck").toHash(), "textmotion");
        // The catalogue entry and the one package; its files are listed inside the package's entry
        // and do not become entries of their own.
        QCOMPARE(need.size(), 2);
        const QJsonObject zip = need.at(1).toObject();
        QCOMPARE(zip.value("version").toInt(), 5);
        // The package is not stored under a name of its own, so this field of plain file entries
        // is left out.
        QVERIFY(!zip.contains("resource_web_name"));
        QStringList paths;
        for (const QJsonValue &sub : zip.value("resource_sub_files").toArray()) {
            paths << sub.toObject().value("resource_path").toString();
        }
        // Four paths come from the four rules: two, one, none and one. The last would be
        // img/first.png again and is numbered first_1.png.
        QCOMPARE(paths, QStringList({res("query/res/pkg/img/first.png"), res("query/res/pkg/img/two.png"),
                                     res("query/res/pkg/three.png"), res("query/res/pkg/img/first_1.png")}));
        // The rule with the empty file list adds nothing but is logged, while the rules after it
        // are still handled.
        QVERIFY(m_log->contains("zip file template error, please add sub file info", "resource/download"));
    }

    void checkThenDownloadTwice()
    {
        TVCResourceManager::setParams({{"gcc", "US"}});
        writeTextmotionTemplate();
        serve(1, "A1", 1, motionZip("ONE"));
        // Files and the record of installed versions both have to go: with either one left, the
        // first check would not ask for everything.
        QDir(res("textmotion")).removeRecursively();
        QFile::remove(m_appLocation + "/../secret/res_cache/textmotion.json");

        const QHash<QString, QVariant> first = check();
        // All entries are expected in template order: the catalogue, the two files by their local
        // names, then the package with both sub files.
        QCOMPARE(describe(needOf(first, "textmotion")),
                 QStringList({"Textmotion.json", "tm_Sun.png", "tm_b.png", "zip:first.png,two.png"}));
        // The catalogue of categories comes first, since it holds the addresses of the module
        // catalogues requested after it.
        const RecordedRequest categoriesRequest = m_server.request(0);
        QCOMPARE(categoriesRequest.path, QByteArray("/talvo_pc/talvo-sync-api/resource/v3/latest/categories"));
        const auto signature = HttpTestServer::verifySignedUrl(categoriesRequest, kGatewayKey);
        QVERIFY2(signature.valid, qPrintable(signature.reason));
        for (const RecordedRequest &r : m_server.requests()) {
            QCOMPARE(r.header("gcc"), QByteArray("US"));
            if (r.path.startsWith("/cat/") || r.path.startsWith("/pkgs/")) {
                // Module catalogues and packages are fetched by plain addresses; the signature of
                // the first request is not carried over.
                QVERIFY(!r.hasQueryItem("msgpad"));
            }
        }
        QCOMPARE(requestsTo("/cat/textmotion.json"), 1);
        QCOMPARE(requestsTo("/cat/library.json"), 1);
        // The policy package is fetched and unpacked by the check itself, before any call to
        // download().
        QCOMPARE(readFile(res("library/library_policy_pc/policy.json")), QByteArray("{}"));
        QVERIFY(QFileInfo::exists(res("textmotion/textmotion.json")));
        QVERIFY(!QFileInfo::exists(m_appLocation + "/../secret/res_cache/need")); // need files only where the folder exists

        QVERIFY(download(first));
        // The catalogue, two files and one package. The package's two sub files do not add to the
        // number.
        QCOMPARE(m_manager->getTotalDownloadNum(), 4);
        QCOMPARE(readFile(res("textmotion/res/tm_Sun.png")), QByteArray("A1"));
        QCOMPARE(readFile(res("textmotion/res/tm_b.png")), QByteArray("B"));
        QCOMPARE(readFile(res("textmotion/res/motion/img/first.png")), QByteArray("ONE"));
        QCOMPARE(readFile(res("textmotion/res/motion/img/two.png")), QByteArray("TWO"));
        QVERIFY(m_manager->getNeedDownloadResInfo("textmotion").isEmpty());

        // The second run finds everything in place and downloads nothing.
        m_server.clear();
        const QHash<QString, QVariant> second = check();
        // A module that is up to date is still listed, with an empty array, which shows that its
        // template was looked at.
        QVERIFY(second.contains("textmotion"));
        QCOMPARE(needOf(second, "textmotion"), QJsonArray());
        QVERIFY(download(second));
        // The counters are set anew for the empty run and do not keep the 4 from before.
        QCOMPARE(m_manager->getTotalDownloadNum(), 0);
        QCOMPARE(requestsTo("/files/a.png") + requestsTo("/files/b.png") + requestsTo("/pkgs/motion.zip"), 0);

        // What went missing is needed again, and only that: a file, and one sub file of a package.
        QVERIFY(QFile::remove(res("textmotion/res/tm_b.png")));
        QVERIFY(QFile::remove(res("textmotion/res/motion/img/first.png")));
        // The missing files are noticed without a new check, from the recorded list and the files
        // on disk. Of the package, just the lost sub file is listed.
        QCOMPARE(describe(m_manager->getNeedDownloadResInfo("textmotion")), QStringList({"tm_b.png", "zip:first.png"}));
        m_server.clear();
        const QHash<QString, QVariant> third = check();
        QCOMPARE(describe(needOf(third, "textmotion")), QStringList({"tm_b.png", "zip:first.png"}));
        QVERIFY(download(third));
        QCOMPARE(readFile(res("textmotion/res/tm_b.png")), QByteArray("B"));
        QCOMPARE(readFile(res("textmotion/res/motion/img/first.png")), QByteArray("ONE"));
        // Present files of the right version are not fetched again because a neighbour is missing.
        QCOMPARE(requestsTo("/files/a.png"), 0);
        TVCResCommonFuns::setGcc("KR");
    }

    void serverFailingHalfWayLeavesThePreviousResources()
    {
        installVersionOne();

        // Version 2: the file breaks off half-way, the package arrives but does not unpack.
        serve(2, "A2", 2, motionZip("ONE2", true));
        // Set after serve(), which clears the routes. The connection ends after 4 bytes of a
        // longer body.
        m_server.route("GET", "/files/a.png", HttpTestResponse::ok("A2 and a long body").stallAfter(4, 50, true));
        QHash<QString, QVariant> needs = check();
        // b.png is not listed, since its version and its file are unchanged.
        QCOMPARE(describe(needOf(needs, "textmotion")), QStringList({"tm_Sun.png", "zip:first.png,two.png"}));
        // True although both updates fail: the run has ended and was recorded.
        QVERIFY(download(needs));
        // The old content must survive in the file and in both sub files, including two.png, whose
        // entry in the damaged package is intact.
        QCOMPARE(readFile(res("textmotion/res/tm_Sun.png")), QByteArray("A1"));
        QCOMPARE(readFile(res("textmotion/res/motion/img/first.png")), QByteArray("ONE"));
        QCOMPARE(readFile(res("textmotion/res/motion/img/two.png")), QByteArray("TWO"));
        // No temporary file may remain, hidden or not. QDir sorts without regard to case, hence
        // tm_b before tm_Sun, and the motion folder is not listed because only files are asked
        // for.
        QCOMPARE(QDir(res("textmotion/res")).entryList(QDir::Files | QDir::Hidden), QStringList({"tm_b.png", "tm_Sun.png"}));

        // The failed update is needed again at the next check...
        needs = check();
        QCOMPARE(describe(needOf(needs, "textmotion")), QStringList({"tm_Sun.png", "zip:first.png,two.png"}));

        // ...and goes through once the service works.
        serve(2, "A2", 2, motionZip("ONE2"));
        // The list from the failed round can be used again, since it holds addresses and these
        // have not changed.
        QVERIFY(download(needs));
        QCOMPARE(readFile(res("textmotion/res/tm_Sun.png")), QByteArray("A2"));
        QCOMPARE(readFile(res("textmotion/res/motion/img/first.png")), QByteArray("ONE2"));
        // After the success version 2 is recorded and nothing is needed any more.
        QCOMPARE(needOf(check(), "textmotion"), QJsonArray());
    }

    void catalogueFallsBackToTheLastGoodOne()
    {
        installVersionOne();
        const QString appCatalogue = res("resources/category.json");
        const QByteArray good = readFile(appCatalogue);
        // The downloaded catalogue is stored byte for byte as it was served, so later comparisons
        // can use the same text.
        QCOMPARE(good, categories());
        QCOMPARE(m_manager->getModuleJsonUrl(Module::Textmotion), url("/cat/textmotion.json"));
        const QString categoriesPath = "/talvo_pc/talvo-sync-api/resource/v3/latest/categories";

        // Download failed, or a body that is no catalogue: the last good catalogue is used and kept.
        for (const HttpTestResponse &answer : {HttpTestResponse(500, "down"), HttpTestResponse::ok("<html>oops</html>"),
                                               HttpTestResponse::json(R"({"not":"an array"})")}) {
            // Three answers are tried: an error status, a good status with a body that is no JSON,
            // and valid JSON that is not an array. Only the first is a failed download; the others
            // have to be refused by their content.
            m_server.route("GET", categoriesPath.toUtf8(), answer);
            m_server.clear();
            QCOMPARE(needOf(check(), "textmotion"), QJsonArray());
            QCOMPARE(readFile(appCatalogue), good);
            // The module's catalogue is still requested once, by the address from the kept
            // catalogue, so the check goes on and does not stop at the failure.
            QCOMPARE(requestsTo("/cat/textmotion.json"), 1);
        }
        QVERIFY(m_log->contains("category.json download failed and use local category", "resource/download"));
        QVERIFY(m_log->contains("the new category.json is no catalogue, the local one is kept", "resource/download"));

        // A module catalogue that is no JSON keeps the module's catalogue.
        const QByteArray moduleCatalogue = readFile(res("textmotion/textmotion.json"));
        serve(1, "A1", 1, motionZip("ONE"));
        // The catalogue of categories is good again here; just the one for the module is unusable.
        m_server.route("GET", "/cat/textmotion.json", HttpTestResponse::ok("garbage"));
        QCOMPARE(needOf(check(), "textmotion"), QJsonArray());
        // The download succeeded, so the bad content has to be recognised before it replaces the
        // old file.
        QCOMPARE(readFile(res("textmotion/textmotion.json")), moduleCatalogue);

        // Without a local catalogue the installed default is used.
        QVERIFY(writeFile(m_defaultCatalogue, categories("/default")));
        QVERIFY(QFile::remove(appCatalogue));
        // The address comes from the catalogue file on disk at the time of the call: removing the
        // local one is enough to switch to the default.
        QCOMPARE(m_manager->getModuleJsonUrl(Module::Textmotion), url("/default/textmotion.json"));
        m_server.route("GET", categoriesPath.toUtf8(), HttpTestResponse(500, "down"));
        m_server.clear();
        // The need list is of no interest here, just the addresses that the check asks for.
        check();
        QCOMPARE(requestsTo("/default/textmotion.json"), 1);
        QCOMPARE(requestsTo("/cat/textmotion.json"), 0);

        // With the service back, the check stores a local catalogue again, which then takes
        // precedence over the default.
        serve(1, "A1", 1, motionZip("ONE"));
        check();
        QCOMPARE(readFile(appCatalogue), good);
        QCOMPARE(m_manager->getModuleJsonUrl(Module::Textmotion), url("/cat/textmotion.json"));

        // A category the catalogue no longer lists has no address any more.
        QVERIFY(writeFile(appCatalogue, jsonText(QJsonArray{QJsonObject{
                                            {"categoryId", "library"}, {"resourceUrl", url("/cat/library.json")}}})));
        // The default catalogue still lists this category. It is used when there is no local
        // catalogue, not to fill gaps in one.
        QCOMPARE(m_manager->getModuleJsonUrl(Module::Textmotion), QString());
    }

    void libraryPolicyPackage()
    {
        writeTextmotionTemplate();
        serve(1, "A1", 1, motionZip("ONE"));

        // A library catalogue without the policy item goes straight to the templates.
        m_server.route("GET", "/cat/library.json",
                       HttpTestResponse::json(R"({"items":[{"itemId":"LIBRARY_1","resourceUrl":"x.zip"}]})"));
        m_server.clear();
        // A missing policy item is logged but does not end the check early; the template stage
        // still runs.
        QVERIFY(check().contains("textmotion"));
        QCOMPARE(requestsTo("/pkgs/library_policy_pc.zip"), 0);
        QVERIFY(m_log->contains("parse library json failed", "resource/download"));

        // Two policy items: both unpacked into the library folder, then one template stage.
        const QJsonArray items{
            QJsonObject{{"itemId", "LIBRARY_1225"}, {"resourceUrl", url("/pkgs/a/policy.zip")}},
            QJsonObject{{"itemId", "LIBRARY_1225"}, {"resourceUrl", url("/pkgs/b/policy.zip")}},
        };
        // Both packages are named policy.zip but come from different addresses and contain
        // different folders, so each must be unpacked from its own download.
        m_server.route("GET", "/cat/library.json", HttpTestResponse::json(jsonText(QJsonObject{{"items", items}})));
        m_server.route("GET", "/pkgs/a/policy.zip", HttpTestResponse::ok(ZipTestWriter().file("pa/x.json", "a").bytes()));
        m_server.route("GET", "/pkgs/b/policy.zip", HttpTestResponse::ok(ZipTestWriter().file("pb/y.json", "b").bytes()));
        // The template line is counted below, and the first check has already written one.
        m_log->clear();
        QVERIFY(check().contains("textmotion"));
        QCOMPARE(readFile(res("library/pa/x.json")), QByteArray("a"));
        QCOMPARE(readFile(res("library/pb/y.json")), QByteArray("b"));
        // The template stage must wait for both packages and then run once, not once after each.
        QCOMPARE(m_log->count("template name = textmotion.json", "resource/download"), 1);
    }

    void unsetServiceAddressUsesTheLocalCatalogue()
    {
        installVersionOne();
        writeServiceSettings(QString());
        m_server.clear();
        m_log->clear();
        // The local catalogue and the installed files are enough for the check to finish and find
        // nothing missing.
        QCOMPARE(needOf(check(), "textmotion"), QJsonArray());
        QVERIFY(m_log->contains("resource service address is not set", "resource/download"));
        QVERIFY(m_log->contains("category.json download failed and use local category", "resource/download"));
        // Only this request depends on the service address. Module catalogues have full addresses
        // in the local catalogue, so requests for them are not ruled out here.
        QCOMPARE(requestsTo("/talvo_pc/talvo-sync-api/resource/v3/latest/categories"), 0);
        // The following test builds on the usual settings.
        writeServiceSettings(m_server.urlString(""));
    }

    void progressNeverExceedsTheEnd()
    {
        // An empty download resets both counters, which gives the additions below a known start.
        m_manager->startDownloadResources({});
        QCOMPARE(m_manager->getTotalDownloadNum(), 0);
        QCOMPARE(m_manager->getCurrentDownloadNum(), 0);
        m_manager->appendResourceDownloadedNum(150);
        // With no download under way the number is held at 100, the end of the check's scale, so
        // 150 is cut to 100.
        QCOMPARE(m_manager->getCurrentDownloadNum(), 100);

        // No route exists for these addresses, so each download fails; the counting has to work
        // all the same.
        const auto file = [this](const QString &name) {
            return QJsonObject{{"type", "png"}, {"resource_url", url("/gone/" + name)},
                               {"resource_path", res("progress/" + name)}};
        };
        QJsonArray subs;
        // Ten sub files would bring the total to 14 if they were counted one by one; the package
        // must count as a single item.
        for (int i = 0; i < 10; ++i) {
            subs.append(QJsonObject{{"resource_web_name", QString("s%1").arg(i)}, {"resource_path", res("progress/s")}});
        }
        const QJsonObject zip{{"type", "zip"}, {"resource_url", url("/gone/p.zip")}, {"resource_sub_files", subs}};
        // The first module brings 3 files and the second one package and one file, so the total is
        // 3 + 2 = 5.
        m_manager->startDownloadResources({{"m1", QVariant::fromValue(QJsonArray{file("1"), file("2"), file("3")})},
                                           {"m2", QVariant::fromValue(QJsonArray{zip, file("4")})}});
        QCOMPARE(m_manager->getTotalDownloadNum(), 5);
        // Reaching 5 shows that failed items are counted as finished, packages included.
        QVERIFY(waitFor([this] { return m_manager->getCurrentDownloadNum() == 5; }));
        m_manager->appendResourceDownloadedNum(3);
        // While downloads are counted the limit is the total: 5 + 3 would be 8 and is cut to 5.
        QCOMPARE(m_manager->getCurrentDownloadNum(), 5);
        // The package is requested once, not once for each of its sub files.
        QCOMPARE(requestsTo("/gone/p.zip"), 1);
    }
};

TVC_TEST_MAIN_APP(tvc::Application<QCoreApplication>, ManagerTest)
#include "tst_manager.moc"
