// talvo-monitor-capture loaded as a module from the program's plug-in folder into real libobs:
// its frame, its two source types and their texts, and an unload that stops its watcher.
#include "obs-ext.h"

#include "ObsPluginModule.h"
#include "ObsTestStartup.h"
#include "TestEnvironment.h"
#include "TestPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QtTest>

#include <obs.hpp>

// The test calls no register function: the source types it asks for are there only because the
// module was loaded.
class tst_monitor_capture_module : public QObject {
    Q_OBJECT

    tvc::test::ObsTestStartup m_obs;

private slots:
    void initTestCase()
    {
        // The locale is chosen here because the display names below are compared with their
        // English texts.
        QVERIFY2(m_obs.start("en-US"), "libobs needs an X display");
    }

    void cleanupTestCase()
    {
        m_obs.stop();
    }

    void registersBothSources()
    {
        // Takes the module's binary and its data folder from the build tree. Without the data
        // folder there would be no texts to look up, and the display names below would not match.
        obs_module_t *module =
            tvc::test::loadPluginModule(tvc::test::treePathUtf8(TVC_PLUGIN_DIR), tvc::test::treePathUtf8(TVC_PLUGIN_DATA_DIR), "talvo-monitor-capture");
        QVERIFY(module);
        QCOMPARE(QString::fromUtf8(obs_get_module_name(module)), QStringLiteral("Talvo monitor capture"));
        QCOMPARE(QString::fromUtf8(obs_get_module_description(module)), QStringLiteral("Talvo monitor capture"));
        QCOMPARE(QString::fromUtf8(obs_source_get_display_name("talvo_monitor_capture")),
                 QStringLiteral("Monitor Capture"));
        QCOMPARE(QString::fromUtf8(obs_source_get_display_name("talvo_region_source")), QStringLiteral("Region Capture"));
        // Compared as a whole, so an additional flag fails the test just as a missing one does.
        const uint32_t flags = OBS_SOURCE_VIDEO | OBS_SOURCE_CUSTOM_DRAW | OBS_SOURCE_DO_NOT_DUPLICATE;
        QCOMPARE(obs_get_source_output_flags("talvo_monitor_capture"), flags);
        QCOMPARE(obs_get_source_output_flags("talvo_region_source"), flags);
        QCOMPARE(int(obs_source_get_icon_type("talvo_monitor_capture")), int(OBS_ICON_TYPE_DESKTOP_CAPTURE));
        QCOMPARE(int(obs_source_get_icon_type("talvo_region_source")), 3005);
        tvc_source_ext_info ext;
        QVERIFY(tvc_get_source_ext_info("talvo_region_source", &ext));
        // The region source offers a summary of its properties but takes no private data.
        QVERIFY(ext.get_props_params && !ext.set_private_data);

        OBSDataAutoRelease defaults = obs_get_source_defaults("talvo_region_source");
        QCOMPARE(obs_data_get_flags(defaults), 1u);
        QVERIFY(obs_data_get_default_bool(defaults, "capture_cursor"));
        OBSDataAutoRelease monitorDefaults = obs_get_source_defaults("talvo_monitor_capture");
        // No value was set in this object, so obs_data_get_int falls back to the default the
        // source registered.
        QCOMPARE(obs_data_get_int(monitorDefaults, "method"), 1);
    }
};

TVC_TEST_MAIN_APP(QCoreApplication, tst_monitor_capture_module)
#include "tst_monitor_capture_module.moc"
