// The settings dialog's output page against real libobs with its stock modules, the real
// libavformat lists and fake hardware encoder types: reading and writing the profile, the
// preset lists, the lossless question, the replay-buffer estimates, the encoder views and
// their files, the FFmpeg format and codec lists, the audio bit-rate caps, the immersive-audio
// layout, and a recording after Apply checked by ffprobe.
#include "MediaProbe.h"
#include "ModalAnswerer.h"
#include "ObsStockModule.h"
#include "OutputsTestStage.h"
#include "TestEnvironment.h"
#include "TestWait.h"

#include "BasicOutputHandler.h"
#include "TVCApp.h"
#include "TVCBasic.h"
#include "TVCBasicSettings.h"
#include "TVCBasicSettingsForm.h"
#include "TVCBasicSettings_OutputAudio.h"
#include "TVCBasicSettings_OutputFFmpeg.h"
#include "TVCCompleter.h"
#include "TVCPropertiesView.h"
#include "TVCStudioAPI.h"
#include "frontkit.h"
#include "log-setup.h"
#include "TestPaths.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QtTest>

#include <obs-module.h>
#include <obs.hpp>
#include <util/config-file.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include <chrono>
#include <functional>
#include <memory>

// The dialog reaches the main window through the application, as in the program.
class TVCAppTestAccess {
public:
    // The window is set once it is constructed and set back to null just before it is deleted, so
    // the application holds no pointer to a destroyed window while the rest of the teardown runs.
    static void setMainWindow(TVCBasic *main) { App()->mainWindow = main; }
};

namespace {

// Upper limit of one minute for each wait in recordingAfterApply: the start event, the first 30
// frames and the end of the recording.
constexpr int kPatienceMs = 60000;

// Hardware encoder types as their plug-ins register them; nothing of them ever encodes here.
struct FakeHardwareEncoder {
    // registerType stores the id string as the type data, so the display name of a fake type
    // equals its id and the cast back to a character pointer is valid.
    static const char *name(void *type) { return static_cast<const char *>(type); }
    // libobs takes a null result as a failed creation, so a dummy non-null value is returned. The
    // other callbacks ignore the pointer and must go on doing so, since it points at no real
    // object.
    static void *create(obs_data_t *, obs_encoder_t *) { return reinterpret_cast<void *>(1); }
    static void destroy(void *) {}
    // Returning true with received set to false means "no error, no packet yet", which is a valid
    // answer for an encoder that buffers frames.
    static bool encode(void *, encoder_frame *, encoder_packet *, bool *received)
    {
        *received = false;
        return true;
    }
    static bool encodeTexture(void *, uint32_t, int64_t, uint64_t, uint64_t *, encoder_packet *, bool *received)
    {
        *received = false;
        return true;
    }
    // The list mixes presets the dialog offers with ones it drops. Of these six values,
    // presetsPerFamily expects "default", "hq" and "ll" to remain, in this order.
    static obs_properties_t *nvencProperties(void *)
    {
        obs_properties_t *props = obs_properties_create();
        obs_property_t *list =
            obs_properties_add_list(props, "preset", "Preset", OBS_COMBO_TYPE_LIST, OBS_COMBO_FORMAT_STRING);
        // Name and value are the same string, so a test can compare the item texts of the dialog's
        // combo with the preset values directly.
        for (const char *value : {"default", "hq", "bd", "lossless", "losslesshp", "ll"})
            obs_property_list_add_string(list, value, value);
        return props;
    }
    // An unusual number on purpose of recognition: when encoderViewsAndTheirFiles reads 4321 from
    // a view, the settings came from these defaults and not from the stored file, which holds
    // 1234.
    static void defaults(obs_data_t *settings) { obs_data_set_default_int(settings, "bitrate", 4321); }
    // The id pointer is also kept as type data, so it must stay valid as long as the type is
    // registered; the callers pass string literals. A null properties callback gives a type
    // without properties.
    static void registerType(const char *id, bool texture, obs_properties_t *(*properties)(void *))
    {
        // libobs keeps a copy of the record.
        obs_encoder_info info = {};
        info.id = id;
        info.type = OBS_ENCODER_VIDEO;
        info.codec = "h264";
        // The const is cast away because the field is a plain void pointer; name() reads the
        // string and nothing here writes to it.
        info.type_data = const_cast<char *>(id);
        info.get_name = name;
        info.create = create;
        info.destroy = destroy;
        info.encode = encode;
        info.get_defaults = defaults;
        info.get_properties = properties;
        // The capability flag and the texture callback belong together: the flag tells libobs that
        // frames arrive as textures. The dialog's rescale controls are hidden for such a type,
        // which the amd_amf_h264 steps of encoderViewsAndTheirFiles check.
        if (texture) {
            info.caps = OBS_ENCODER_CAP_PASS_TEXTURE;
            info.encode_texture = encodeTexture;
        }
        obs_register_encoder(&info);
    }
};

} // namespace

// All test functions share one main window, one profile object and one running libobs, built in
// initTestCase. init() brings the profile back to a base state before each function and data row,
// so a test sets just the keys it needs and then opens a dialog, which reads the profile during
// construction.
class tst_settings_setout : public QObject {
    Q_OBJECT

    TVCBasic *m_main = nullptr;
    // Started before the encoder types are registered and the main window is built, and stopped
    // after the window is deleted, because both need a running libobs.
    tvc::test::OutputsTestStage m_stage;
    // The live profile that the main window and the dialogs work on. Tests write their starting
    // values here, while the results of a save are read through Written, which parses the file
    // again.
    config_t *m_profile = nullptr;
    QString m_profileFolder;
    QString m_recordFolder;
    // Event numbers in the order they were sent, filled by the callback from initTestCase.
    // recordingAfterApply clears the list before it starts recording, then waits for 5 after the
    // start and 7 after the stop.
    QList<int> m_events;

    // Asked from the main window on each call instead of being stored, so the tests use whichever
    // handler the window holds after ResetOutputs or a saved dialog.
    BasicOutputHandler *handler() const { return m_main->GetOutputHandler(); }

    // Usable once initTestCase has filled m_profileFolder. It serves the profile's basic.ini and
    // the two encoder files, streamEncoder.json and recordEncoder.json.
    QString profileFile(const char *name) const { return QDir(m_profileFolder).filePath(QString::fromLatin1(name)); }

    // The construction prepares the pages and reads them.
    std::unique_ptr<TVCBasicSettings> openDialog() { return std::make_unique<TVCBasicSettings>(nullptr); }

    // click() does nothing on a disabled button, so pressing Apply has an effect only after some
    // control was changed. This is why tests that expect no encoder file still edit an unrelated
    // field first.
    static void press(TVCBasicSettings *dialog, QDialogButtonBox::StandardButton which)
    {
        dialog->form()->buttonBox->button(which)->click();
    }

    // The profile as written to disk, opened afresh.
    struct Written {
        // Stays null when the file cannot be opened or parsed, and has() then answers false.
        config_t *config = nullptr;
        // CONFIG_OPEN_EXISTING does not create a missing file. The new object has no defaults set,
        // so a value read from it was really written to disk.
        explicit Written(const QString &path) { config_open(&config, path.toUtf8().constData(), CONFIG_OPEN_EXISTING); }
        ~Written() { config_close(config); }
        // Tells a stored key from an absent one, which text() and number() cannot do: they give an
        // empty string and 0 for a missing key.
        bool has(const char *section, const char *key) const { return config && config_has_user_value(config, section, key); }
        QString text(const char *section, const char *key) const
        {
            return QString::fromUtf8(config_get_string(config, section, key));
        }
        // A missing key reads as 0 here, so comparisons with non-zero numbers also prove that the
        // key was written.
        int64_t number(const char *section, const char *key) const { return config_get_int(config, section, key); }
    };

