#include "TestEnvironment.h"

#include "LogCapture.h"
#include "TVCVarnoData.h"
#include "load-library-hooks.h"
#include "TestPaths.h"
#include "TestSkip.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <dlfcn.h>

#include <memory>

namespace {

const char *kModule = "main/main-frame";

using ProbeDlopen = void *(*)(const char *, int);

// The libraries the tests request, all copies of the probe library.
const char *const kLibraries[] = {"inject64.so", "Inject64.so", "myhooks.so", "evil-dir/plain.so", "plain.so",
                                  "helper.so", "tvcinjector.so", "inner/neighbour.so"};

} // namespace

Q_DECLARE_METATYPE(std::vector<tvc::platform::LoadedModule>)
Q_DECLARE_METATYPE(std::vector<std::uintptr_t>)

class TestLoadLibraryHooks : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder;

    QByteArray path(const char *name) const { return m_folder.filePath(name).toUtf8(); }

    // Loads with the filter off, as a library loaded before the hooks or by the program itself.
    void *loadUnfiltered(const char *name)
    {
        tvc_uninstall_load_library_hooks();
        void *handle = dlopen(path(name).constData(), RTLD_NOW | RTLD_LOCAL);
        tvc_install_load_library_hooks();
        return handle;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        for (const char *name : kLibraries) {
            const QString target = m_folder.filePath(name);
            QVERIFY(QDir().mkpath(QFileInfo(target).path()));
            QVERIFY(QFile::copy(tvc::test::treePathUtf8(TVC_LOADER_PROBE), target));
        }
    }
    void init() { tvc_install_load_library_hooks(); }
    void cleanup() { tvc_uninstall_load_library_hooks(); }

    // Runs first, while nothing has been appended.
    void emptyBlacklistPassesEverything()
    {
        tvc::test::LogCapture log;
        void *handle = dlopen(path("inject64.so").constData(), RTLD_NOW);
        QVERIFY(handle);
        dlclose(handle);
        QVERIFY(!tvc::loadhooks::IsBlacklisted(QStringLiteral("/x/anything.so")));
        QVERIFY(log.messages(kModule).isEmpty());
    }

    void appendSkipsEmptyAndRepeatedNames()
    {
        tvc::test::LogCapture log;
        for (const char *name : {"", "inject64", "INJECT64", "myhook", "inject64", "evil-dir", "tvcinjector"})
            tvc_append_inject_blacklist(QString::fromUtf8(name));
        QCOMPARE(log.messages(kModule),
                 QStringList({"Append dll into blacklist : inject64", "Append dll into blacklist : myhook",
                              "Append dll into blacklist : evil-dir", "Append dll into blacklist : tvcinjector"}));
        QVERIFY(!tvc::loadhooks::IsBlacklisted(QStringLiteral("/usr/lib/libc.so.6")));
    }

    // Every read of the cached configuration hands its list over; what is known already stays single.
    void blacklistFromTheCachedConfiguration()
    {
        const QString cache = tvc::test::TestEnvironment::userFolder() + "/user/varno.json";
        QVERIFY(QDir().mkpath(QFileInfo(cache).path()));
        QFile file(cache);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(R"({"injectBlackList": ["cachedinject", "", "INJECT64"]})");
        file.close();

        tvc::test::LogCapture log;
        TVCVarnoData::instance()->getBlacklistInfo();
        TVCVarnoData::instance()->getBlacklistInfo();
        QCOMPARE(log.messages(kModule), QStringList{"Append dll into blacklist : cachedinject"});
        QVERIFY(tvc::loadhooks::IsBlacklisted(QStringLiteral("/opt/CachedInject.so")));
    }

    void requestsFromTheProgram_data()
    {
        QTest::addColumn<QString>("library");
        QTest::addColumn<bool>("refused");
        QTest::newRow("listed name") << "inject64.so" << true;
        QTest::newRow("letter case differs") << "Inject64.so" << true;
        QTest::newRow("part of the name") << "myhooks.so" << true;
        QTest::newRow("folder of the path") << "evil-dir/plain.so" << true;
        QTest::newRow("not listed") << "plain.so" << false;
    }
    void requestsFromTheProgram()
    {
        QFETCH(QString, library);
        QFETCH(bool, refused);
        tvc::test::LogCapture log;
        void *handle = dlopen(path(library.toUtf8().constData()).constData(), RTLD_NOW);
        const QString line = QStringLiteral("Prevent loading %1 in cb_dlopen").arg(QFileInfo(library).fileName());
        QCOMPARE(handle == nullptr, refused);
        QCOMPARE(log.contains(line, kModule), refused);
        if (handle)
            dlclose(handle);
    }

    void dlmopenIsFilteredToo()
    {
        tvc::test::LogCapture log;
        QVERIFY(!dlmopen(LM_ID_BASE, path("inject64.so").constData(), RTLD_NOW));
        QVERIFY(log.contains("Prevent loading inject64.so in cb_dlmopen", kModule));
    }

    // A plug-in's own requests reach the filter, and the loader still searches the plug-in's
    // own path for them.
    void requestsFromAPlugin()
    {
        void *plugin = dlopen(path("helper.so").constData(), RTLD_NOW | RTLD_LOCAL);
        QVERIFY(plugin);
        auto load = reinterpret_cast<ProbeDlopen>(dlsym(plugin, "tvc_probe_dlopen"));
        QVERIFY(load);

        tvc::test::LogCapture log;
        QVERIFY(!load(path("inject64.so").constData(), RTLD_NOW));
        QVERIFY(log.contains("Prevent loading inject64.so in cb_dlopen", kModule));

#if defined(__SANITIZE_ADDRESS__)
        dlclose(plugin);
        TVC_SKIP_UNDER_SANITIZER("AddressSanitizer's dlopen makes its runtime the caller: the loader searches its path, not the plug-in's");
#endif
        void *neighbour = load("neighbour.so", RTLD_NOW);
        QVERIFY2(neighbour, dlerror());
        dlclose(neighbour);
        dlclose(plugin);
    }

    void blacklistedLibraryGetsWhatItLoads()
    {
        void *injector = loadUnfiltered("tvcinjector.so");
        QVERIFY(injector);
        auto load = reinterpret_cast<ProbeDlopen>(dlsym(injector, "tvc_probe_dlopen"));
        QVERIFY(load);

        tvc::test::LogCapture log;
        void *handle = load(path("inject64.so").constData(), RTLD_NOW);
        QVERIFY(handle);
        QVERIFY(log.contains("Detect loading inject64.so in cb_dlopen, but we can't filter it", kModule));
        QVERIFY(!log.contains("Prevent loading", kModule));
        dlclose(handle);
        dlclose(injector);
    }

    void installAndUninstall()
    {
        tvc_install_load_library_hooks();
        QVERIFY(!dlopen(path("inject64.so").constData(), RTLD_NOW));

        tvc_uninstall_load_library_hooks();
        tvc::test::LogCapture log;
        void *handle = dlopen(path("inject64.so").constData(), RTLD_NOW);
        QVERIFY(handle);
        dlclose(handle);
        QVERIFY(log.messages(kModule).isEmpty());
        tvc_uninstall_load_library_hooks();
        QVERIFY((handle = dlopen(path("inject64.so").constData(), RTLD_NOW)));
        dlclose(handle);

        tvc_install_load_library_hooks();
        QVERIFY(!dlopen(path("inject64.so").constData(), RTLD_NOW));
    }

    void stackCheck_data()
    {
        using tvc::platform::LoadedModule;
        const LoadedModule program{0x1000, 0x1000, "/opt/talvo/tvcinjector"};
        const LoadedModule injector{0x10000, 0x1000, "/opt/x/tvcinjector.so"};
        const LoadedModule plain{0x20000, 0x1000, "/opt/evil-dir-not/plain.so"};
        using Modules = std::vector<LoadedModule>;
        using Addresses = std::vector<std::uintptr_t>;
        QTest::addColumn<bool>("listed");
        QTest::addColumn<Modules>("modules");
        QTest::addColumn<Addresses>("addresses");
        QTest::addColumn<bool>("fromBlacklisted");
        QTest::newRow("list not taken") << false << Modules{} << Addresses{0x10010} << false;
        QTest::newRow("only the program") << true << Modules{program} << Addresses{0x1010} << false;
        QTest::newRow("program is never a library") << true << Modules{program, plain} << Addresses{0x1010} << false;
        QTest::newRow("inside a listed library") << true << Modules{program, plain, injector}
                                                 << Addresses{0x1010, 0x20010, 0x10fff} << true;
        QTest::newRow("upper end included") << true << Modules{program, injector} << Addresses{0x11000} << true;
        QTest::newRow("beyond its range") << true << Modules{program, injector} << Addresses{0x11001} << false;
        QTest::newRow("only the file name counts") << true << Modules{program, plain} << Addresses{0x20010} << false;
    }
    void stackCheck()
    {
        QFETCH(bool, listed);
        QFETCH(std::vector<tvc::platform::LoadedModule>, modules);
        QFETCH(std::vector<std::uintptr_t>, addresses);
        QFETCH(bool, fromBlacklisted);
        QCOMPARE(tvc::loadhooks::CalledFromBlacklistedModule(listed ? &modules : nullptr, addresses), fromBlacklisted);
    }

    // Runs last: fills the list to its bound.
    void blacklistIsBounded()
    {
        tvc::test::LogCapture log;
        const int tries = tvc::loadhooks::kMaxInjectBlacklistEntries + 10;
        for (int i = 0; i < tries; ++i)
            tvc_append_inject_blacklist(QStringLiteral("bound-%1#").arg(i));
        const int appended = log.count("Append dll into blacklist : bound-", kModule);
        QVERIFY(appended > 0);
        QCOMPARE(log.count("Blacklist is full (1024 entries), dropping bound-", kModule), tries - appended);
        QVERIFY(tvc::loadhooks::IsBlacklisted(QStringLiteral("/x/bound-%1#.so").arg(appended - 1)));
        QVERIFY(!tvc::loadhooks::IsBlacklisted(QStringLiteral("/x/bound-%1#.so").arg(appended)));
        QVERIFY(!tvc::loadhooks::IsBlacklisted(QStringLiteral("/x/bound-%1#.so").arg(tries - 1)));
    }
};

TVC_TEST_GUILESS_MAIN(TestLoadLibraryHooks)
#include "tst_load_library_hooks.moc"
