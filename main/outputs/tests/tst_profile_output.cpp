// The profile's output settings read through their one reader (profile-output.h): a basic.ini and
// a stream encoder file written the way the settings, the wizard and the resolution guide write
// them, read back from disk as the same bit rate and recording folder.
#include "OutputsTestStage.h"
#include "TestEnvironment.h"

#include "BasicOutputHandler.h"
#include "TVCApp.h"
#include "TVCBasic.h"
#include "global-config.h"
#include "log-setup.h"
#include "profile-output.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <obs.hpp>
#include <util/config-file.h>

#include <chrono>

class TVCAppTestAccess {
public:
    static void setMainWindow(TVCBasic *main) { App()->mainWindow = main; }
};

class tst_profile_output : public QObject {
    Q_OBJECT

    tvc::test::OutputsTestStage m_stage;
    TVCBasic *m_main = nullptr;
    QString m_profileFolder;

private slots:
    void initTestCase()
    {
        // A failure in initTestCase makes QtTest skip the test functions, so a missing display
        // gives this one message instead of a chain of later errors.
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "libobs needs an X display");
        tvc_log_setup("profile-session", "profile-sub", "talvocast-pc", "", std::chrono::steady_clock::now());
        const QString user = tvc::test::TestEnvironment::userFolder();
        for (const char *folder : {"kelto_shopping", "Cache", "plugin_config"})
            QVERIFY(QDir().mkpath(user + QLatin1Char('/') + QLatin1String(folder)));
        QVERIFY(App()->InitGlobalConfig());
        config_set_string(GetGlobalConfig(), "Basic", "ProfileDir", "reader");
        QVERIFY(m_stage.start());
        m_main = new TVCBasic(nullptr, TVCDpiHelper());
        TVCAppTestAccess::setMainWindow(m_main);
        char path[512];
        // The path buffer starts uninitialised, so it is read only after a positive result.
        QVERIFY(m_main->GetProfilePath(path, sizeof(path), "") > 0);
        m_profileFolder = QString::fromUtf8(path);
        QVERIFY(QDir().mkpath(m_profileFolder));
    }

    void cleanupTestCase()
    {
        // App() lets go of the window before it is deleted, so it is not left holding a dangling
        // pointer.
        TVCAppTestAccess::setMainWindow(nullptr);
        delete m_main;
        m_main = nullptr;
        // No event loop runs here, so objects handed to deleteLater() are destroyed by this call,
        // while libobs is still up.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_stage.stop();
    }

    void readsWhatTodaysCodeWrote_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("recType");
        QTest::addColumn<int>("expectedBitrate");
        QTest::addColumn<QString>("expectedFolder");
        // 4500 stands only in the ini and 3300 only in the encoder file, so a bit rate taken from
        // the wrong source fails the row.
        QTest::newRow("simple") << "Simple" << "Standard" << 4500 << "/rec/simple";
        // A null mode means that the key is not written at all; the profile must then read as
        // simple.
        QTest::newRow("no mode") << QString() << QString() << 4500 << "/rec/simple";
        QTest::newRow("advanced") << "Advanced" << "Standard" << 3300 << "/rec/advanced";
        QTest::newRow("advanced, any case") << "advanced" << "Standard" << 3300 << "/rec/advanced";
        // RecType moves only the folder; the bit rate still comes from the encoder file.
        QTest::newRow("advanced FFmpeg") << "Advanced" << "FFmpeg" << 3300 << "/rec/ffmpeg";
    }
    void readsWhatTodaysCodeWrote()
    {
        QFETCH(QString, mode);
        QFETCH(QString, recType);
        QFETCH(int, expectedBitrate);
        QFETCH(QString, expectedFolder);

        // Written with the sections and keys spelled out, as the stored files have them.
        const QString ini = m_profileFolder + QStringLiteral("/basic.ini");
        // CONFIG_OPEN_ALWAYS keeps an existing file's keys, so without this the "no mode" row
        // would still find the Mode written by the row before.
        QFile::remove(ini);
        config_t *written = nullptr;
        QCOMPARE(config_open(&written, ini.toUtf8().constData(), CONFIG_OPEN_ALWAYS), CONFIG_SUCCESS);
        if (!mode.isEmpty())
            config_set_string(written, "Output", "Mode", mode.toUtf8().constData());
        config_set_int(written, "SimpleOutput", "VBitrate", 4500);
        config_set_string(written, "SimpleOutput", "FilePath", "/rec/simple");
        if (!recType.isEmpty())
            config_set_string(written, "AdvOut", "RecType", recType.toUtf8().constData());
        config_set_string(written, "AdvOut", "RecFilePath", "/rec/advanced");
        config_set_string(written, "AdvOut", "FFFilePath", "/rec/ffmpeg");
        // The setters change only memory; this puts the values on disk, and closing alone would
        // lose them.
        QCOMPARE(config_save(written), CONFIG_SUCCESS);
        config_close(written);
        {
            OBSDataAutoRelease encoder = obs_data_create();
            obs_data_set_int(encoder, "bitrate", 3300);
            const QByteArray json = (m_profileFolder + QStringLiteral("/streamEncoder.json")).toUtf8();
            QVERIFY(obs_data_save_json(encoder, json.constData()));
        }

        // Read back from disk through the reader.
        config_t *profile = nullptr;
        // CONFIG_OPEN_EXISTING fails when there is no file, so this also proves that the save
        // happened.
        QCOMPARE(config_open(&profile, ini.toUtf8().constData(), CONFIG_OPEN_EXISTING), CONFIG_SUCCESS);
        QCOMPARE(ProfileOutput::IsAdvanced(profile), mode.compare(QLatin1String("Advanced"), Qt::CaseInsensitive) == 0);
        QCOMPARE(ProfileOutput::StreamVideoBitrate(profile), expectedBitrate);
        QCOMPARE(ProfileOutput::RecordingFolder(profile), expectedFolder);
        config_close(profile);
    }

    // The encoder file of the current profile; a missing or broken file reads as empty data, a
    // missing profile as no bit rate and no folder.
    void encoderFileAndMissingProfile()
    {
        const QString json = m_profileFolder + QStringLiteral("/streamEncoder.json");
        // The data rows above leave a file with 3300 behind, which would be read here instead of
        // the missing one.
        QFile::remove(json);
        {
            OBSDataAutoRelease settings = GetDataFromJsonFile(ProfileOutput::kStreamEncoderFile);
            QVERIFY(settings);
            QCOMPARE(obs_data_get_int(settings, "bitrate"), 0LL);
        }
        QFile broken(json);
        // Opening for writing creates the file again, and close() flushes the text before it is
        // read.
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("{ not json");
        broken.close();
        {
            OBSDataAutoRelease settings = GetDataFromJsonFile(ProfileOutput::kStreamEncoderFile);
            QVERIFY(settings);
            QCOMPARE(obs_data_get_int(settings, "bitrate"), 0LL);
        }
        QCOMPARE(ProfileOutput::StreamVideoBitrate(nullptr), 0);
        QVERIFY(ProfileOutput::RecordingFolder(nullptr).isEmpty());
        QVERIFY(!ProfileOutput::IsAdvanced(nullptr));
    }
};

TVC_TEST_MAIN_STUDIO(tst_profile_output)
#include "tst_profile_output.moc"