    // Restores the profile to the test's base state and writes it to disk.
    void resetProfile()
    {
        // Values are removed rather than overwritten. The profile's defaults apply again, and a
        // later has() on the file is true only if the dialog wrote the key during the test.
        config_remove_value(m_profile, "Output", "Mode");
        for (const char *key : {"VBitrate", "StreamEncoder", "ABitrate", "UseAdvanced", "EnforceBitrate", "Preset",
                                "QSVPreset", "NVENCPreset", "AMDPreset", "x264Settings", "FilePath",
                                "FileNameWithoutSpace", "RecQuality", "RecFormat", "RecEncoder", "MuxerCustom", "RecRB",
                                "RecRBTime", "RecRBSize", "TrackIndex"})
            config_remove_value(m_profile, "SimpleOutput", key);
        // Any further AdvOut key that a test sets, or that a dialog writes, belongs in this list;
        // otherwise its value would reach the following tests.
        for (const char *key :
             {"Encoder", "ApplyServiceSettings", "Rescale", "RescaleRes", "TrackIndex", "ImmersiveTrackIndex", "RecType",
              "RecFilePath", "RecFileNameWithoutSpace", "RecFormat", "RecEncoder", "RecRescale", "RecRescaleRes",
              "RecMuxerCustom", "RecTracks", "ImmersiveRecTracks", "FLVTrack", "FFOutputToFile", "FFFilePath",
              "FFFileNameWithoutSpace", "FFURL", "FFFormat", "FFFormatMimeType", "FFExtension", "FFMCustom",
              "FFVBitrate", "FFVGOPSize", "FFRescale", "FFRescaleRes", "FFIgnoreCompat", "FFVEncoder", "FFVEncoderId",
              "FFVCustom", "FFABitrate", "FFAEncoder", "FFAEncoderId", "FFACustom", "FFAudioMixes", "Track1Bitrate",
              "Track2Bitrate", "Track3Bitrate", "Track4Bitrate", "Track5Bitrate", "Track6Bitrate", "TrackStereoBitrate",
              "TrackImmersiveBitrate", "Track1Name", "Track2Name", "Track3Name", "Track4Name", "Track5Name", "Track6Name",
              "TrackStereoName", "TrackImmersiveName", "RecRB", "RecRBTime", "RecRBSize"})
            config_remove_value(m_profile, "AdvOut", key);
        // Set explicitly because audioBitrateCaps switches the layout to 5.1. The stereo layout is
        // what limits the bit-rate lists to 320 in the other tests.
        config_set_string(m_profile, "Audio", "ChannelSetup", "Stereo");
        config_set_bool(m_profile, "Output", "Reconnect", false);
        // Must follow the loops above, which remove both path keys. Each mode has its own key, so
        // both are pointed at the test's recordings folder.
        config_set_string(m_profile, "SimpleOutput", "FilePath", m_recordFolder.toUtf8().constData());
        config_set_string(m_profile, "AdvOut", "RecFilePath", m_recordFolder.toUtf8().constData());
        // Memory and disk agree from here on, so a difference found later in the file comes from
        // the test itself.
        config_save(m_profile);
        // Without these files a dialog starts from the encoder defaults, and a test can take the
        // existence of a file as proof of a write. Removing a file that does not exist just
        // returns false.
        QFile::remove(profileFile("streamEncoder.json"));
        QFile::remove(profileFile("recordEncoder.json"));
    }

    // Replaces the whole file and closes it when the QFile goes out of scope, so the content is
    // complete before a dialog reads it. A failed QVERIFY returns from this helper only: the test
    // is marked failed, but the caller runs on.
    static void writeJson(const QString &path, const QByteArray &json)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(json);
    }

