// Which outside module registered a source type: a module copied into a folder of its own,
// loaded through the filtered load, names its file for its type; libobs's and unknown types name
// none.
#include "ObsTestVideo.h"
#include "obs-ext.h"

#include "TestEnvironment.h"
#include "TestPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <obs-nix-platform.h>
#include <obs.hpp>

#include <X11/Xlib.h>

class tst_obs_ext_modules : public QObject {
    Q_OBJECT

    Display *m_display = nullptr;

private slots:
    void initTestCase()
    {
        // libobs starts on Linux only with a platform display.
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "libobs needs an X display");
        m_display = XOpenDisplay(nullptr);
        QVERIFY(m_display);
        obs_set_nix_platform(OBS_NIX_PLATFORM_X11_EGL);
        obs_set_nix_platform_display(m_display);
        const QByteArray config = QDir(tvc::test::TestEnvironment::root()).filePath("obs-config").toUtf8();
        QVERIFY(obs_startup("en-US", config.constData(), nullptr));
    }

    void cleanupTestCase()
    {
        if (obs_initialized())
            tvc::test::shutdownObs();
        if (m_display)
            XCloseDisplay(m_display);
    }

    void outsideTypeNamesItsModule()
    {
        QTemporaryDir dir;
        QVERIFY(QFile::copy(tvc::test::treePath(TVC_OUTSIDE_TYPES_MODULE), dir.filePath(QStringLiteral("tvc-outside-types.so"))));
        const QByteArray bin = (dir.path() + QLatin1Char('/')).toUtf8();
        const QByteArray data = (dir.path() + QStringLiteral("/data/%module%")).toUtf8();
        obs_add_module_path(bin.constData(), data.constData());
        obs_load_all_modules(static_cast<obs_module_load_filter_t>(nullptr));
        QVERIFY(obs_get_module("tvc-outside-types"));

        QCOMPARE(QString::fromUtf8(obs_get_external_module_dll_name("tvc_outside_type")),
                 QStringLiteral("tvc-outside-types.so"));
        QCOMPARE(QString::fromUtf8(obs_get_external_module_dll_name("scene")), QString());
        QCOMPARE(QString::fromUtf8(obs_get_external_module_dll_name("no_such_type")), QString());
        QCOMPARE(QString::fromUtf8(obs_get_external_module_dll_name(nullptr)), QString());
    }
};

TVC_TEST_MAIN_APP(QCoreApplication, tst_obs_ext_modules)
#include "tst_obs_ext_modules.moc"
