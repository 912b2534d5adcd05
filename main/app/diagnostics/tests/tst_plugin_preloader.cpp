#include "TestEnvironment.h"

#include "LoadedModules.h"
#include "PluginPreloader.h"
#include "TestPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <obs.h>

#include <dlfcn.h>

#include <memory>
#include <set>

namespace {

// Which files of the folder the process has mapped now.
QStringList mappedFrom(const QString &folder)
{
    std::vector<tvc::platform::LoadedModule> modules;
    tvc::platform::listLoadedModules(&modules);
    QStringList names;
    const QString prefix = folder + '/';
    for (const auto &module : modules) {
        if (module.path.startsWith(prefix))
            names << module.path.mid(prefix.size());
    }
    names.sort();
    return names;
}

} // namespace

class TestPluginPreloader : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_folder;

    QString program() const { return m_folder->path(); }
    QString recordPath() const { return m_folder->filePath("record.txt"); }

    void addProbe(const QString &relativePath)
    {
        const QString target = m_folder->filePath(relativePath);
        QVERIFY(QDir().mkpath(QFileInfo(target).path()));
        QVERIFY(QFile::copy(tvc::test::treePathUtf8(TVC_LOADER_PROBE), target));
    }

    // The probe lines recorded so far ("load a.so", "unload a.so", ...).
    QStringList recorded() const
    {
        QFile file(recordPath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    int count(const QString &event) const { return recorded().filter(QRegularExpression('^' + event + ' ')).size(); }

private slots:
    void init()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        QVERIFY(m_folder->isValid());
        qputenv("TVC_LOAD_RECORD", recordPath().toUtf8());
        qunsetenv("TVC_LOAD_GATE");
    }
    void cleanup() { m_folder.reset(); }

    void stopWithoutPreloaderDoesNothing()
    {
        PluginPreloader::Stop();
        QVERIFY(PluginPreloader::IsStopped());
    }

    void stockFolderIsBesideTheLoadedLibobs()
    {
        Dl_info info {};
        QVERIFY(dladdr(reinterpret_cast<void *>(&obs_get_version), &info) && info.dli_fname);
        const QString expected = QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath() + "/obs-plugins";
        QVERIFY2(QFileInfo(expected).isDir(), qPrintable(expected));
        QCOMPARE(QString::fromStdString(PluginPreloader::StockModuleFolder()), expected);
    }

    void graphicsModuleFallsBackToTheLoaderSearch()
    {
        QCOMPARE(PluginPreloader::ListModules(program().toStdString() + '/'),
                 std::vector<std::string>{"libobs-opengl.so"});
        addProbe("libobs-opengl.so");
        const std::string beside = program().toStdString() + "/libobs-opengl.so";
        QCOMPARE(PluginPreloader::ListModules(program().toStdString() + '/'), std::vector<std::string>{beside});
    }

    // Only ".so" files directly in talvo-plugins, minus the laboratory ones, and the graphics
    // module are held until the stop, and let go at the stop.
    void loadsPluginsAndHoldsThemUntilStopped()
    {
        for (const char *name : {"talvo-plugins/a.so", "talvo-plugins/laboratory-x.so",
                                 "talvo-plugins/xlaboratory-.so", "talvo-plugins/UPPER.SO",
                                 "talvo-plugins/a.so.1", "talvo-plugins/sub/inner.so", "libobs-opengl.so"})
            addProbe(name);
        QVERIFY(QDir().mkpath(m_folder->filePath("talvo-plugins/folder.so")));

        const QStringList expected{"libobs-opengl.so", "talvo-plugins/a.so", "talvo-plugins/xlaboratory-.so"};
        auto preloader = std::make_unique<PluginPreloader>(program().toStdString());
        QTRY_COMPARE_WITH_TIMEOUT(count("load"), 3, 20000);
        QCOMPARE(mappedFrom(program()), expected);
        QVERIFY(!PluginPreloader::IsStopped());

        PluginPreloader::Stop();
        QVERIFY(PluginPreloader::IsStopped());
        QTRY_COMPARE_WITH_TIMEOUT(mappedFrom(program()), QStringList(), 20000);
        PluginPreloader::Stop();
        preloader.reset();
        QCOMPARE(count("load"), 3);
        QCOMPARE(count("unload"), 3);
    }

    // A stop during the first load: nothing more is loaded, the first one is let go.
    void earlyStopLoadsNothingMore()
    {
        for (const char *name : {"talvo-plugins/p1.so", "talvo-plugins/p2.so", "talvo-plugins/p3.so",
                                 "libobs-opengl.so"})
            addProbe(name);
        const QString gate = m_folder->filePath("gate");
        QFile gateFile(gate);
        QVERIFY(gateFile.open(QIODevice::WriteOnly));
        gateFile.close();
        qputenv("TVC_LOAD_GATE", gate.toUtf8());

        auto preloader = std::make_unique<PluginPreloader>(program().toStdString());
        QTRY_COMPARE_WITH_TIMEOUT(count("load"), 1, 20000);
        PluginPreloader::Stop();
        QVERIFY(QFile::remove(gate));
        preloader.reset();

        QCOMPARE(count("load"), 1);
        QCOMPARE(count("unload"), 1);
        QCOMPARE(mappedFrom(program()), QStringList());
    }

    // A module that links Qt is left to libobs, which loads it on the main thread.
    void leavesModulesThatLinkQt()
    {
        addProbe("talvo-plugins/plain.so");
        QVERIFY(QFile::copy(tvc::test::treePathUtf8(TVC_LOADER_PROBE_QT), m_folder->filePath("talvo-plugins/web.so")));
        addProbe("libobs-opengl.so");
        auto preloader = std::make_unique<PluginPreloader>(program().toStdString());
        // The graphics module comes last: once it is in, every plug-in has had its turn.
        QTRY_VERIFY_WITH_TIMEOUT(mappedFrom(program()).contains("libobs-opengl.so"), 20000);
        QCOMPARE(mappedFrom(program()), (QStringList{"libobs-opengl.so", "talvo-plugins/plain.so"}));
        preloader.reset();
        QCOMPARE(count("load"), 2);
    }

    // The stock modules (".so" files directly in their folder) load after the program's own and
    // are let go at the stop like the rest.
    void loadsStockModulesAfterItsOwn()
    {
        for (const char *name : {"talvo-plugins/p.so", "libobs-opengl.so", "stock/s1.so", "stock/s2.so",
                                 "stock/s3.so.1", "stock/sub/inner.so"})
            addProbe(name);
        const std::string stock = m_folder->filePath("stock").toStdString();
        const std::vector<std::string> listed = PluginPreloader::ListStockModules(stock);
        QCOMPARE(std::set<std::string>(listed.begin(), listed.end()),
                 (std::set<std::string>{stock + "/s1.so", stock + "/s2.so"}));

        auto preloader = std::make_unique<PluginPreloader>(program().toStdString(), stock);
        QTRY_COMPARE_WITH_TIMEOUT(count("load"), 4, 20000);
        QCOMPARE(mappedFrom(program()),
                 (QStringList{"libobs-opengl.so", "stock/s1.so", "stock/s2.so", "talvo-plugins/p.so"}));
        QCOMPARE(recorded().mid(0, 2), (QStringList{"load p.so", "load libobs-opengl.so"}));
        PluginPreloader::Stop();
        QTRY_COMPARE_WITH_TIMEOUT(mappedFrom(program()), QStringList(), 20000);
        preloader.reset();
        QCOMPARE(count("unload"), 4);
    }

    // The destructor alone ends the thread and lets everything go, whatever it had reached.
    void destructionJoinsWithoutStop()
    {
        for (const char *name : {"talvo-plugins/p1.so", "talvo-plugins/p2.so", "libobs-opengl.so"})
            addProbe(name);
        auto preloader = std::make_unique<PluginPreloader>(program().toStdString());
        preloader.reset();
        QVERIFY(PluginPreloader::IsStopped());
        QCOMPARE(count("unload"), count("load"));
        QCOMPARE(mappedFrom(program()), QStringList());
    }
};

TVC_TEST_GUILESS_MAIN(TestPluginPreloader)
#include "tst_plugin_preloader.moc"