private slots:
    // The order matters: folders and global configuration first, then the locale, then libobs and
    // the fake encoder types, and the main window and profile last. A QVERIFY that fails here ends
    // the setup, and Qt Test then runs none of the test functions.
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "libobs needs an X display");
        tvc_log_setup("setout-session", "setout-sub", "talvocast-pc", "", std::chrono::steady_clock::now());
        const QString user = tvc::test::TestEnvironment::userFolder();
        for (const char *folder : {"kelto_shopping", "Cache", "plugin_config"})
            QVERIFY(QDir().mkpath(user + QLatin1Char('/') + QLatin1String(folder)));
        QVERIFY(App()->InitGlobalConfig());
        config_set_string(GetGlobalConfig(), "Basic", "ProfileDir", "setout");
        const QString data = tvc::test::TestEnvironment::root() + QStringLiteral("/program/data/talvo-studio/");
        QVERIFY(QDir().mkpath(data + QStringLiteral("locale")));
        // The real English texts are used, so the tests compare against LocaleText instead of
        // fixed strings. QFile::copy refuses to overwrite, so the test root must not hold this
        // file yet.
        QVERIFY(QFile::copy(tvc::test::treePath(TVC_LOCALE_DIR "/en-US.ini"), data + QStringLiteral("locale/en-US.ini")));
        QFile locales(data + QStringLiteral("locale.ini"));
        QVERIFY(locales.open(QIODevice::WriteOnly));
        locales.write("[en-US]\nName=English\nLID=1033\n");
        // Closing writes the buffered text out, so InitLocale finds a complete file.
        locales.close();
        const QString previous = QDir::currentPath();
        // InitLocale runs with the program folder as the current directory, where the
        // data/talvo-studio tree was just laid out. The previous directory is restored right
        // afterwards so that later relative paths keep their meaning.
        QVERIFY(QDir::setCurrent(tvc::test::TestEnvironment::root() + QStringLiteral("/program")));
        QVERIFY(App()->InitLocale());
        QVERIFY(QDir::setCurrent(previous));
        QVERIFY(m_stage.start());
        // An id without a registered type gives null here. With a real NVENC type present, its
        // presets and defaults would replace the fake ones that presetsPerFamily and
        // encoderViewsAndTheirFiles count on.
        QVERIFY2(!obs_get_encoder_properties("ffmpeg_nvenc"), "a real NVENC type is registered");
        FakeHardwareEncoder::registerType("ffmpeg_nvenc", false, FakeHardwareEncoder::nvencProperties);
        // No properties are needed for this type and the next, because the dialog's QSV and AMD
        // preset lists do not come from the encoder type as NVENC's does.
        FakeHardwareEncoder::registerType("obs_qsv11", false, nullptr);
        // The one texture type among the fakes; the tests use it to check that rescaling is hidden
        // and cleared.
        FakeHardwareEncoder::registerType("amd_amf_h264", true, nullptr);

        m_main = new TVCBasic(nullptr, TVCDpiHelper());
        TVCAppTestAccess::setMainWindow(m_main);
        TVCOutputsTestAccess::collectionLoaded(m_main);
        // Appends the event number and drops the arguments. The lambda captures this object, which
        // outlives the main window because cleanupTestCase deletes the window.
        m_main->api()->addEventCallback([this](int event, const QVariantList &, void *) { m_events << event; }, this, {});
        char path[512];
        QVERIFY(m_main->GetProfilePath(path, sizeof(path), "") > 0);
        m_profileFolder = QString::fromUtf8(path);
        QVERIFY(QDir().mkpath(m_profileFolder));
        m_recordFolder = tvc::test::TestEnvironment::root() + QStringLiteral("/recordings");
        QVERIFY(QDir().mkpath(m_recordFolder));
        // Opened after the folder exists and before the defaults and resetProfile(), which both
        // need a profile to work on.
        m_profile = TVCOutputsTestAccess::openProfile(m_main, profileFile("basic.ini"));
        QVERIFY(m_profile);
        // resetProfile() removes stored values but not defaults, so what a dialog shows for an
        // absent key rests on this call.
        QVERIFY(m_main->InitBasicConfigDefaults());
        resetProfile();
        // Creates the output handler that the next check, and later the recording test, rely on.
        m_main->ResetOutputs();
        QVERIFY(handler());
    }

    // Also runs after a failed setup, which is why m_main is checked before use. The recording
    // ends first, then the window goes, and libobs stops last.
    void cleanupTestCase()
    {
        // A test that failed in the middle of a recording leaves it running; true forces the stop
        // instead of letting the recording finish normally.
        if (m_main && handler() && handler()->RecordingActive())
            handler()->StopRecording(true);
        TVCAppTestAccess::setMainWindow(nullptr);
        delete m_main;
        m_main = nullptr;
        // Objects passed to deleteLater() wait for an event loop that no longer runs here. Sending
        // the deferred deletions by hand destroys them while libobs is still up, so any libobs
        // references they hold are released in time.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_stage.stop();
    }

    // Qt Test calls this before each test function and again before each data row, so rows do not
    // see each other's profile values.
    void init()
    {
        // immersiveLayout may have left the flag on, and a dialog takes its track layout from the
        // flag when it is constructed.
        tvc_set_immersive_audio(false);
        resetProfile();
        m_events.clear();
    }

    // Reading marks nothing; a changed control is written with its key and type, unchanged ones
    // are not, and a new dialog shows what was written.
    void roundTripWritesOnlyChangedControls()
    {
        // Nothing is stored at this point, so the dialog shows defaults. Those must not count as
        // changes, or an Apply would write every control of the page.
        auto dialog = openDialog();
        Ui_TVCBasicSettings *ui = dialog->form();
        // The search goes through all levels below the page's content widget. A widget without the
        // property gives an invalid variant, which reads as false.
        for (QWidget *widget : ui->scrollAreaWidgetContents_3->findChildren<QWidget *>())
            QVERIFY2(!widget->property("changed").toBool(), qPrintable(widget->objectName()));
        QVERIFY(!ui->buttonBox->button(QDialogButtonBox::Apply)->isEnabled());

        ui->simpleOutputVBitrate->setValue(3210);
        ui->simpleOutRecFormat->setCurrentText(QStringLiteral("mp4"));
        // The encoder is chosen before the preset because the choice refills the preset list; "ll"
        // exists in the NVENC list but not in the x264 one.
        ui->simpleOutStrEncoder->setCurrentIndex(ui->simpleOutStrEncoder->findData(QStringLiteral("nvenc")));
        ui->simpleOutPreset->setCurrentIndex(ui->simpleOutPreset->findData(QStringLiteral("ll")));
        ui->simpleReplayBuf->click();
        ui->simpleOutputABitrate->setCurrentText(QStringLiteral("128"));
        // Index 1 is the second track. Track 1 is already on by default, so the mask becomes 1 + 2
        // = 3, the value checked below.
        ui->advOutRecTrack[1]->click();
        // The array counts from 0 and the profile keys from 1, so index 2 is written as
        // Track3Name.
        ui->advOutTrackName[2]->setText(QStringLiteral("Commentary"));
        QVERIFY(ui->buttonBox->button(QDialogButtonBox::Apply)->isEnabled());
        press(dialog.get(), QDialogButtonBox::Apply);

        {
            // Opened in its own scope, so the file is closed again before the dialog goes on.
            const Written disk(profileFile("basic.ini"));
            QVERIFY(disk.config);
            QCOMPARE(disk.number("SimpleOutput", "VBitrate"), int64_t(3210));
            QCOMPARE(disk.text("SimpleOutput", "RecFormat"), QStringLiteral("mp4"));
            QCOMPARE(disk.text("SimpleOutput", "StreamEncoder"), QStringLiteral("nvenc"));
            QCOMPARE(disk.text("SimpleOutput", "NVENCPreset"), QStringLiteral("ll"));
            // The preset goes to the key of the selected family. A value under the x264 key would
            // mean that choosing NVENC overwrites the preset remembered for x264.
            QVERIFY(!disk.has("SimpleOutput", "Preset"));
            QCOMPARE(config_get_bool(disk.config, "SimpleOutput", "RecRB"), true);
            QCOMPARE(disk.text("SimpleOutput", "ABitrate"), QStringLiteral("128"));
            QCOMPARE(disk.number("AdvOut", "RecTracks"), int64_t(3));
            QCOMPARE(disk.text("AdvOut", "Track3Name"), QStringLiteral("Commentary"));
            // Written has no defaults, so this shows that the mode is stored by a save even though
            // its combo was not touched.
            QCOMPARE(disk.text("Output", "Mode"), QStringLiteral("Simple"));
            // A sample of controls from both modes that were left alone. Their keys stay absent,
            // so they go on following the profile's defaults.
            for (const char *key : {"x264Settings", "RecQuality", "UseAdvanced", "RecRBTime", "MuxerCustom"})
                QVERIFY2(!disk.has("SimpleOutput", key), key);
            for (const char *key : {"Encoder", "RecFormat", "Track1Bitrate", "FFVBitrate", "RecRB"})
                QVERIFY2(!disk.has("AdvOut", key), key);
        }
        // A save clears the marks, so there is nothing left to apply.
        QVERIFY(!ui->buttonBox->button(QDialogButtonBox::Apply)->isEnabled());
        // The first dialog is destroyed before the second opens, so the values checked next can
        // come only from the profile and not from controls still alive.
        dialog.reset();

        auto again = openDialog();
        ui = again->form();
        QCOMPARE(ui->simpleOutputVBitrate->value(), 3210);
        QCOMPARE(ui->simpleOutRecFormat->currentText(), QStringLiteral("mp4"));
        QCOMPARE(ui->simpleOutStrEncoder->currentData().toString(), QStringLiteral("nvenc"));
        QCOMPARE(ui->simpleOutPreset->currentData().toString(), QStringLiteral("ll"));
        QVERIFY(ui->simpleReplayBuf->isChecked());
        QCOMPARE(ui->simpleOutputABitrate->currentText(), QStringLiteral("128"));
        QVERIFY(ui->advOutRecTrack[0]->isChecked() && ui->advOutRecTrack[1]->isChecked());
        QCOMPARE(ui->advOutTrackName[2]->text(), QStringLiteral("Commentary"));
    }

    // Each family lists its presets and selects the remembered one, else its fallback; NVENC's
    // list comes from the encoder type, without "bd" and the lossless presets.
    void presetsPerFamily_data()
    {
        // The "items" column holds the texts shown in the combo, while "selected" holds the data
        // of the current item. The two differ for AMD, where the text is "Balanced" and the data
        // "balanced".
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("selected");
        const QStringList x264 = {"ultrafast", "superfast", "veryfast", "faster", "fast", "medium", "slow", "slower"};
        QTest::newRow("x264 fallback") << "x264" << "Preset" << "" << x264 << "veryfast";
        QTest::newRow("x264 remembered") << "x264" << "Preset" << "slow" << x264 << "slow";
        // A stored preset missing from the list, here "placebo", is treated like no preset and
        // falls back to "veryfast".
        QTest::newRow("x264 unknown") << "x264" << "Preset" << "placebo" << x264 << "veryfast";
        // With nothing stored the profile's own default, "hq", is selected. The list's fallback is
        // a different one, "default", as the next row shows.
        QTest::newRow("nvenc profile default") << "nvenc" << "NVENCPreset" << "" << QStringList{"default", "hq", "ll"}
                                               << "hq";
        // "lossless" is a preset of the fake type, but the dialog leaves it out, so the stored
        // value matches no item and "default" is selected.
        QTest::newRow("nvenc lossless is not offered")
            << "nvenc" << "NVENCPreset" << "lossless" << QStringList{"default", "hq", "ll"} << "default";
        QTest::newRow("qsv") << "qsv" << "QSVPreset" << "quality" << QStringList{"speed", "balanced", "quality"}
                             << "quality";
        QTest::newRow("amd fallback") << "amd" << "AMDPreset" << "" << QStringList{"Speed", "Balanced", "Quality"}
                                      << "balanced";
    }
    void presetsPerFamily()
    {
        QFETCH(QString, family);
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(QStringList, items);
        QFETCH(QString, selected);
        config_set_string(m_profile, "SimpleOutput", "StreamEncoder", family.toUtf8().constData());
        // An empty column leaves the key absent; storing an empty string instead would hide the
        // profile's default.
        if (!stored.isEmpty())
            config_set_string(m_profile, "SimpleOutput", key.toUtf8().constData(), stored.toUtf8().constData());
        auto dialog = openDialog();
        QComboBox *preset = dialog->form()->simpleOutPreset;
        QStringList shown;
        for (int i = 0; i < preset->count(); ++i)
            shown << preset->itemText(i);
        QCOMPARE(shown, items);
        QCOMPARE(preset->currentData().toString(), selected);
        config_remove_value(m_profile, "SimpleOutput", key.toUtf8().constData());
    }

    // Choosing Lossless asks; No goes back to the previous quality once the change finished,
    // Yes keeps it and shows what lossless hides; a profile with Lossless asks nothing.
    void losslessQuestionAndRevert()
    {
        // Small is stored first so that the answer No has a known quality to return to.
        config_set_string(m_profile, "SimpleOutput", "RecQuality", "Small");
        auto dialog = openDialog();
        Ui_TVCBasicSettings *ui = dialog->form();
        const int small = ui->simpleOutRecQuality->currentIndex();
        const int lossless = ui->simpleOutRecQuality->findData(QStringLiteral("Lossless"));
        {
            // The question is asked inside setCurrentIndex, which does not return until it is
            // answered. The answerer must therefore exist before the index changes, or the test
            // would hang.
            tvc::test::ModalAnswerer answerer;
            answerer.answer = QDialogButtonBox::No;
            ui->simpleOutRecQuality->setCurrentIndex(lossless);
            QVERIFY(answerer.said(TVCApp::LocaleText("Basic.Settings.Output.Simple.Warn.Lossless.Msg")));
        }
        // The old index is not restored inside the change itself but later through the event loop,
        // so the test has to keep handling events until it appears.
        QVERIFY(tvc::test::waitFor([&]() { return ui->simpleOutRecQuality->currentIndex() == small; }));
        {
            tvc::test::ModalAnswerer answerer;
            answerer.answer = QDialogButtonBox::Yes;
            ui->simpleOutRecQuality->setCurrentIndex(lossless);
            // The question comes a second time: answering No once does not silence it.
            QVERIFY(!answerer.texts.isEmpty());
        }
        // Gives a delayed return to the old quality, as after No, the chance to happen, so that
        // the next comparison really shows that Yes lasts.
        QCoreApplication::processEvents();
        QCOMPARE(ui->simpleOutRecQuality->currentIndex(), lossless);
        // isHidden() is used because this dialog is never shown. isVisible() would be false for
        // every control, whereas isHidden() reflects whether the control itself was hidden.
        QVERIFY(ui->simpleOutRecEncoder->isHidden() && ui->simpleOutRecFormat->isHidden());
        QVERIFY(ui->simpleReplayBuf->isHidden());
        QCOMPARE(ui->simpleRBEstimate->text(), TVCApp::LocaleText("Basic.Settings.Output.ReplayBuffer.EstimateUnknown"));
        dialog.reset();

        config_set_string(m_profile, "SimpleOutput", "RecQuality", "Lossless");
        // Created before the dialog so that a question asked while loading would be recorded and
        // answered rather than block the test.
        tvc::test::ModalAnswerer answerer;
        auto loaded = openDialog();
        QCoreApplication::processEvents();
        QVERIFY(answerer.texts.isEmpty());
        QCOMPARE(loaded->form()->simpleOutRecQuality->currentData().toString(), QStringLiteral("Lossless"));
    }

    // The simple mode's estimate: (V + A) x S x 125 / 2^20 MB, at least 1.
    void simpleReplayEstimate_data()
    {
        // Checks the rounding down, the lower bound and a large product.
        QTest::addColumn<int>("video");
        QTest::addColumn<QString>("audio");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<int>("megabytes");
        // (6000 + 160) x 20 x 125 = 15,400,000 bytes, which is 14.69 MB and is cut to 14.
        QTest::newRow("6000+160 for 20 s") << 6000 << "160" << 20 << 14;
        // (50 + 64) x 5 x 125 = 71,250 bytes would give 0 after the division, so the minimum of 1
        // is shown.
        QTest::newRow("minimum") << 50 << "64" << 5 << 1;
        // (60000 + 320) x 21600 x 125 is about 163 billion bytes, far beyond 32 bits, so the
        // calculation has to be done in 64 bits to reach 155319.
        QTest::newRow("long") << 60000 << "320" << 21600 << 155319;
    }
    void simpleReplayEstimate()
    {
        QFETCH(int, video);
        QFETCH(QString, audio);
        QFETCH(int, seconds);
        QFETCH(int, megabytes);
        // With this quality the recording shares the stream's encoder, so its size follows from
        // the two bit rates set below.
        config_set_string(m_profile, "SimpleOutput", "RecQuality", "Stream");
        auto dialog = openDialog();
        Ui_TVCBasicSettings *ui = dialog->form();
        ui->simpleOutputVBitrate->setValue(video);
        ui->simpleOutputABitrate->setCurrentText(audio);
        ui->simpleRBSecMax->setValue(seconds);
        QCOMPARE(ui->simpleRBEstimate->text(),
                 TVCApp::LocaleText("Basic.Settings.Output.ReplayBuffer.Estimate").arg(megabytes));
        // The size limit is needed only where the size cannot be worked out from the bit rates.
        QVERIFY(ui->simpleRBMegsMax->isHidden());
    }

    // The advanced estimate follows the recording encoder's settings: a known rate control
    // gives a figure, any other hides it behind the size limit.
    void advancedReplayEstimate_data()
    {
        // A figure of -1 stands for "no estimate"; the test then expects the unknown text and a
        // visible size limit.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("megabytes");
        // (2500 + 160) x 20 x 125 = 6,650,000 bytes, which is 6.34 MB and is cut to 6.
        QTest::newRow("CBR 2500 + 160 for 20 s") << QByteArray(R"({"rate_control":"CBR","bitrate":2500})") << 6;
        // The rate control's name is compared without regard to case, so the lower-case form gives
        // the same figure as CBR.
        QTest::newRow("vbr any case") << QByteArray(R"({"rate_control":"vbr","bitrate":2500})") << 6;
        QTest::newRow("CRF") << QByteArray(R"({"rate_control":"CRF","bitrate":2500})") << -1;
        // A constant rate control is not enough: a bit rate of 0 gives nothing to calculate with,
        // so the estimate is unknown.
        QTest::newRow("no bit rate") << QByteArray(R"({"rate_control":"CBR","bitrate":0})") << -1;
    }
    void advancedReplayEstimate()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, megabytes);
        config_set_string(m_profile, "Output", "Mode", "Advanced");
        // "none" means that the recording uses the stream encoder. The estimate therefore reads
        // streamEncoder.json, and no recording view is built.
        config_set_string(m_profile, "AdvOut", "RecEncoder", "none");
        config_set_bool(m_profile, "AdvOut", "RecRB", true);
        config_set_int(m_profile, "AdvOut", "RecRBTime", 20);
        // The mask 1 selects track 1 alone, so the audio share is exactly the 160 set for
        // Track1Bitrate.
        config_set_int(m_profile, "AdvOut", "RecTracks", 1);
        config_set_int(m_profile, "AdvOut", "Track1Bitrate", 160);
        writeJson(profileFile("streamEncoder.json"), json);
        auto dialog = openDialog();
        Ui_TVCBasicSettings *ui = dialog->form();
        QVERIFY(!dialog->RecordEncoderView());
        ui->outputSettingsAdvReplayBufTabBtn->click();
        // The tab buttons carry their state in a "selected" property, so switching must set it on
        // the new button and clear it on the stream button, whose tab is open at the start.
        QVERIFY(ui->outputSettingsAdvReplayBufTabBtn->property("selected").toBool());
        QVERIFY(!ui->outputSettingsAdvStreamTabBtn->property("selected").toBool());
        QCOMPARE(dialog->CurrentAdvOutputTab(), ui->outputSettingsAdvReplayBufTab);
        if (megabytes > 0) {
            QCOMPARE(ui->advRBEstimate->text(),
                     TVCApp::LocaleText("Basic.Settings.Output.ReplayBuffer.Estimate").arg(megabytes));
            QVERIFY(ui->advRBMegsMax->isHidden());
        } else {
            QCOMPARE(ui->advRBEstimate->text(),
                     TVCApp::LocaleText("Basic.Settings.Output.ReplayBuffer.EstimateUnknown"));
            QVERIFY(!ui->advRBMegsMax->isHidden());
        }
        QVERIFY(!ui->advReplayBufferGroupBox->isHidden());
    }

    // A new stream encoder view keeps the stored settings only for the stored id; the files are
    // written only for a view that changed, and "none" builds no recording view nor file.
    void encoderViewsAndTheirFiles()
    {
        config_set_string(m_profile, "Output", "Mode", "Advanced");
        config_set_string(m_profile, "AdvOut", "Encoder", "obs_x264");
        config_set_string(m_profile, "AdvOut", "RecEncoder", "none");
        // The text is compact and has a fixed key order, so the byte comparison further down
        // notices a rewrite of the file even if the values stayed the same.
        writeJson(profileFile("streamEncoder.json"), R"({"rate_control":"CBR","bitrate":1234})");
        auto dialog = openDialog();
        Ui_TVCBasicSettings *ui = dialog->form();
        QVERIFY(dialog->StreamEncoderView());
        // The value comes from the file, since it is neither the fake type's default nor a usual
        // one. Loading it must not mark the view, or each save would rewrite the file.
        QCOMPARE(obs_data_get_int(dialog->StreamEncoderView()->GetSettings(), "bitrate"), 1234);
        QVERIFY(!dialog->StreamEncoderView()->property("changed").toBool());
        QVERIFY(!dialog->RecordEncoderView());
        // The first entry of the recording encoder list is the "none" choice, which uses the
        // stream encoder.
        QCOMPARE(ui->advOutRecEncoder->currentIndex(), 0);
        QVERIFY(ui->advOutRecUseRescaleContainer->isHidden());

        // Nothing of the views changed: an unrelated edit writes neither file.
        ui->advOutMuxCustom->setText(QStringLiteral("movflags=faststart"));
        press(dialog.get(), QDialogButtonBox::Apply);
        QFile stored(profileFile("streamEncoder.json"));
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QCOMPARE(stored.readAll(), QByteArray(R"({"rate_control":"CBR","bitrate":1234})"));
        stored.close();
        QVERIFY(!QFile::exists(profileFile("recordEncoder.json")));

        ui->advOutEncoder->setCurrentIndex(ui->advOutEncoder->findData(QStringLiteral("ffmpeg_nvenc")));
        QVERIFY(dialog->StreamEncoderView());
        // The stored settings belong to obs_x264. Under another id the view starts from that
        // type's defaults, here 4321, so one encoder's values do not leak into another.
        QCOMPARE(obs_data_get_int(dialog->StreamEncoderView()->GetSettings(), "bitrate"), 4321);
        QVERIFY(dialog->StreamEncoderView()->property("changed").toBool());
        ui->advOutEncoder->setCurrentIndex(ui->advOutEncoder->findData(QStringLiteral("obs_x264")));
        // Choosing the stored id again brings back the file's 1234, since no save has happened in
        // between. The view still counts as changed because it was built by a user's choice.
        QCOMPARE(obs_data_get_int(dialog->StreamEncoderView()->GetSettings(), "bitrate"), 1234);
        QVERIFY(dialog->StreamEncoderView()->property("changed").toBool());
        // This writes to the settings object behind the view's back. It is saved by the next Apply
        // because the view is already marked as changed.
        obs_data_set_int(dialog->StreamEncoderView()->GetSettings(), "bitrate", 777);
        press(dialog.get(), QDialogButtonBox::Apply);
        OBSDataAutoRelease written =
            obs_data_create_from_json_file(profileFile("streamEncoder.json").toUtf8().constData());
        QCOMPARE(obs_data_get_int(written, "bitrate"), 777);

        // A texture encoder hides and clears rescaling; another shows it again, unchecked.
        ui->advOutUseRescale->setChecked(true);
        // The check box is ticked just before this line, so the test can tell that the choice
        // clears the option and does not merely hide it.
        ui->advOutEncoder->setCurrentIndex(ui->advOutEncoder->findData(QStringLiteral("amd_amf_h264")));
        QVERIFY(!ui->advOutUseRescale->isChecked());
        QVERIFY(ui->widget_14->isHidden());
        ui->advOutEncoder->setCurrentIndex(ui->advOutEncoder->findData(QStringLiteral("obs_x264")));
        // Showing the row again does not bring the tick back; the user has to choose rescaling
        // anew.
        QVERIFY(!ui->widget_14->isHidden() && !ui->advOutUseRescale->isChecked());

        // A recording encoder of its own gets a view and its rescale rows; the texture one not.
        ui->advOutRecEncoder->setCurrentIndex(ui->advOutRecEncoder->findData(QStringLiteral("obs_x264")));
        QVERIFY(dialog->RecordEncoderView());
        QVERIFY(!ui->advOutRecUseRescaleContainer->isHidden());
        int row = -1;
        QFormLayout::ItemRole role;
        // Being visible is not enough: the container must also have a row in the form layout.
        ui->formLayout_16->getWidgetPosition(ui->advOutRecUseRescaleContainer, &row, &role);
        QVERIFY(row >= 0);
        ui->advOutRecEncoder->setCurrentIndex(ui->advOutRecEncoder->findData(QStringLiteral("amd_amf_h264")));
        ui->formLayout_16->getWidgetPosition(ui->advOutRecUseRescaleContainer, &row, &role);
        // getWidgetPosition sets the row to -1 for a widget that is not in the layout. For a
        // texture encoder the row is thus taken out of the form and not just hidden, which leaves
        // no gap.
        QCOMPARE(row, -1);
        press(dialog.get(), QDialogButtonBox::Apply);
        QVERIFY(QFile::exists(profileFile("recordEncoder.json")));
        const Written disk(profileFile("basic.ini"));
        QCOMPARE(disk.text("AdvOut", "RecEncoder"), QStringLiteral("amd_amf_h264"));
        QCOMPARE(disk.text("AdvOut", "RecMuxerCustom"), QStringLiteral("movflags=faststart"));
    }

    // A stored encoder libobs does not know builds no view and writes no file.
    void unknownEncoderBuildsNoView()
    {
        // Such an id can remain in a profile after the plug-in that provided it was removed.
        config_set_string(m_profile, "Output", "Mode", "Advanced");
        config_set_string(m_profile, "AdvOut", "Encoder", "tvc_gone_encoder");
        config_set_string(m_profile, "AdvOut", "RecEncoder", "tvc_gone_encoder");
        auto dialog = openDialog();
        QVERIFY(!dialog->StreamEncoderView());
        QVERIFY(!dialog->RecordEncoderView());
        QVERIFY(!dialog->RecordEncoderSettings());
        // An unrelated edit enables Apply, so that the following press really saves. init()
        // removed both encoder files, so their absence proves that the save wrote none.
        dialog->form()->advOutMuxCustom->setText(QStringLiteral("x"));
        press(dialog.get(), QDialogButtonBox::Apply);
        QVERIFY(!QFile::exists(profileFile("streamEncoder.json")));
        QVERIFY(!QFile::exists(profileFile("recordEncoder.json")));
    }

    // The mode combo swaps the containers, the tab buttons show one tab each, and an alert's
    // control counts as shown only in the mode and advanced tab it lies in.
    void modesTabsAndShownArea()
    {
        auto dialog = openDialog();
        Ui_TVCBasicSettings *ui = dialog->form();
        QVERIFY(!ui->simpleOutputModeContainer->isHidden() && ui->advOutputModeContainer->isHidden());
        QVERIFY(dialog->isInCurrentOutputArea(ui->simpleOutputVBitrate, dialog->CurrentAdvOutputTab()));
        QVERIFY(!dialog->isInCurrentOutputArea(ui->advOutRecFormat, dialog->CurrentAdvOutputTab()));
        // The mode combo lies outside both containers, so its alerts count as shown in either
        // mode.
        QVERIFY(dialog->isInCurrentOutputArea(ui->outputMode, dialog->CurrentAdvOutputTab()));

        ui->outputMode->setCurrentIndex(1);
        QVERIFY(ui->simpleOutputModeContainer->isHidden() && !ui->advOutputModeContainer->isHidden());
        QVERIFY(!dialog->isInCurrentOutputArea(ui->simpleOutputVBitrate, dialog->CurrentAdvOutputTab()));
        QVERIFY(dialog->isInCurrentOutputArea(ui->advOutEncoder, dialog->CurrentAdvOutputTab()));
        // Being in advanced mode is not enough: the format combo lies on the recording tab while
        // the stream tab is open.
        QVERIFY(!dialog->isInCurrentOutputArea(ui->advOutRecFormat, dialog->CurrentAdvOutputTab()));

        // The stream tab comes last because it is already open at the start; in this order each
        // click really changes the tab.
        const std::pair<QPushButton *, QWidget *> tabs[] = {
            {ui->outputSettingsAdvRecordTabBtn, ui->outputSettingsAdvRecordTab},
            {ui->outputSettingsAdvAudioTabBtn, ui->outputSettingsAdvAudioTab},
            {ui->outputSettingsAdvReplayBufTabBtn, ui->outputSettingsAdvReplayBufTab},
            {ui->outputSettingsAdvStreamTabBtn, ui->outputSettingsAdvStreamTab}};
        for (const auto &[button, tab] : tabs) {
            button->click();
            QCOMPARE(dialog->CurrentAdvOutputTab(), tab);
            // Compares every tab and button with the clicked one, so exactly one tab is visible
            // and one button selected after each click.
            for (const auto &[otherButton, otherTab] : tabs) {
                QCOMPARE(otherTab->isHidden(), otherTab != tab);
                QCOMPARE(otherButton->property("selected").toBool(), otherButton == button);
            }
        }
        // The loop ended on the stream tab, so this click swaps which of the two controls counts
        // as shown, the reverse of the checks made before the loop.
        ui->outputSettingsAdvRecordTabBtn->click();
        QVERIFY(dialog->isInCurrentOutputArea(ui->advOutRecFormat, dialog->CurrentAdvOutputTab()));
        QVERIFY(!dialog->isInCurrentOutputArea(ui->advOutEncoder, dialog->CurrentAdvOutputTab()));

        // The recording's track row follows the format: FLV takes one track.
        ui->advOutRecFormat->setCurrentText(QStringLiteral("flv"));
        // The row is a stacked widget with one page for FLV's single track and one for the
        // multi-track formats; changing the format changes the page.
        QCOMPARE(ui->advRecTrackWidget->currentWidget(), ui->flvTracks);
        ui->advOutRecFormat->setCurrentText(QStringLiteral("mkv"));
        QCOMPARE(ui->advRecTrackWidget->currentWidget(), ui->recTracks);
    }

    // Reading attaches the file-name completer once to the advanced page's format edit; a picked
    // word marks the edit and enables Apply.
    void fileNameCompleter()
    {
        auto dialog = openDialog();
        auto *format = dialog->form()->find<QLineEdit>("filenameFormatting");
        // A second read of the same dialog. It must neither attach another completer nor mark the
        // file-name edit as changed.
        dialog->LoadSettings(false);
        QCOMPARE(dialog->findChildren<TVCCompleter *>().size(), 1);
        QCOMPARE(format->toolTip(), TVCApp::LocaleText("FilenameFormatting.TT"));
        QVERIFY(!format->property("changed").toBool());
        // Emits the completer's signal as if a word had been picked from its list, so no popup has
        // to be opened.
        emit dialog->findChild<TVCCompleter *>()->activated(QStringLiteral("%CCYY"));
        QVERIFY(format->property("changed").toBool());
        QVERIFY(dialog->form()->buttonBox->button(QDialogButtonBox::Apply)->isEnabled());
    }

    // The format list is the real libavformat's muxers with a codec, sorted, after the default
    // item; mp4 selects its default codecs; the default item empties both codec lists.
    void ffmpegFormatsAndCodecs()
    {
        config_set_string(m_profile, "Output", "Mode", "Advanced");
        auto dialog = openDialog();
        Ui_TVCBasicSettings *ui = dialog->form();
        QComboBox *formats = ui->advOutFFFormat;
        // The number of muxers depends on the libavformat build, so a lower bound is checked
        // rather than an exact count.
        QVERIFY(formats->count() > 20);
        QVERIFY(!formats->itemData(0).isValid());
        QCOMPARE(formats->itemText(0), TVCApp::LocaleText("Basic.Settings.Output.Adv.FFmpeg.FormatDefault"));
        // Starts at 2 so that the first comparison is between items 1 and 2; the default item at 0
        // is not part of the sorted range.
        for (int i = 2; i < formats->count(); ++i)
            QVERIFY2(formats->itemText(i - 1) <= formats->itemText(i), qPrintable(formats->itemText(i)));
        // A muxer with just one kind of media gets a note behind its name; wav has an audio codec
        // but no video codec.
        const QString audioOnly =
            QStringLiteral("wav (%1)").arg(TVCApp::LocaleText("Basic.Settings.Output.Adv.FFmpeg.FormatAudio"));
        QVERIFY(formats->findText(audioOnly) > 0);
        QCOMPARE(ui->advOutFFAEncoder->count(), 0);
        QCOMPARE(ui->advOutFFFormatDesc->text(), TVCApp::LocaleText("Basic.Settings.Output.Adv.FFmpeg.FormatDescDef"));

        // The expected codecs, description and MIME type come from the library itself, so the test
        // holds for builds with different default codecs. The record is static data of libavformat
        // and is not freed.
        const AVOutputFormat *mp4 = av_guess_format("mp4", nullptr, nullptr);
        QVERIFY(mp4);
        formats->setCurrentIndex(formats->findText(QStringLiteral("mp4")));
        QCOMPARE(ui->advOutFFFormatDesc->text(), QString::fromUtf8(mp4->long_name));
        const CodecDesc video = ui->advOutFFVEncoder->currentData().value<CodecDesc>();
        const CodecDesc audio = ui->advOutFFAEncoder->currentData().value<CodecDesc>();
        QCOMPARE(video.id, int(mp4->video_codec));
        QCOMPARE(audio.id, int(mp4->audio_codec));
        // The default codec is marked by a text before its name, while item 0 of each codec list
        // is the choice that disables the media.
        QVERIFY(ui->advOutFFVEncoder->currentText().startsWith(
            TVCApp::LocaleText("Basic.Settings.Output.Adv.FFmpeg.AVEncoderDefault")));
        QCOMPARE(ui->advOutFFVEncoder->itemText(0), TVCApp::LocaleText("Basic.Settings.Output.Adv.FFmpeg.AVEncoderDisable"));
        QVERIFY(ui->advOutFFVBitrate->isEnabled() && ui->advOutFFABitrate->isEnabled());
        // Counts the encoders that mp4 accepts, to compare with the longer list shown when
        // compatibility is ignored. The option is switched off again so that the saved state is
        // the usual one.
        const int compatible = ui->advOutFFVEncoder->count();
        ui->advOutFFIgnoreCompat->setChecked(true);
        QVERIFY(ui->advOutFFVEncoder->count() > compatible);
        ui->advOutFFIgnoreCompat->setChecked(false);

        // The disabled codec turns its media off but keeps the combo usable.
        ui->advOutFFAEncoder->setCurrentIndex(0);
        QVERIFY(!ui->advOutFFABitrate->isEnabled() && !ui->advOutFFTrack[0]->isEnabled());
        // The combo has to stay enabled, or the user could not choose a codec again after
        // disabling one.
        QVERIFY(ui->advOutFFAEncoder->isEnabled());
        // A first attempt to get back to the default codec: findData depends on CodecDesc values
        // being comparable inside a QVariant, so index 1 stands in when it finds nothing. The loop
        // below then picks the item by codec id and default text, which does not depend on that.
        ui->advOutFFAEncoder->setCurrentIndex(ui->advOutFFAEncoder->findData(QVariant::fromValue(audio)) >= 0
                                                  ? ui->advOutFFAEncoder->findData(QVariant::fromValue(audio))
                                                  : 1);
        for (int i = 0; i < ui->advOutFFAEncoder->count(); ++i)
            if (ui->advOutFFAEncoder->itemData(i).value<CodecDesc>().id == audio.id &&
                ui->advOutFFAEncoder->itemText(i).startsWith(TVCApp::LocaleText("Basic.Settings.Output.Adv.FFmpeg.AVEncoderDefault")))
                ui->advOutFFAEncoder->setCurrentIndex(i);

        // Tracks 2 and 6 are mix bits 1 and 5.
        for (int i = 0; i < 6; ++i)
            ui->advOutFFTrack[i]->setChecked(i == 1 || i == 5);
        press(dialog.get(), QDialogButtonBox::Apply);
        {
            const Written disk(profileFile("basic.ini"));
            QCOMPARE(disk.text("AdvOut", "FFFormat"), QStringLiteral("mp4"));
            QCOMPARE(disk.text("AdvOut", "FFFormatMimeType"), QString::fromUtf8(mp4->mime_type));
            QCOMPARE(disk.text("AdvOut", "FFExtension"), QStringLiteral("mp4"));
            QCOMPARE(disk.number("AdvOut", "FFVEncoderId"), int64_t(mp4->video_codec));
            QCOMPARE(disk.text("AdvOut", "FFVEncoder"), video.name);
            // Mix bits 1 and 5 give 2 + 32 = 34.
            QCOMPARE(disk.number("AdvOut", "FFAudioMixes"), int64_t(34));
        }
        dialog.reset();

        // Reading finds the format and codecs again; mix 5 is tracks 1 and 3.
        config_set_int(m_profile, "AdvOut", "FFAudioMixes", 5);
        auto again = openDialog();
        ui = again->form();
        QCOMPARE(ui->advOutFFFormat->currentText(), QStringLiteral("mp4"));
        QCOMPARE(ui->advOutFFVEncoder->currentData().value<CodecDesc>().id, int(mp4->video_codec));
        QList<bool> mixes;
        for (QCheckBox *track : ui->advOutFFTrack)
            mixes << track->isChecked();
        QCOMPARE(mixes, (QList<bool>{true, false, true, false, false, false}));

        // Going back to the default format must also empty what was saved for mp4, so the
        // extension is removed and the format name is empty in the file.
        ui->advOutFFFormat->setCurrentIndex(0);
        QCOMPARE(ui->advOutFFAEncoder->count(), 0);
        QCOMPARE(ui->advOutFFVEncoder->count(), 0);
        press(again.get(), QDialogButtonBox::Apply);
        const Written disk(profileFile("basic.ini"));
        QVERIFY(!disk.has("AdvOut", "FFExtension"));
        QVERIFY(disk.text("AdvOut", "FFFormat").isEmpty());
    }

    // A muxer whose default codec has no encoder names itself as the default encoder.
    void muxerDefaultEncoderName()
    {
        // The whole list is owned by this function until FreeMuxerList; the pointers that
        // MuxerNext returns belong to it and end with it.
        MuxerInfo *muxers = ListMuxers();
        QVERIFY(muxers);
        int checked = 0;
        for (const MuxerInfo *muxer = muxers; muxer; muxer = MuxerNext(muxer)) {
            const int id = MuxerDefaultVideoCodec(muxer);
            // Skips muxers without a video codec and those whose codec this FFmpeg build can
            // encode. What remains are the muxers that have a default codec but no encoder for it.
            if (id == AV_CODEC_ID_NONE || avcodec_find_encoder(static_cast<AVCodecID>(id)))
                continue;
            QCOMPARE(QString::fromUtf8(MuxerDefaultEncoderName(muxer, 1)), QString::fromUtf8(MuxerName(muxer)));
            ++checked;
        }
        FreeMuxerList(muxers);
        // Without at least one such muxer the loop would compare nothing and the test would pass
        // without having checked its subject.
        QVERIFY(checked > 0);
        QVERIFY(!MuxerDefaultEncoderName(nullptr, 1));
        QCOMPARE(EncoderMediaType(nullptr), 2);
        QVERIFY(!ListMuxerEncoders(nullptr, true));
    }

    // Reading caps the lists at 320 for a stereo layout and keeps every rate for 5.1. A cap that
    // lowers a selection (a layout change) marks it: Cancel writes nothing, a save writes it.
    void audioBitrateCaps()
    {
        {
            // Index 5 is the last of the six track lists, so together with the simple list both
            // modes are covered. The last item is the highest rate because the lists are in rising
            // order.
            auto stereo = openDialog();
            for (QComboBox *box : {stereo->form()->simpleOutputABitrate, stereo->form()->advOutTrackBitrate[5]})
                QCOMPARE(box->itemText(box->count() - 1), QStringLiteral("320"));
        }
        // Stored before a dialog opens, since the cap is applied while reading. The rate of 384
        // lies above the stereo limit, so it can be selected only with this layout.
        config_set_string(m_profile, "Audio", "ChannelSetup", "5.1");
        config_set_uint(m_profile, "SimpleOutput", "ABitrate", 384);
        config_set_uint(m_profile, "AdvOut", "Track2Bitrate", 384);
        // Saved so that the file holds 384 for the Cancel round, which expects to find it
        // unchanged there.
        config_save(m_profile);
        // Cancel has to come first. It leaves 384 in the profile for the second round, whereas Ok
        // replaces it with 160.
        for (const QDialogButtonBox::StandardButton button : {QDialogButtonBox::Cancel, QDialogButtonBox::Ok}) {
            auto dialog = openDialog();
            Ui_TVCBasicSettings *ui = dialog->form();
            QCOMPARE(ui->simpleOutputABitrate->currentText(), QStringLiteral("384"));
            QVERIFY(ui->simpleOutputABitrate->itemText(ui->simpleOutputABitrate->count() - 1).toInt() > 320);
            QVERIFY(!ui->simpleOutputABitrate->property("changed").toBool());
            // Calls the capping function directly, with the value used for a stereo layout. Track
            // 1 is included as a list whose selection already lies below the cap.
            LimitAudioBitrateLists({ui->simpleOutputABitrate, ui->advOutTrackBitrate[0], ui->advOutTrackBitrate[1]}, 320);
            QCOMPARE(ui->simpleOutputABitrate->itemText(ui->simpleOutputABitrate->count() - 1), QStringLiteral("320"));
            // A selection above the cap falls back to 160 and not to the highest rate left, which
            // would be 320.
            QCOMPARE(ui->simpleOutputABitrate->currentText(), QStringLiteral("160"));
            QCOMPARE(ui->advOutTrackBitrate[1]->currentText(), QStringLiteral("160"));
            QVERIFY(ui->simpleOutputABitrate->property("changed").toBool());
            // The list was shortened too, but its selection did not have to change, so the control
            // is not marked and its key stays out of the file.
            QVERIFY(!ui->advOutTrackBitrate[0]->property("changed").toBool());
            ui->simpleOutputVBitrate->setValue(2000);
            press(dialog.get(), button);
            const Written disk(profileFile("basic.ini"));
            QCOMPARE(disk.text("SimpleOutput", "ABitrate"),
                     button == QDialogButtonBox::Ok ? QStringLiteral("160") : QStringLiteral("384"));
            QCOMPARE(disk.text("AdvOut", "Track2Bitrate"),
                     button == QDialogButtonBox::Ok ? QStringLiteral("160") : QStringLiteral("384"));
            QVERIFY(!disk.has("AdvOut", "Track1Bitrate"));
        }
    }

    // The immersive-audio build shows the stereo and immersive tracks instead of six, and
    // writes its own track keys; the other build the reverse.
    void immersiveLayout_data()
    {
        QTest::addColumn<bool>("immersive");
        QTest::newRow("six tracks") << false;
        QTest::newRow("immersive") << true;
    }
    void immersiveLayout()
    {
        QFETCH(bool, immersive);
        // Must come before openDialog(), because the dialog arranges its tracks when it is
        // constructed.
        tvc_set_immersive_audio(immersive);
        auto dialog = openDialog();
        Ui_TVCBasicSettings *ui = dialog->form();
        QCOMPARE(ui->advOutNumberedTracks->isHidden(), immersive);
        QCOMPARE(ui->advOutImmersiveTracks->isHidden(), !immersive);
        QCOMPARE(ui->advOutTrackGroup->isHidden(), immersive);
        QCOMPARE(ui->immersiveAudioStreaming->isHidden(), !immersive);
        QCOMPARE(ui->simpleImmersiveAudioStreaming->isHidden(), !immersive);
        if (immersive) {
            // The stereo track's list ends at 384 in this build, although the profile has the
            // stereo layout that limits the numbered tracks to 320.
            QCOMPARE(ui->advOutTrackStereoBitrate->itemText(ui->advOutTrackStereoBitrate->count() - 1),
                     QStringLiteral("384"));
            ui->immersiveAudioStreaming->click();
        } else {
            // Index 2 is the third track, and the profile counts from 1, so TrackIndex becomes 3.
            ui->advOutTrack[2]->click();
        }
        press(dialog.get(), QDialogButtonBox::Apply);
        const Written disk(profileFile("basic.ini"));
        // Each layout writes its own keys and leaves out the other's, so a profile used with both
        // builds keeps two independent choices. The recording masks appear although no recording
        // track was clicked.
        QCOMPARE(disk.has("AdvOut", "ImmersiveTrackIndex"), immersive);
        QCOMPARE(disk.has("AdvOut", "ImmersiveRecTracks"), immersive);
        QCOMPARE(disk.has("SimpleOutput", "TrackIndex"), immersive);
        QCOMPARE(disk.has("AdvOut", "RecTracks"), !immersive);
        if (immersive) {
            QCOMPARE(disk.number("AdvOut", "ImmersiveTrackIndex"), int64_t(2));
            // The mask 3 = 1 + 2 has both tracks of this layout switched on for recording.
            QCOMPARE(disk.number("AdvOut", "ImmersiveRecTracks"), int64_t(3));
        } else {
            QCOMPARE(disk.number("AdvOut", "TrackIndex"), int64_t(3));
        }
    }

    // After Apply the output handler records with the chosen format and encoder.
    void recordingAfterApply()
    {
        config_set_string(m_profile, "Output", "Mode", "Advanced");
        config_set_string(m_profile, "AdvOut", "RecEncoder", "none");
        // The stream's 1500 differs from the 800 set for the recording below, so the bit rate
        // found later tells which of the two encoders was used.
        writeJson(profileFile("streamEncoder.json"), R"({"rate_control":"CBR","bitrate":1500,"preset":"ultrafast"})");
        // The base state uses the simple mode; the outputs are rebuilt so that the handler matches
        // the advanced mode just stored.
        m_main->ResetOutputs();
        auto dialog = openDialog();
        Ui_TVCBasicSettings *ui = dialog->form();
        ui->advOutRecFormat->setCurrentText(QStringLiteral("mov"));
        ui->advOutRecEncoder->setCurrentIndex(ui->advOutRecEncoder->findData(QStringLiteral("obs_x264")));
        // Choosing a recording encoder of its own builds the view whose settings are edited next.
        QVERIFY(dialog->RecordEncoderView());
        obs_data_set_string(dialog->RecordEncoderView()->GetSettings(), "preset", "ultrafast");
        obs_data_set_string(dialog->RecordEncoderView()->GetSettings(), "rate_control", "CBR");
        obs_data_set_int(dialog->RecordEncoderView()->GetSettings(), "bitrate", 800);
        // Writing to the settings object does not go through the view's controls, so the signal is
        // emitted by hand. It tells the dialog that the view changed, without which the settings
        // would not be saved.
        emit dialog->RecordEncoderView()->Changed();
        press(dialog.get(), QDialogButtonBox::Ok);
        dialog.reset();
        QVERIFY(handler());

        // Drops events sent while the dialog was saving, so the waits below can be met only by
        // this recording.
        m_events.clear();
        QVERIFY(handler()->StartRecording());
        QVERIFY(tvc::test::waitFor([this]() { return m_events.contains(5); }, kPatienceMs));
        // Waits for 30 encoded frames so that the file holds real video when it is probed.
        QVERIFY(tvc::test::waitFor([this]() { return obs_output_get_total_frames(handler()->fileOutput) >= 30; },
                                   kPatienceMs));
        OBSEncoder encoder = obs_output_get_video_encoder(handler()->fileOutput);
        QCOMPARE(QString::fromUtf8(obs_encoder_get_id(encoder)), QStringLiteral("obs_x264"));
        OBSDataAutoRelease encoderSettings = obs_encoder_get_settings(encoder);
        QCOMPARE(obs_data_get_int(encoderSettings, "bitrate"), 800);
        OBSDataAutoRelease settings = obs_output_get_settings(handler()->fileOutput);
        // Read before the stop, while the output is still known to belong to this recording, and
        // copied into a QString because the character pointer belongs to the settings.
        const QString path = QString::fromUtf8(obs_data_get_string(settings, "path"));
        handler()->StopRecording(false);
        // Both conditions are needed: the event reports the end of the recording, and an inactive
        // handler shows that the output has finished with the file, so ffprobe reads a complete
        // one.
        QVERIFY(tvc::test::waitFor([this]() { return m_events.contains(7) && !handler()->Active(); }, kPatienceMs));
        QVERIFY2(path.endsWith(QStringLiteral(".mov")), qPrintable(path));
        const QJsonArray streams = tvc::test::probeStreams(path);
        bool h264 = false;
        // Goes through all streams, since the order of video and audio in the file is not fixed
        // here.
        for (const QJsonValue &stream : streams)
            h264 |= stream.toObject().value(QStringLiteral("codec_name")).toString() == QLatin1String("h264");
        QVERIFY2(h264, QJsonDocument(streams).toJson().constData());
        QFile::remove(path);
    }

    // ---- the simple mode against the streaming service's limits, and encoder views
    // that rebuild their rows

    void serviceBitrateWarnings_data()
    {
        // The two warning columns are compared with the complete alert text, so an empty string
        // means that no warning may be shown for that control.
        QTest::addColumn<QString>("service");
        QTest::addColumn<int>("video");
        QTest::addColumn<QString>("audio");
        QTest::addColumn<bool>("ownSettings");
        QTest::addColumn<QString>("videoWarning");
        QTest::addColumn<QString>("audioWarning");
        // The texts contain a place for the limit. The rows fill in the limit of the service and
        // not the value the user entered.
        const QString videoKey = TVCApp::LocaleText("Basic.Settings.Output.Simple.Warn.VideoBitrate");
        const QString audioKey = TVCApp::LocaleText("Basic.Settings.Output.Simple.Warn.AudioBitrate");
        QTest::newRow("video over the service's limit") << "Twitch" << 8000 << "160" << false << videoKey.arg(6000) << "";
        QTest::newRow("audio over the service's limit")
            << "YouTube - RTMPS" << 2500 << "192" << false << "" << audioKey.arg(160);
        QTest::newRow("within the limits") << "Twitch" << 2500 << "160" << false << "" << "";
        // The same 8000 as in the first row, but with the encoder options switched on and
        // enforcement off the user's own rate is accepted.
        QTest::newRow("own encoder settings, not enforced") << "Twitch" << 8000 << "160" << true << "" << "";
        // An empty service name makes the test create a custom service, for which no limits are
        // known.
        QTest::newRow("custom server has no limits") << "" << 8000 << "320" << false << "" << "";
    }

    void serviceBitrateWarnings()
    {
        QFETCH(QString, service);
        QFETCH(int, video);
        QFETCH(QString, audio);
        QFETCH(bool, ownSettings);
        QFETCH(QString, videoWarning);
        QFETCH(QString, audioWarning);
        // The module is loaded by whichever row or test comes first; a known display name shows
        // that the service type is already registered.
        QVERIFY(obs_service_get_display_name("rtmp_common") || tvc::test::loadStockModule("rtmp-services"));
        // OBSService holds a reference, so the former service stays alive while another is set and
        // can be put back at the end.
        OBSService before = m_main->GetService();
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_string(settings, "service", service.toUtf8().constData());
        obs_data_set_string(settings, "server", service.isEmpty() ? "rtmp://127.0.0.1/live" : "auto");
        OBSServiceAutoRelease chosen = obs_service_create(service.isEmpty() ? "rtmp_custom" : "rtmp_common",
                                                          "default_service", settings, nullptr);
        m_main->SetService(chosen);

        // Opened after SetService so that the dialog's stream page starts with the service under
        // test.
        auto dialog = openDialog();
        Ui_TVCBasicSettings *ui = dialog->form();
        ui->simpleOutAdvanced->setChecked(ownSettings);
        ui->simpleOutEnforce->setChecked(!ownSettings);
        ui->simpleOutputABitrate->setCurrentText(audio);
        ui->simpleOutputVBitrate->setValue(video);
        QCOMPARE(dialog->AlertText(1, ui->simpleOutputVBitrate), videoWarning);
        QCOMPARE(dialog->AlertText(1, ui->simpleOutputABitrate), audioWarning);
        m_main->SetService(before);
    }

    // Unsaved stream-page edits stand for the service: their limits count before they are saved.
    void serviceBitrateWarningsFollowTheStreamPage()
    {
        QVERIFY(obs_service_get_display_name("rtmp_common") || tvc::test::loadStockModule("rtmp-services"));
        OBSService before = m_main->GetService();
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_string(settings, "server", "rtmp://127.0.0.1/live");
        OBSServiceAutoRelease custom = obs_service_create("rtmp_custom", "default_service", settings, nullptr);
        m_main->SetService(custom);

        auto dialog = openDialog();
        Ui_TVCBasicSettings *ui = dialog->form();
        ui->simpleOutputVBitrate->setValue(8000);
        // The custom service has no limit, so 8000 is accepted. This is the reference for the
        // check after the stream page has changed.
        QCOMPARE(dialog->AlertText(1, ui->simpleOutputVBitrate), QString());
        const int twitch = ui->service->findText(QStringLiteral("Twitch"));
        QVERIFY(twitch > 0);
        ui->service->setCurrentIndex(twitch);
        // A value different from the former 8000 is needed, since a spin box sends no change for
        // an equal one. 7000 is still above the limit of 6000.
        ui->simpleOutputVBitrate->setValue(7000);
        QCOMPARE(dialog->AlertText(1, ui->simpleOutputVBitrate),
                 TVCApp::LocaleText("Basic.Settings.Output.Simple.Warn.VideoBitrate").arg(6000));
        // The main window still has the custom service, so the warning can only come from the
        // unsaved selection on the stream page.
        QCOMPARE(QString::fromUtf8(obs_service_get_type(m_main->GetService())), QStringLiteral("rtmp_custom"));
        m_main->SetService(before);
    }

    // The recording encoder warnings of the simple mode's qualities.
    void simpleRecordingEncoderWarnings()
    {
        auto dialog = openDialog();
        Ui_TVCBasicSettings *ui = dialog->form();
        // Sets a software encoder for the stream first, so that the recording choice below adds a
        // second software encoder next to it.
        ui->simpleOutStrEncoder->setCurrentIndex(ui->simpleOutStrEncoder->findData(QStringLiteral("x264")));
        ui->simpleOutRecQuality->setCurrentIndex(ui->simpleOutRecQuality->findData(QStringLiteral("Small")));
        ui->simpleOutRecEncoder->setCurrentIndex(ui->simpleOutRecEncoder->findData(QStringLiteral("x264")));
        QCOMPARE(dialog->AlertText(1, ui->simpleOutRecEncoder), TVCApp::LocaleText("Basic.Settings.Output.Simple.Warn.Encoder"));
        QCOMPARE(dialog->AlertText(1, ui->simpleOutRecQuality), QString());
        // With the stream's quality the recording reuses the stream encoder, so there is no second
        // encoder to warn about.
        ui->simpleOutRecQuality->setCurrentIndex(ui->simpleOutRecQuality->findData(QStringLiteral("Stream")));
        QCOMPARE(dialog->AlertText(1, ui->simpleOutRecEncoder), QString());
        {
            // Choosing Lossless opens the question from losslessQuestionAndRevert. It must be
            // answered Yes here, or the quality would not stay selected.
            tvc::test::ModalAnswerer answerer;
            answerer.answer = QDialogButtonBox::Yes;
            ui->simpleOutRecQuality->setCurrentIndex(ui->simpleOutRecQuality->findData(QStringLiteral("Lossless")));
        }
        // Lossless carries a warning of its own on the quality control, in addition to the one
        // about the encoder.
        QCOMPARE(dialog->AlertText(1, ui->simpleOutRecQuality), TVCApp::LocaleText("Basic.Settings.Output.Simple.Warn.Lossless"));
        QCOMPARE(dialog->AlertText(1, ui->simpleOutRecEncoder), TVCApp::LocaleText("Basic.Settings.Output.Simple.Warn.Encoder"));
    }

    // A view that rebuilds its rows (an encoder property asking for it) gets unpadded content
    // and the dialog aligns the page's labels over the new rows.
    void encoderViewRefreshRealignsLabels()
    {
        config_set_string(m_profile, "Output", "Mode", "Advanced");
        config_set_string(m_profile, "AdvOut", "Encoder", "obs_x264");
        auto dialog = openDialog();
        TVCPropertiesView *view = dialog->StreamEncoderView();
        QVERIFY(view);
        // QSignalSpy stores the arguments as variants, so the pointer type must be registered
        // before the spy is created.
        qRegisterMetaType<TVCPropertiesView *>();
        QSignalSpy realigned(dialog.get(), &TVCBasicSettings::updateStreamEncoderPropsSize);
        // The slot is called by name because it need not be public. Object and test live in the
        // same thread, so the call is direct and the signal has already arrived when the next line
        // counts it.
        QVERIFY(QMetaObject::invokeMethod(view, "RefreshProperties"));
        // One refresh must lead to one alignment; more would mean repeated layout work or a
        // connection made twice.
        QCOMPARE(realigned.size(), 1);
        QCOMPARE(realigned.first().first().value<TVCPropertiesView *>(), view);
        QCOMPARE(view->widget()->contentsMargins(), QMargins());
    }

    // Labels longer than the capped label column show whole, over more lines.
    // Edits of the output page (a bit rate, the replay buffer, the mode, the tabs) keep its
    // contents at the page's width, so the recording path shows whole.
    void outputPageKeepsItsWidthAfterEdits()
    {
        auto dialog = openDialog();
        // Widths are meaningful only after the layouts have run, so unlike most tests here the
        // dialog is really shown.
        dialog->show();
        dialog->resize(1300, 900);
        Ui_TVCBasicSettings *ui = dialog->form();
        // Row 1 of the page list is the output page, as the wait for its contents to become
        // visible confirms.
        ui->listWidget->setCurrentRow(1);
        QTRY_VERIFY(ui->scrollAreaWidgetContents_3->isVisible());
        QWidget *column = ui->scrollAreaWidgetContents_3->parentWidget();
        // Checked at once and once the events are handled: no edit sets the contents' width.
        const auto fills = [&]() {
            // The width is measured once before the events are handled and once after. A change
            // that later layout work repairs would otherwise go unnoticed. The 30 pixels leave
            // room for spacing beside the contents.
            const bool atOnce = ui->scrollAreaWidgetContents_3->width() >= column->contentsRect().width() - 30;
            QCoreApplication::processEvents();
            return atOnce && ui->scrollAreaWidgetContents_3->width() >= column->contentsRect().width() - 30;
        };
        // Runs one edit and measures straight away, so a failing QVERIFY names the edit that
        // changed the width.
        const auto edit = [&](const std::function<void()> &change) {
            change();
            return fills();
        };
        // Repeated until the first layout has settled; the edits below get no such second chance.
        QTRY_VERIFY(fills());
        // A new bit rate refreshes the replay buffer's estimate, which refitted the contents.
        QVERIFY(edit([&]() { ui->simpleOutputVBitrate->setValue(ui->simpleOutputVBitrate->value() - 1); }));
        QVERIFY(edit([&]() { ui->simpleReplayBuf->click(); }));
        QVERIFY(edit([&]() { ui->outputMode->setCurrentIndex(1); }));
        QVERIFY(edit([&]() { ui->outputSettingsAdvRecordTabBtn->click(); }));
        QVERIFY(edit([&]() { ui->outputMode->setCurrentIndex(0); }));
        const QString path = ui->simpleOutputPath->text();
        // The text must be narrower than the inside of the field, otherwise part of the recording
        // path would be cut off.
        QVERIFY(ui->simpleOutputPath->fontMetrics().horizontalAdvance(path) < ui->simpleOutputPath->contentsRect().width());
    }

    void longLabelsShowWhole_data()
    {
        // The first column is the row in the dialog's page list, the second the object name of the
        // label on that page.
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("name");
        QTest::newRow("audio") << 2 << QStringLiteral("meterDecayRateLabel");
        QTest::newRow("view") << 3 << QStringLiteral("outputResolutionLabel");
        // The opposite case: a label that fits must not be given line wrapping, which the last
        // check of the test verifies.
        QTest::newRow("short, one line") << 2 << QStringLiteral("sampleRateLabel");
    }

    void longLabelsShowWhole()
    {
        QFETCH(int, row);
        QFETCH(QString, name);
        auto dialog = openDialog();
        dialog->show();
        dialog->form()->listWidget->setCurrentRow(row);
        auto *label = dialog->form()->find<QLabel>(name.toUtf8().constData());
        QVERIFY(label);
        // Waits until the page has been switched, since a label on a hidden page has no final size
        // yet.
        QTRY_VERIFY(label->isVisible());
        QCoreApplication::processEvents();
        const QRect room = label->contentsRect();
        // The label's own alignment and wrapping are handed to the font metrics, so the text is
        // measured in the way the label draws it.
        const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
        // With wrapping, the text is broken at the width of the room and grows in height. Without
        // it, a long text exceeds the width. Comparing both sizes with the room covers the two
        // cases.
        const QRect needed = label->fontMetrics().boundingRect(room, flags, label->text());
        QVERIFY2(needed.width() <= room.width() && needed.height() <= room.height(),
                 qPrintable(QStringLiteral("%1 needs %2x%3 in %4x%5").arg(label->text()).arg(needed.width())
                                .arg(needed.height()).arg(room.width()).arg(room.height())));
        if (name == QLatin1String("sampleRateLabel"))
            QVERIFY(!label->wordWrap());
    }
};

// The test class is defined in this .cpp file, so the moc output for its Q_OBJECT macro is
// included below, after the complete class definition.
TVC_TEST_MAIN_STUDIO(tst_settings_setout)
#include "tst_settings_setout.moc"
