#include "FileSizeLimit.h"
#include "TestEnvironment.h"

#include "program-entry.h"
#include "TVCModuleMonitor.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <dlfcn.h>

namespace {

const char kPlugin[] = "/usr/lib/x86_64-linux-gnu/obs-plugins/image-source.so";

QString crashDumpFolder()
{
    return tvc::test::TestEnvironment::userFolder() + "/crashDump";
}

qint64 number(const QJsonValue &value)
{
    return value.toVariant().toLongLong();
}

QJsonObject readList()
{
    QFile file(TVCModuleMonitor::ModuleListPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

QJsonObject moduleNamed(const QJsonObject &list, const QString &name)
{
    for (const QJsonValue &value : list.value("modules").toArray()) {
        if (value.toObject().value("ModuleName").toString() == name)
            return value.toObject();
    }
    return {};
}

} // namespace

class TestModuleMonitor : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { startupState().logSession = "session-42"; }
    void init() { QVERIFY(QDir().mkpath(crashDumpFolder())); }
    void cleanup() { QDir(crashDumpFolder()).removeRecursively(); }

    void internalRule_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("internal");
        QTest::newRow("libobs.dll") << "libobs.dll" << true;
        QTest::newRow("kernel32.dll") << "kernel32.dll" << false;
        QTest::newRow("letter case") << "LIBOBS.DLL" << false;
        QTest::newRow("versioned library") << "libobs.so.29" << true;
        QTest::newRow("plug-in") << "obs-x264.so" << true;
        QTest::newRow("program without suffix") << "TalvoCast" << true;
        QTest::newRow("program, other case") << "talvocast" << false;
        QTest::newRow("linker prefix") << "libtracelog.so" << true;
        QTest::newRow("system library") << "libc.so.6" << false;
        QTest::newRow("name inside a longer one") << "libobs-extra.so" << false;
        QTest::newRow("other extension") << "obs-x264.sox" << true;
        QTest::newRow("dot inside the name") << "obs.x264.so" << false;
    }
    void internalRule()
    {
        QFETCH(QString, name);
        QFETCH(bool, internal);
        QCOMPARE(TVCModuleMonitor::IsInternalModule(name), internal);
    }

    // The file holds every module with its range, the program first, and the session.
    void writesTheList()
    {
        TVCModuleMonitor::Instance()->updateModuleList();
        QCOMPARE(TVCModuleMonitor::ModuleListPath(), crashDumpFolder() + "/modules.json");
        const QJsonObject list = readList();
        QCOMPARE(list.value("talvoSession").toString(), QString("session-42"));
        const QJsonArray modules = list.value("modules").toArray();
        QVERIFY(modules.size() > 5);
        QCOMPARE(modules.at(0).toObject().value("ModuleName").toString(),
                 QFileInfo(QCoreApplication::applicationFilePath()).fileName());
        for (const QJsonValue &value : modules) {
            const QJsonObject module = value.toObject();
            QVERIFY(number(module.value("SizeOfImage")) > 0);
            QCOMPARE(number(module.value("modEndAddr")),
                     number(module.value("modBaseAddr")) + number(module.value("SizeOfImage")));
        }
        // This function lies inside the program's own range.
        const qint64 here = reinterpret_cast<qint64>(&readList);
        const QJsonObject self = modules.at(0).toObject();
        QVERIFY(number(self.value("modBaseAddr")) <= here && here < number(self.value("modEndAddr")));
        QCOMPARE(moduleNamed(list, "libtracelog.so").value("bInternal").toBool(), true);
        QCOMPARE(moduleNamed(list, "libc.so.6").value("bInternal").toBool(), false);
    }

    // An unchanged module set leaves the file alone; a loaded plug-in appears and goes again.
    void rewritesOnlyOnChange()
    {
        QVERIFY2(QFileInfo::exists(kPlugin), "the libobs plug-in modules are not installed");
        auto *monitor = TVCModuleMonitor::Instance();
        monitor->updateModuleList();
        const QDateTime old(QDate(2001, 1, 1), QTime(0, 0));
        {
            QFile file(TVCModuleMonitor::ModuleListPath());
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(old, QFileDevice::FileModificationTime));
        }
        monitor->updateModuleList();
        QCOMPARE(QFileInfo(TVCModuleMonitor::ModuleListPath()).lastModified(), old);

        void *plugin = dlopen(kPlugin, RTLD_NOW | RTLD_LOCAL);
        QVERIFY2(plugin, dlerror());
        monitor->updateModuleList();
        QVERIFY(QFileInfo(TVCModuleMonitor::ModuleListPath()).lastModified() != old);
        QCOMPARE(moduleNamed(readList(), "image-source.so").value("bInternal").toBool(), true);
        dlclose(plugin);
        monitor->updateModuleList();
        QVERIFY(moduleNamed(readList(), "image-source.so").isEmpty());
    }

    // A write that fails half-way (the disk full) leaves the last list whole, and no leftovers.
    void failedWriteKeepsTheOldList()
    {
        const QString path = TVCModuleMonitor::ModuleListPath();
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.write("{\"modules\": []}") > 0);
        }
        {
            tvc::test::FileSizeLimit limit(512);
            if (!limit.active())
                QFAIL("the file-size limit could not be lowered");
            TVCModuleMonitor::Instance()->updateModuleList();
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("{\"modules\": []}"));
        QCOMPARE(QDir(crashDumpFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{"modules.json"});

        TVCModuleMonitor::Instance()->updateModuleList();
        QVERIFY(readList().value("modules").toArray().size() > 5);
    }

    // Without the folder nothing is written and nothing is created.
    void missingFolder()
    {
        QVERIFY(QDir(crashDumpFolder()).removeRecursively());
        TVCModuleMonitor::Instance()->updateModuleList();
        QVERIFY(!QFileInfo::exists(crashDumpFolder()));
    }

    // The first refresh comes 5 s after Start, on the monitor's thread; Stop is safe twice.
    void startAndStop()
    {
        auto *monitor = TVCModuleMonitor::Instance();
        monitor->Stop();
        QElapsedTimer timer;
        timer.start();
        monitor->Start();
        monitor->Start();
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(TVCModuleMonitor::ModuleListPath()), 30000);
        QVERIFY2(timer.elapsed() >= 4500, qPrintable(QString::number(timer.elapsed())));
        monitor->Stop();
        QFile::remove(TVCModuleMonitor::ModuleListPath());
        QTest::qWait(5500);
        QVERIFY(!QFileInfo::exists(TVCModuleMonitor::ModuleListPath()));
        monitor->Stop();
    }
};

TVC_TEST_GUILESS_MAIN(TestModuleMonitor)
#include "tst_module_monitor.moc"
