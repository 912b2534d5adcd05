// The plug-in as the mobile source meets it: loaded by name from a talvo-plugins folder, one
// controller per process, reached only through the interface, its callbacks on the thread that
// created it while a phone pairs over loopback.
#include "TestEnvironment.h"
#include "PhoneSimulator.h"
#include "TVCMobileSourceAPI.h"
#include "TestPaths.h"

#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibrary>
#include <QPluginLoader>
#include <QPointer>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

// Builds a private plug-in folder in a temporary directory, loads the library from it by bare name
// and drives the controller it returns through TVCMobileSourceAPI. initTestCase has to run first,
// since it copies the library and adds the folder to the paths that loadedByName searches. That
// one test is a single ordered sequence: check the metadata, register callbacks and a pairing
// asker, take a simulated phone from connection to disconnect, unregister, then delete the
// controller and ask for another.
class TestMobileApiPlugin : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir(m_dir.path()).mkpath("talvo-plugins"));
        // QFile::copy fails when the target exists, so the fresh temporary directory is what lets
        // this pass on each run.
        QVERIFY(QFile::copy(tvc::test::treePathUtf8(TVC_MOBILE_API_PLUGIN), m_dir.filePath("talvo-plugins/talvo-mobile-source-api.so")));
        QCoreApplication::addLibraryPath(m_dir.filePath("talvo-plugins"));
    }

    void loadedByName()
    {
        QPluginLoader loader("talvo-mobile-source-api");
        QVERIFY2(loader.load(), qPrintable(loader.errorString()));
        // Both sides are canonical, so a temporary directory reached through a symbolic link still
        // compares equal. The check shows that the copy was loaded and not another library of the
        // same name.
        QCOMPARE(QFileInfo(loader.fileName()).canonicalPath(), QFileInfo(m_dir.filePath("talvo-plugins")).canonicalFilePath());
        QCOMPARE(loader.metaData().value("IID").toString(), QString("SourceDataController.plugin"));
        QCOMPARE(loader.metaData().value("className").toString(), QString("SourceDataController"));
        QVERIFY(loader.metaData().value("MetaData").toObject().isEmpty());

        QObject *object = loader.instance();
        QVERIFY(object);
        auto *api = qobject_cast<TVCMobileSourceAPI *>(object);
        QVERIFY(api);
        QCOMPARE(static_cast<TVCMobileSourceAPI *>(object->qt_metacast("TVCMobileSourceAPI")), api);
        // One controller per process, whoever loads the plug-in.
        QPluginLoader second(m_dir.filePath("talvo-plugins/talvo-mobile-source-api.so"));
        QCOMPARE(second.instance(), object);

        using SetAddresses = void (*)(const char *);
        // The QLibrary is a temporary, but destroying it does not unload the library and loader
        // keeps it loaded, so the resolved pointer stays valid.
        const auto setAddresses = reinterpret_cast<SetAddresses>(QLibrary(loader.fileName()).resolve("talvo_mobile_api_set_addresses"));
        QVERIFY(setAddresses);
        setAddresses("192.168.1.20");

        QThread *const controllerThread = QThread::currentThread();
        int userTag = 0;
        QStringList seen;
        // A wrong thread or user pointer is recorded as a different string, so the list
        // comparisons further down fail on it.
        api->setDeviceInfoUpdatedCallback([&](void *user) {
            seen << (QThread::currentThread() == controllerThread && user == &userTag ? "info" : "info elsewhere");
        });
        api->setPhoneRemovedWithAddressCallback([&](void *user, QString address) {
            seen << (QThread::currentThread() == controllerThread && user == &userTag ? address : "elsewhere");
        });

        SourceUpdateObject source;
        source.key = "5101/live/plug";
        source.rtmpPort = 5101;
        source.userData = &userTag;
        SourceUpdatePtr record = api->createSourceData(source);
        QVERIFY(record);
        const quint16 port = quint16(
            QJsonDocument::fromJson(api->getQrData(source.key)).object()["endInfos"].toArray()[0].toObject()["port"].toInt());
        QVERIFY(port != 0);

        QStringList asked;
        api->setPairingAsker(
            [&](const MobilePairingQuestion &q) {
                // The answer is given from inside the asker, so answerPairing has to work while
                // the question is still being delivered.
                asked << (q.userData == &userTag ? q.deviceName : QStringLiteral("elsewhere"));
                api->answerPairing(q.id, true);
            },
            {});
        tvc::test::PhoneSimulator phone;
        QVERIFY(phone.connectTo("127.0.0.12", port));
        QVERIFY(phone.pair("Pixel"));
        QCOMPARE(asked, QStringList {"Pixel"});
        // The phone names itself twice: once before the user is asked, once in the dialogue.
        QTRY_COMPARE(seen, (QStringList {"info", "info"}));
        QTRY_VERIFY(api->mayPublish(source.key, "127.0.0.12"));
        QCOMPARE(phone.requestStream(), QString("rtmp://127.0.0.1:5101/live/plug"));
        phone.send("disconnect");
        QTRY_COMPARE(seen, (QStringList {"info", "info", "127.0.0.12"}));
        QVERIFY(!api->mayPublish(source.key, "127.0.0.12"));

        // These lambdas capture locals by reference, so they are unregistered before the locals go
        // out of scope.
        api->setDeviceInfoUpdatedCallback({});
        api->setPhoneRemovedWithAddressCallback({});
        api->setPairingAsker({}, {});
        // The test's own reference goes first, so that removing the key leaves no holder here.
        record.reset();
        api->removeSourceData(source.key);
        setAddresses(nullptr);

        // A destroyed controller is replaced by a new one on the next request.
        QPointer<QObject> old(object);
        delete object;
        QVERIFY(!old);
        QObject *fresh = second.instance();
        QVERIFY(fresh);
        QVERIFY(qobject_cast<TVCMobileSourceAPI *>(fresh));
        // The new controller starts without the old one's records, so the key is unknown to it.
        QVERIFY(!qobject_cast<TVCMobileSourceAPI *>(fresh)->getSourceData(source.key));
    }
};

TVC_TEST_MAIN_APP(QGuiApplication, TestMobileApiPlugin)
#include "tst_mobile_api_plugin.moc"
