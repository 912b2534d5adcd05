// The settings dialog's audio page, video settings and stream page on the real main window, with
// libobs and its stock modules under X, a PulseAudio server of the test's own and rtmp-services
// offline: resolution texts and lists, what a save writes and what reaches libobs, the devices,
// the surround question and the bit-rate cap, the push-to rows and the stream service.
#include "MediaProbe.h"
#include "ModalAnswerer.h"
#include "ObsStockModule.h"
#include "OutputsTestStage.h"
#include "PulseAudioServer.h"
#include "TestEnvironment.h"
#include "TestWait.h"

#include "BasicOutputHandler.h"
#include "TVCApp.h"
#include "TVCBasic.h"
#include "TVCBasicSettings.h"
#include "TVCBasicSettingsForm.h"
#include "TVCBasicSettings_AudioVideo.h"
#include "TVCBasicSettings_OutputAudio.h"
#include "TVCMainView.h"
#include "ResolutionGuidePage.h"
#include "frontkit-outputs.h"
#include "log-setup.h"
#include "TestWindowWait.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <obs.hpp>
#include <util/config-file.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>

// The dialog finds the main window through the application, as in the program.
class TVCAppTestAccess {
public:
    static void setMainWindow(TVCBasic *main) { App()->mainWindow = main; }
};

namespace {

// Reads the shown texts in list order, so callers can compare whole lists or just the last item. A
// null combo gives an empty list, because the loop tests the pointer before it asks for the count.
QStringList itemsOf(const QComboBox *combo)
{
    QStringList items;
    for (int i = 0; combo && i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

// Works only on an editable combo box, since lineEdit() is null on others. setText emits
// textChanged only when the text really differs, so entering a text again takes an empty text in
// between.
void typeText(QComboBox *combo, const QString &text)
{
    combo->lineEdit()->setText(text);
}

} // namespace

// One main window, one profile and one libobs session serve the whole run, while the dialog is
// built anew by open(). Tests write profile keys or set a service first, then open the dialog,
// because its construction reads them. Values left in the profile or in libobs carry over to the
// next test, which is why tests set the keys they depend on and several put the video size or
// audio layout back at their end.
class tst_settings_setav : public QObject {
    Q_OBJECT

    tvc::test::OutputsTestStage m_stage;
    // Started before libobs and stopped after it, so that the pulse sources have a server for as
    // long as they live.
    tvc::test::PulseAudioServer m_pulse;
    // Has no parent, so cleanupTestCase deletes it by hand, after the main window that sits in its
    // layout.
    TVCMainView *m_frame = nullptr;
    TVCBasic *m_main = nullptr;
    // Borrowed from the profile set up in initTestCase; this class does not free it. The tests
    // write to it directly, past the dialog.
    config_t *m_profile = nullptr;
    // Tells cleanupTestCase whether libobs came up, since it also runs when initTestCase stopped
    // early at a failed check.
    bool m_started = false;
    // Holds the dialog of the current test; ui() and the widgets taken from it are valid only as
    // long as this one lives.
    std::unique_ptr<TVCBasicSettings> m_dialog;

    // Dereferences m_dialog without a check, so open() has to come first.
    Ui_TVCBasicSettings *ui() const { return m_dialog->form(); }

    // The dialog as the main window opens it: its construction prepares and reads the pages.
    Ui_TVCBasicSettings *open()
    {
        // The new dialog is fully built before reset() destroys the old one, so two exist for a
        // moment. Widget pointers taken from the earlier form dangle afterwards and have to be
        // fetched again.
        m_dialog.reset(new TVCBasicSettings(m_main));
        return ui();
    }

    // One of the output page's bit-rate and rescale lists, given these items, unmarked.
    QComboBox *addOutputCombo(const char *name, const QStringList &items, const QString &current, bool editable)
    {
        // Signals stay blocked until the return, so filling the list neither runs the dialog's
        // handlers nor marks the control. setEditable comes before setCurrentText, which on a list
        // that is not editable selects a matching item and does nothing when there is none.
        auto *combo = ui()->find<QComboBox>(name);
        const QSignalBlocker blocker(combo);
        combo->setEditable(editable);
        combo->clear();
        combo->addItems(items);
        combo->setCurrentText(current);
        combo->setProperty("changed", false);
        return combo;
    }

    // Changes the profile only. A dialog shows the values once it reads its pages, and libobs
    // keeps its running size until ResetVideo is called.
    void setVideo(uint32_t baseCx, uint32_t baseCy, uint32_t outCx, uint32_t outCy)
    {
        config_set_uint(m_profile, "Video", "BaseCX", baseCx);
        config_set_uint(m_profile, "Video", "BaseCY", baseCy);
        config_set_uint(m_profile, "Video", "OutputCX", outCx);
        config_set_uint(m_profile, "Video", "OutputCY", outCy);
    }

    // The Apply button serves as the sign that the dialog holds an unsaved edit; tests expect it
    // disabled right after reading.
    bool applyEnabled() const { return ui()->buttonBox->button(QDialogButtonBox::Apply)->isEnabled(); }

private slots:
    void initTestCase()
    {
        // A failed check returns from this function at once and Qt Test then skips the tests, so
        // the steps below can count on the ones above.
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "libobs needs an X display");
        QVERIFY2(m_pulse.start(), qPrintable(m_pulse.error()));
        tvc_log_setup("setav-session", "setav-sub", "talvocast-pc", "", std::chrono::steady_clock::now());
        const QString user = tvc::test::TestEnvironment::userFolder();
        for (const char *folder : {"kelto_shopping", "Cache", "plugin_config"})
            QVERIFY(QDir().mkpath(user + QLatin1Char('/') + QLatin1String(folder)));
        QVERIFY(App()->InitGlobalConfig());
        QVERIFY(m_stage.start());
        // Set only after the stage has started, so that the clean-up does not call into a libobs
        // that never ran.
        m_started = true;
        // libobs returns a null display name for a type that is not registered, so the module is
        // loaded only if the stage has not brought it in already. The service type below is
        // handled the same way.
        if (!obs_source_get_display_name("pulse_input_capture"))
            QVERIFY(tvc::test::loadStockModule("linux-pulseaudio"));
        QVERIFY(obs_service_get_display_name("rtmp_common") || tvc::test::loadStockModule("rtmp-services"));

        m_frame = new TVCMainView(nullptr, TVCDpiHelper());
        m_main = new TVCBasic(m_frame, TVCDpiHelper());
        TVCOutputsTestAccess::collectionLoaded(m_main);
        // Has to happen before the first open(), because the dialog looks the main window up
        // through the application.
        TVCAppTestAccess::setMainWindow(m_main);
        auto *layout = new QHBoxLayout(m_frame->content());
        layout->addWidget(m_main, 1);
        // The recordings folder given here is the one that recordingTakesSavedVideo empties and
        // then searches for its file.
        m_profile = tvc::test::OutputsTestStage::simpleProfile(m_main, user + QStringLiteral("/basic/profiles/setav"),
                                                                tvc::test::TestEnvironment::root()
                                                                    + QStringLiteral("/recordings"));
        QVERIFY(m_profile);
    }

    void cleanupTestCase()
    {
        // The order matters: the dialog was built on the main window, so it goes first, then the
        // main window, its frame, and libobs after them.
        m_dialog.reset();
        delete m_main;
        m_main = nullptr;
        // addWidget made the main window a child inside the frame. Deleting it beforehand detaches
        // it, so the frame does not delete it a second time.
        delete m_frame;
        // No event loop runs here to deliver deleteLater requests, so they are carried out by hand
        // while libobs is still up.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (m_started) {
            // An output channel holds a reference to its source, such as the microphone put on
            // channel 5, so channels from 1 upwards are emptied before the stage stops. Channel 0
            // is not touched here.
            for (uint32_t channel = 1; channel < MAX_CHANNELS; ++channel)
                obs_set_output_source(channel, nullptr);
            m_stage.stop();
        }
        m_pulse.stop();
    }

    // Runs after each test function and each data row, also when a check failed half way.
    void cleanup()
    {
        m_dialog.reset();
        // immersiveLayout turns this on in one of its rows; resetting it here keeps it from
        // reaching later tests even if that row ends early.
        tvc_set_immersive_audio(false);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The cx and cy columns hold what the two out values contain after the call, also for refused
    // texts. A refusal does not promise untouched or zero values, so callers have to go by the
    // returned bool.
    void parsesResolutionTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<uint>("cx");
        QTest::addColumn<uint>("cy");
        QTest::newRow("plain") << "1920x1080" << true << 1920u << 1080u;
        QTest::newRow("capital X and spaces") << "1920 X 1080" << true << 1920u << 1080u;
        QTest::newRow("smallest") << "4x4" << true << 4u << 4u;
        // 16384 is the longest side allowed and 4 the shortest; the rows below go past either
        // limit with 3 and 20000.
        QTest::newRow("largest texture") << "16384x16" << true << 16384u << 16u;
        QTest::newRow("below 4") << "3x3" << false << 0u << 0u;
        QTest::newRow("beyond the texture") << "20000x1080" << false << 0u << 0u;
        // Refused because of the third number, yet 1920 and 1080 have already been stored in the
        // out values.
        QTest::newRow("further token") << "1920x1080x2" << false << 1920u << 1080u;
        // The width is read before the missing height is noticed, so 1920 is left behind next to a
        // height of 0.
        QTest::newRow("no height") << "1920x" << false << 1920u << 0u;
        QTest::newRow("not a number") << "wide" << false << 0u << 0u;
        // 99999999999 is above 4294967295, the largest 32-bit value, so no width is taken from it.
        QTest::newRow("beyond 32 bits") << "99999999999x4" << false << 0u << 0u;
    }
    void parsesResolutionTexts()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        // The limit rows of the table are built on this number, so a different limit shows up here
        // by itself instead of as puzzling row failures.
        QCOMPARE(MaxTextureSize(), 16384);
        uint32_t parsedCx = 0, parsedCy = 0;
        QCOMPARE(ParseResolutionText(text, parsedCx, parsedCy), valid);
        QFETCH(uint, cx);
        QFETCH(uint, cy);
        // A second call into fresh zeros. Because they start at 0, an expected 0 also covers an
        // out value that the parser left alone.
        uint32_t gotCx = 0, gotCy = 0;
        ParseResolutionText(text, gotCx, gotCy);
        QCOMPARE(gotCx, cx);
        QCOMPARE(gotCy, cy);
        // Valid sizes are turned back into text, which also shows the normal form: "1920 X 1080"
        // comes back as "1920x1080".
        if (valid)
            QCOMPARE(ResolutionText(gotCx, gotCy), QStringLiteral("%1x%2").arg(cx).arg(cy));
    }

    // The outputs column is the list made from the base size, and rescales the one made from the
    // stored output size. The rebuilt column is the output text after the base has been typed
    // again.
    void fillsResolutionLists_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("outputs");
        QTest::addColumn<QStringList>("rescales");
        QTest::addColumn<QString>("rebuilt");
        // Both lists use the fixed 16:9 sizes from their own starting size downwards, so the
        // rescale list begins at 1280x720 and lacks the two larger entries.
        QTest::newRow("preset, same aspect")
            << "1920x1080" << "1280x720"
            << QStringList{"1920x1080", "1600x900", "1280x720", "854x480", "640x360", "426x240"}
            << QStringList{"1280x720", "854x480", "640x360", "426x240"} << "1280x720";
        // Without a preset the size is divided by steps from 1 to 3, and the two lists round
        // differently. For the step 1.5, 2560 / 1.5 is 1706.67: the output list cuts the width to
        // a multiple of 4, 1704, and the rescale list to an even number, 1706. Heights are even in
        // both, as in 1080 / 1.75 = 617.1, which becomes 616.
        QTest::newRow("not a preset")
            << "2560x1080" << "2560x1080"
            << QStringList{"2560x1080", "2048x864", "1920x810", "1704x720", "1536x648", "1460x616",
                           "1280x540", "1136x480", "1024x432", "928x392", "852x360"}
            << QStringList{"2560x1080", "2048x864", "1920x810", "1706x720", "1536x648", "1462x616",
                           "1280x540", "1136x480", "1024x432", "930x392", "852x360"}
            << "2560x1080";
        // 1000x1000 has 1,000,000 pixels. 1280x720 has 921,600 and 1600x900 has 1,440,000, so
        // 1280x720 is the closest by pixel count, although 854 would be nearer in width.
        QTest::newRow("other aspect takes the nearest preset")
            << "1920x1080" << "1000x1000"
            << QStringList{"1920x1080", "1600x900", "1280x720", "854x480", "640x360", "426x240"}
            << QStringList{"1000x1000", "800x800", "750x750", "666x666", "600x600", "570x570", "500x500",
                           "444x444", "400x400", "362x362", "332x332"}
            << "1280x720";
        // The landscape sizes with their sides swapped; 720x1280 already has the aspect of the
        // base and therefore stays.
        QTest::newRow("portrait preset") << "1080x1920" << "720x1280"
                                         << QStringList{"1080x1920", "900x1600", "720x1280", "480x854", "360x640", "240x426"}
                                         << QStringList{"720x1280", "480x854", "360x640", "240x426"} << "720x1280";
    }
    void fillsResolutionLists()
    {
        QFETCH(QString, base);
        QFETCH(QString, stored);
        QFETCH(QStringList, outputs);
        QFETCH(QStringList, rescales);
        QFETCH(QString, rebuilt);
        uint32_t baseCx, baseCy, outCx, outCy;
        QVERIFY(ParseResolutionText(base, baseCx, baseCy));
        QVERIFY(ParseResolutionText(stored, outCx, outCy));
        // Written before open(), since the dialog reads the profile while it is constructed.
        setVideo(baseCx, baseCy, outCx, outCy);
        // One rescale key is missing and the other is set, so a single open shows both cases. The
        // set one is removed again at the end of the test.
        config_remove_value(m_profile, "AdvOut", "RescaleRes");
        config_set_string(m_profile, "AdvOut", "RecRescaleRes", "640x360");
        open();
        QComboBox *rescale = ui()->advOutRescale;
        QComboBox *recRescale = ui()->advOutRecRescale;

        QCOMPARE(itemsOf(ui()->outputResolution), outputs);
        QCOMPARE(itemsOf(ui()->outputResolution_2), outputs);
        QCOMPARE(itemsOf(rescale), rescales);
        // Reading shows the stored size.
        QCOMPARE(ui()->outputResolution->currentText(), stored);
        QCOMPARE(ui()->outputResolution_2->currentText(), stored);
        QCOMPARE(ui()->baseResolution->currentText(), base);
        QVERIFY(itemsOf(ui()->baseResolution).contains(QStringLiteral("1920x1080")));
        QVERIFY(itemsOf(ui()->baseResolution).contains(QStringLiteral("1280x720")));
        // An empty rescale text takes the base; a set one is kept.
        QCOMPARE(rescale->currentText(), base);
        QCOMPARE(recRescale->currentText(), QStringLiteral("640x360"));
        // Reading marks nothing.
        QCOMPARE(ui()->outputResolution->property("changed").toBool(), false);
        QVERIFY(!applyEnabled());

        // The base entered again keeps an output of its aspect and otherwise takes the nearest
        // listed size, marked for the save.
        typeText(ui()->baseResolution, QString());
        // Emptying the field just before makes this a real change; setting the text it already had
        // would emit no signal and nothing would be rebuilt.
        typeText(ui()->baseResolution, base);
        QCOMPARE(ui()->outputResolution->currentText(), rebuilt);
        QCOMPARE(ui()->outputResolution_2->currentText(), rebuilt);
        // Only a size that really moved is marked. Of the four rows this is true for the stored
        // 1000x1000 alone, which became 1280x720.
        QCOMPARE(ui()->outputResolution->property("changed").toBool(), rebuilt != stored);
        config_remove_value(m_profile, "AdvOut", "RecRescaleRes");
    }

    // Edits of the video controls: the twins follow each other, the base carries the output, the
    // fraction keeps its denominator, and only what changed is written; after the window's video
    // reset libobs runs with it.
    void videoEditsReachLibobs()
    {
        setVideo(1920, 1080, 1280, 720);
        // Removes what earlier tests saved, so FPSType and ScaleType start from their defaults;
        // the keys that matter are set again below.
        for (const char *key : {"FPSType", "FPSCommon", "FPSInt", "FPSNum", "FPSDen", "ScaleType"})
            config_remove_value(m_profile, "Video", key);
        config_set_uint(m_profile, "Video", "FPSNum", 30);
        config_set_uint(m_profile, "Video", "FPSDen", 1);
        config_set_uint(m_profile, "Video", "FPSInt", 30);
        // The dialog shows this value as 29.97. The save further down has to leave the stored text
        // as it is, since nobody touched that list.
        config_set_string(m_profile, "Video", "FPSCommon", "33");
        open();
        QCOMPARE(ui()->fpsCommon->currentText(), QStringLiteral("29.97"));

        typeText(ui()->outputResolution_2, QStringLiteral("854x480"));
        QCOMPARE(ui()->outputResolution->currentText(), QStringLiteral("854x480"));
        typeText(ui()->outputResolution, QStringLiteral("bad"));
        // The twin field copies the raw text, even one that is no resolution, so the two never
        // disagree while the user is typing.
        QCOMPARE(ui()->outputResolution_2->currentText(), QStringLiteral("bad"));
        typeText(ui()->outputResolution, QStringLiteral("640x360"));
        // A smaller canvas pulls the output down to it.
        typeText(ui()->baseResolution, QStringLiteral("1280x720"));
        // 640x360 fits inside 1280x720 and has its aspect, so the new base leaves it alone.
        QCOMPARE(ui()->outputResolution->currentText(), QStringLiteral("640x360"));
        typeText(ui()->baseResolution, QStringLiteral("426x240"));
        QCOMPARE(ui()->outputResolution->currentText(), QStringLiteral("426x240"));
        typeText(ui()->baseResolution, QStringLiteral("1280x720"));
        // Growing the base again does not bring the earlier 640x360 back: the output was
        // overwritten with 426x240, which fits the new base too.
        QCOMPARE(ui()->outputResolution->currentText(), QStringLiteral("426x240"));
        typeText(ui()->outputResolution, QStringLiteral("640x360"));
        QVERIFY(applyEnabled());

        ui()->fpsType->setCurrentIndex(2);
        // The dialog is never shown in this test, so isVisible() would be false throughout.
        // isVisibleTo tells whether the widget would show together with the group.
        QVERIFY(ui()->fpsDenNumWidget->isVisibleTo(ui()->groupBoxOutputResolutionFps));
        QVERIFY(!ui()->fpsCommon->isVisibleTo(ui()->groupBoxOutputResolutionFps));
        ui()->fpsNumerator->setValue(50);
        ui()->fpsDenominator->setValue(40);
        // Lowering the numerator from 50 to 25 pulls the denominator from 40 down to 25, so the
        // fraction does not drop below one frame per second. The denominator is then set to 1,
        // which gives 25/1.
        ui()->fpsNumerator->setValue(25);
        QCOMPARE(ui()->fpsDenominator->value(), 25);
        ui()->fpsDenominator->setValue(1);
        // Selected by the stored key, not by the translated text. If the key were missing,
        // findData would give -1 and clear the selection, and the check of ScaleType would fail.
        ui()->downscaleFilter->setCurrentIndex(ui()->downscaleFilter->findData(QStringLiteral("lanczos")));

        QVERIFY(m_dialog->SaveSettings());
        QCOMPARE(config_get_uint(m_profile, "Video", "BaseCX"), 1280u);
        QCOMPARE(config_get_uint(m_profile, "Video", "BaseCY"), 720u);
        QCOMPARE(config_get_uint(m_profile, "Video", "OutputCX"), 640u);
        QCOMPARE(config_get_uint(m_profile, "Video", "OutputCY"), 360u);
        QCOMPARE(config_get_uint(m_profile, "Video", "FPSType"), 2u);
        QCOMPARE(config_get_uint(m_profile, "Video", "FPSNum"), 25u);
        QCOMPARE(config_get_uint(m_profile, "Video", "FPSDen"), 1u);
        QCOMPARE(QString::fromUtf8(config_get_string(m_profile, "Video", "ScaleType")), QStringLiteral("lanczos"));
        // Untouched controls write nothing.
        QVERIFY(!config_has_user_value(m_profile, "Video", "FPSInt") || config_get_uint(m_profile, "Video", "FPSInt") == 30);
        // Showing 29.97 for this text was a matter of display; saving did not turn it into an
        // edit.
        QCOMPARE(QString::fromUtf8(config_get_string(m_profile, "Video", "FPSCommon")), QStringLiteral("33"));

        // The test makes the window's reset itself and then asks libobs for the values it runs
        // with, so the checks below cover the way from profile to libobs and not only the stored
        // keys.
        QCOMPARE(m_main->ResetVideo(), OBS_VIDEO_SUCCESS);
        obs_video_info ovi = {};
        QVERIFY(obs_get_video_info(&ovi));
        QCOMPARE(ovi.base_width, 1280u);
        QCOMPARE(ovi.base_height, 720u);
        QCOMPARE(ovi.output_width, 640u);
        QCOMPARE(ovi.output_height, 360u);
        QCOMPARE(ovi.fps_num, 25u);
        QCOMPARE(ovi.fps_den, 1u);
        QCOMPARE(int(ovi.scale_type), int(OBS_SCALE_LANCZOS));

        // Reopened, the dialog shows what was saved.
        open();
        QCOMPARE(ui()->baseResolution->currentText(), QStringLiteral("1280x720"));
        QCOMPARE(ui()->outputResolution->currentText(), QStringLiteral("640x360"));
        QCOMPARE(ui()->fpsType->currentIndex(), 2);
        QCOMPARE(ui()->fpsNumerator->value(), 25);
        QCOMPARE(ui()->downscaleFilter->currentData().toString(), QStringLiteral("lanczos"));
        // The dialog goes before the profile is put back to 1280x720 at 30 frames per second.
        // libobs keeps running between tests, so it is reset as well.
        m_dialog.reset();
        setVideo(1280, 720, 1280, 720);
        config_set_uint(m_profile, "Video", "FPSType", 0);
        config_set_string(m_profile, "Video", "FPSCommon", "30");
        QCOMPARE(m_main->ResetVideo(), OBS_VIDEO_SUCCESS);
    }

    void resolutionGuide_data()
    {
        QTest::addColumn<bool>("apply");
        QTest::newRow("applied") << true;
        QTest::newRow("declined") << false;
    }

    // The output page's guide button opens the resolution guide over the dialog; the guide asks
    // its own question through the dialog, and a resolution it writes shows in the pages at once.
    void resolutionGuide()
    {
        QFETCH(bool, apply);
        setVideo(1920, 1080, 1600, 900);
        open();
        // Unlike in the other tests the dialog is really shown, because the simulated mouse clicks
        // need visible and exposed widgets.
        m_dialog->show();
        QVERIFY(tvc::test::waitForWindowExposed(m_dialog.get()));
        // Relies on the rows of the list having the same order as the pages of the stack; the next
        // check confirms it for this page.
        ui()->listWidget->setCurrentRow(ui()->settingsPages->indexOf(ui()->outputPage));
        QCOMPARE(ui()->settingsPages->currentWidget(), ui()->outputPage);
        auto *button = ui()->find<QPushButton>("ToResolutionBtn");
        QVERIFY(button && button->isVisibleTo(m_dialog.get()));
        QCOMPARE(button->text(), TVCApp::LocaleText("ResolutionGuide.MainTitle"));
        QTest::mouseClick(button, Qt::LeftButton);
        // A guarded pointer, since the guide goes away by itself after an applied resolution and
        // the test watches for that.
        QPointer<ResolutionGuidePage> page = ResolutionGuidePage::find(m_dialog.get());
        QVERIFY(page);

        QPushButton *row = nullptr;
        // Takes the first button whose link does not mention Shopping; the test on row keeps later
        // matches from replacing it.
        for (QPushButton *candidate : page->findChildren<QPushButton *>("ResolutionApplyBtn"))
            if (!row && !candidate->property("link").toString().contains("Shopping", Qt::CaseInsensitive))
                row = candidate;
        QVERIFY(row);
        const QString link = row->property("link").toString();
        // The link has a prefix, a colon and then the size; section(':', 1) returns everything
        // after the first colon.
        const ResolutionInfo chosen = ResolutionGuidePage::parseResolution(link.section(':', 1));
        // A guide size as wide as the stored 1600 would make an applied change look the same as a
        // declined one.
        QVERIFY(chosen.isValid() && chosen.width != 1600);

        // Has to exist before the click, because the question is asked and answered while
        // mouseClick is still running.
        tvc::test::ModalAnswerer answerer;
        answerer.answer = apply ? QDialogButtonBox::Yes : QDialogButtonBox::Cancel;
        QTest::mouseClick(row, Qt::LeftButton);
        // The question text contains a %1 placeholder that is filled in at run time, so the check
        // below looks only for the part in front of it.
        QCOMPARE(answerer.texts.size(), 1);
        // The guide's own question, asked once.
        QVERIFY2(answerer.said(QCoreApplication::translate("ResolutionGuidePage", "ResolutionGuide.QuestionContent")
                                   .section(QLatin1String("%1"), 0, 0)),
                 qPrintable(answerer.texts.join('|')));
        const QString written = QStringLiteral("%1x%2").arg(chosen.width).arg(chosen.height);
        if (apply) {
            // The pointer turns null only when the page is destroyed, which may need a few turns
            // of the event loop.
            QTRY_VERIFY(!page);
            QCOMPARE(config_get_uint(m_profile, "Video", "OutputCX"), uint64_t(chosen.width));
            // The dialog was not reopened, so both output fields have taken the new size from the
            // guide while they were on screen.
            QCOMPARE(ui()->outputResolution_2->currentText(), written);
            QCOMPARE(ui()->outputResolution->currentText(), written);
        } else {
            // Declining leaves the guide open for another choice and the profile as it was, so the
            // test has to close the page itself.
            QVERIFY(page && ResolutionGuidePage::find(m_dialog.get()));
            QCOMPARE(config_get_uint(m_profile, "Video", "OutputCX"), uint64_t(1600));
            QCOMPARE(ui()->outputResolution_2->currentText(), QStringLiteral("1600x900"));
            page->close();
        }
        m_dialog.reset();
        setVideo(1280, 720, 1280, 720);
        QCOMPARE(m_main->ResetVideo(), OBS_VIDEO_SUCCESS);
    }

    void readsAndWritesAudioKeys()
    {
        // Values away from the usual ones, so that reading them can be told from merely showing
        // defaults.
        config_set_uint(m_profile, "Audio", "SampleRate", 44100);
        config_set_string(m_profile, "Audio", "ChannelSetup", "Mono");
        config_set_double(m_profile, "Audio", "MeterDecayRate", 11.760001);
        config_set_uint(m_profile, "Audio", "PeakMeterType", 1);
        open();
        QCOMPARE(ui()->sampleRate->currentText(), QStringLiteral("44.1 kHz"));
        QCOMPARE(ui()->channelSetup->currentIndex(), 0);
        QCOMPARE(ui()->meterDecayRate->currentIndex(), 0); // not exactly 11.76
        QCOMPARE(ui()->peakMeterType->currentIndex(), 1);
        QVERIFY(!applyEnabled());

        // Only these two controls are edited; index 2 stands for a decay of 8.57 and index 1 for
        // 48 kHz. The layout and the meter type have to come through the save unchanged.
        ui()->meterDecayRate->setCurrentIndex(2);
        ui()->sampleRate->setCurrentIndex(1);
        QVERIFY(m_dialog->SaveSettings());
        QCOMPARE(config_get_double(m_profile, "Audio", "MeterDecayRate"), 8.57);
        QCOMPARE(config_get_uint(m_profile, "Audio", "SampleRate"), 48000u);
        QCOMPARE(QString::fromUtf8(config_get_string(m_profile, "Audio", "ChannelSetup")), QStringLiteral("Mono"));
        QCOMPARE(config_get_uint(m_profile, "Audio", "PeakMeterType"), 1u);
        open();
        QCOMPARE(ui()->meterDecayRate->currentIndex(), 2);
        // Stereo and the 23.53 decay are put back, since later tests share this profile.
        config_set_string(m_profile, "Audio", "ChannelSetup", "Stereo");
        config_set_double(m_profile, "Audio", "MeterDecayRate", 23.53);
    }

    // Devices come from linux-pulseaudio's list; a chosen one reaches the channel's source, and a
    // stored device that is gone is shown first and kept.
    void devicesReachLibobs()
    {
        // Creates a silent source named tvc_mic on the test's server. It has to be there before
        // open(), because the device lists are filled when the dialog is built.
        QCOMPARE(m_pulse.pactl({QStringLiteral("load-module"), QStringLiteral("module-null-source"),
                                 QStringLiteral("source_name=tvc_mic")}),
                 0);
        // Channel 5 belongs to the third auxiliary list and channel 4, used further down, to the
        // second. No device of this name exists on the server, so it plays the part of an
        // unplugged microphone.
        m_main->SetChannelDevice("pulse_input_capture", "tvc-unplugged-mic", "Mic/Aux 3", 5);
        open();
        const QString monitor = QStringLiteral("tvc_mic");
        QVERIFY2(ui()->auxAudioDevice2->findData(monitor) >= 0, qPrintable(itemsOf(ui()->auxAudioDevice2).join(',')));
        QCOMPARE(ui()->auxAudioDevice2->itemData(0).toString(), QStringLiteral("disabled"));
        QCOMPARE(ui()->auxAudioDevice3->currentIndex(), 0);
        QCOMPARE(ui()->auxAudioDevice3->currentText(), TVCApp::LocaleText("Basic.Settings.Audio.UnknownAudioDevice"));
        // The shown text is only a general label; the device id stays in the item's data, so the
        // stored choice is not lost.
        QCOMPARE(ui()->auxAudioDevice3->currentData().toString(), QStringLiteral("tvc-unplugged-mic"));

        ui()->auxAudioDevice2->setCurrentIndex(ui()->auxAudioDevice2->findData(monitor));
        QVERIFY(m_dialog->SaveSettings());
        // obs_get_output_source hands out a new reference, which the wrapper releases at the end
        // of the scope.
        OBSSourceAutoRelease chosen = obs_get_output_source(4);
        QVERIFY(chosen);
        OBSDataAutoRelease settings = obs_source_get_settings(chosen);
        QCOMPARE(QString::fromUtf8(obs_data_get_string(settings, "device_id")), monitor);
        // The save went through without an edit of this list, so the source of the missing device
        // is still on its channel.
        OBSSourceAutoRelease kept = obs_get_output_source(5);
        QVERIFY(kept);
        OBSDataAutoRelease keptSettings = obs_source_get_settings(kept);
        QCOMPARE(QString::fromUtf8(obs_data_get_string(keptSettings, "device_id")), QStringLiteral("tvc-unplugged-mic"));

        // "Disabled" removes the channel's source.
        open();
        // Item 0 is the "disabled" entry here, as checked above; in a list with a missing device
        // that place is taken by the unknown one.
        ui()->auxAudioDevice2->setCurrentIndex(0);
        QVERIFY(m_dialog->SaveSettings());
        OBSSourceAutoRelease gone = obs_get_output_source(4);
        QVERIFY(!gone);
        // The source for the missing device is still on this channel. Left there, it could add an
        // audio source to the push-to rows tested later.
        obs_set_output_source(5, nullptr);
    }

    // Stereo to surround asks once (No puts Stereo back); surround to surround asks nothing; back to
    // stereo the lowered bit rate is marked for the output page and not written on its own.
    void surroundQuestionAndBitrateCap()
    {
        config_set_string(m_profile, "Audio", "ChannelSetup", "Stereo");
        // 384 is a rate for surround and lies above the stereo cap of 320, so going back to stereo
        // has to lower it.
        config_set_uint(m_profile, "AdvOut", "Track1Bitrate", 384);
        open();
        const QStringList rates{"64", "96", "128", "160", "192", "224", "256", "288", "320", "384", "448", "512"};
        const int stereo = ui()->channelSetup->currentIndex();
        const int fiveOne = ui()->channelSetup->findText(QStringLiteral("5.1"));
        const int sevenOne = ui()->channelSetup->findText(QStringLiteral("7.1"));

        {
            // Each answerer lives in its own block, so its count of questions starts at zero.
            tvc::test::ModalAnswerer answerer;
            answerer.answer = QDialogButtonBox::No;
            ui()->channelSetup->setCurrentIndex(fiveOne);
            // Retried, because the list may be put back only after the event loop has run once
            // more.
            QTRY_COMPARE(ui()->channelSetup->currentIndex(), stereo);
            QCOMPARE(answerer.texts.size(), 1);
        }
        {
            tvc::test::ModalAnswerer answerer;
            answerer.answer = QDialogButtonBox::Yes;
            ui()->channelSetup->setCurrentIndex(fiveOne);
            QCOMPARE(answerer.texts.size(), 1);
            ui()->channelSetup->setCurrentIndex(sevenOne);
            // Still one: the step from 5.1 to 7.1 was not followed by a second question.
            QCOMPARE(answerer.texts.size(), 1);
            QCOMPARE(ui()->channelSetup->currentIndex(), sevenOne);
        }
        // A fixed list replaces the one built from the encoders, so the numbers expected below do
        // not depend on which encoders are installed.
        QComboBox *track = addOutputCombo("advOutTrack1Bitrate", rates, QStringLiteral("384"), false);
        ui()->channelSetup->setCurrentIndex(stereo);
        // The cap removes 384, 448 and 512. The current 384 is then no longer in the list, so the
        // choice falls to 160 and is marked, while the profile keeps 384 until a save.
        QCOMPARE(itemsOf(track).constLast(), QStringLiteral("320"));
        QCOMPARE(track->currentText(), QStringLiteral("160"));
        QCOMPARE(track->property("changed").toBool(), true);
        QCOMPARE(config_get_uint(m_profile, "AdvOut", "Track1Bitrate"), 384u);
        // Cancel leaves the profile as it was.
        ui()->buttonBox->button(QDialogButtonBox::Cancel)->click();
        QCOMPARE(config_get_uint(m_profile, "AdvOut", "Track1Bitrate"), 384u);
        QCOMPARE(QString::fromUtf8(config_get_string(m_profile, "Audio", "ChannelSetup")), QStringLiteral("Stereo"));

        // Reading a stereo layout over a surround one caps the list without marking it.
        config_set_string(m_profile, "Audio", "ChannelSetup", "5.1");
        open();
        QComboBox *reread = addOutputCombo("advOutTrack1Bitrate", rates, QStringLiteral("384"), false);
        // The profile is changed behind the open dialog and then read again by LoadSettings, so
        // the cap is reached by reading and not by an edit of the layout list.
        config_set_string(m_profile, "Audio", "ChannelSetup", "Stereo");
        m_dialog->LoadSettings(false);
        QCOMPARE(itemsOf(reread).constLast(), QStringLiteral("320"));
        // 384 was cut from the list just as before, but nobody edited anything, so there must be
        // nothing to save.
        QCOMPARE(reread->property("changed").toBool(), false);
        QVERIFY(!applyEnabled());
    }

    // One row per audio source, following the sources while the dialog is open; libobs's push-to
    // changes show without marking, the row's edits are written to the source.
    void pushToRowsFollowSources()
    {
        open();
        // Only labels that would show inside the group count. The dialog itself stays hidden,
        // hence isVisibleTo again.
        auto rowLabels = [this]() {
            QStringList names;
            for (QLabel *label : ui()->audioHotkeysGroupBox->findChildren<QLabel *>(QStringLiteral("audioHotkeyFormLabel")))
                if (label->isVisibleTo(ui()->audioHotkeysGroupBox))
                    names << label->text();
            return names;
        };
        QVERIFY(!rowLabels().contains(QStringLiteral("setav mic")));

        OBSDataAutoRelease micSettings = obs_data_create();
        // The source gets the monitor device of the test's server, so it opens something that
        // exists.
        obs_data_set_string(micSettings, "device_id", m_pulse.monitorName().toUtf8().constData());
        OBSSourceAutoRelease mic = obs_source_create("pulse_input_capture", "setav mic", micSettings, nullptr);
        // Nothing in the dialog is touched here: the new source alone has to bring up the row,
        // which may take some turns of the event loop.
        QTRY_VERIFY(rowLabels().contains(QStringLiteral("setav mic")));
        QVERIFY(ui()->audioHotkeysGroupBox->isVisibleTo(ui()->audioPage));

        // Returns the first visible box with this text, whichever row it is in. The test therefore
        // needs the microphone's row to come first, with no sources left over from earlier tests.
        auto rowBox = [this](const QString &text) -> QCheckBox * {
            for (QCheckBox *box : ui()->audioHotkeysGroupBox->findChildren<QCheckBox *>())
                if (box->text() == text && box->isVisibleTo(ui()->audioHotkeysGroupBox))
                    return box;
            return nullptr;
        };
        QCheckBox *mute = rowBox(TVCApp::LocaleText("Basic.Settings.Audio.EnablePushToMute"));
        QVERIFY(mute);
        // Switched in libobs, past the dialog. The box has to follow it without counting as an
        // edit, otherwise the dialog would ask to save a change the user never made.
        obs_source_enable_push_to_mute(mic, true);
        QTRY_VERIFY(mute->isChecked());
        QCOMPARE(mute->property("changed").toBool(), false);
        QVERIFY(!applyEnabled());

        QCheckBox *talk = rowBox(TVCApp::LocaleText("Basic.Settings.Audio.EnablePushToTalk"));
        QVERIFY(talk);
        // click() acts like a user's click and so marks the row, unlike the change that came from
        // libobs above.
        talk->click();
        QVERIFY(applyEnabled());
        QVERIFY(m_dialog->SaveSettings());
        QVERIFY(obs_source_push_to_talk_enabled(mic));
        // Push-to-mute was set outside the dialog and has to survive the save of the other box.
        QVERIFY(obs_source_push_to_mute_enabled(mic));

        // Removal is announced to listeners first and the test's own reference is dropped after
        // it; the row has to vanish while the dialog stays open.
        obs_source_remove(mic);
        mic = nullptr;
        QTRY_VERIFY(!rowLabels().contains(QStringLiteral("setav mic")));
    }

    void immersiveLayout_data()
    {
        QTest::addColumn<bool>("immersive");
        QTest::newRow("ordinary") << false;
        QTest::newRow("immersive") << true;
    }
    void immersiveLayout()
    {
        QFETCH(bool, immersive);
        // Set before open(), because the pages are laid out for one mode or the other when the
        // dialog is built. cleanup() turns it off again.
        tvc_set_immersive_audio(immersive);
        config_set_uint(m_profile, "Audio", "SampleRate", 44100);
        config_set_string(m_profile, "Audio", "ChannelSetup", "Stereo");
        open();
        QWidget *streamTracks = ui()->find<QWidget>("immersiveAudioStreaming");
        QWidget *tracks = ui()->find<QWidget>("groupBox_22");
        QVERIFY(streamTracks && tracks);
        // isHidden() asks for the widget's own flag, so it gives an answer although the dialog is
        // not shown.
        QCOMPARE(streamTracks->isHidden(), !immersive);
        QCOMPARE(tracks->isHidden(), immersive);
        if (!immersive) {
            // Ordinary mode offers seven layouts and shows the stored 44.1 kHz, while immersive
            // mode below replaces both lists by a single fixed entry.
            QCOMPARE(ui()->channelSetup->count(), 7);
            QCOMPARE(ui()->sampleRate->currentText(), QStringLiteral("44.1 kHz"));
            return;
        }
        QCOMPARE(itemsOf(ui()->channelSetup), QStringList{TVCApp::LocaleText("Binaural (2.0)")});
        QCOMPARE(itemsOf(ui()->sampleRate), QStringList{QStringLiteral("48 kHz")});
        QCOMPARE(ui()->sampleRate->currentText(), QStringLiteral("48 kHz"));
        // A list with one entry cannot be changed by hand, so both controls are marked here to
        // make the page write them.
        ui()->sampleRate->setProperty("changed", true);
        ui()->channelSetup->setProperty("changed", true);
        m_dialog->WriteAudioPage();
        QCOMPARE(config_get_uint(m_profile, "Audio", "SampleRate"), 48000u);
        // The layout is stored under its fixed name Stereo and not as the translated "Binaural
        // (2.0)" shown in the list, so ordinary mode can read it later.
        QCOMPARE(QString::fromUtf8(config_get_string(m_profile, "Audio", "ChannelSetup")), QStringLiteral("Stereo"));
    }

    // A custom server with credentials is read from the window's service and written back as a
    // new one; without authentication no credentials are written.
    void customStreamService()
    {
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_string(settings, "server", "rtmp://127.0.0.1:1935/live");
        obs_data_set_string(settings, "key", "setav-key");
        obs_data_set_bool(settings, "use_auth", true);
        obs_data_set_string(settings, "username", "ana");
        obs_data_set_string(settings, "password", "s3cret");
        OBSServiceAutoRelease custom = obs_service_create("rtmp_custom", "default_service", settings, nullptr);
        // The dialog starts from the service the window holds when it is opened, so this has to
        // come before open().
        m_main->SetService(custom);
        open();
        // The custom entry stands at the top of the service list, ahead of the listed ones.
        QCOMPARE(ui()->service->currentIndex(), 0);
        QCOMPARE(ui()->customServer->text(), QStringLiteral("rtmp://127.0.0.1:1935/live"));
        QCOMPARE(ui()->key->text(), QStringLiteral("setav-key"));
        QVERIFY(ui()->useAuth->isChecked());
        QCOMPARE(ui()->authUsername->text(), QStringLiteral("ana"));
        QCOMPARE(ui()->authPw->text(), QStringLiteral("s3cret"));
        QCOMPARE(ui()->authPw->echoMode(), QLineEdit::Password);
        QVERIFY(ui()->authUsername->isVisibleTo(ui()->streamPage));
        QVERIFY(!ui()->getStreamKeyButton->isVisibleTo(ui()->streamPage));
        QVERIFY(!ui()->connectAccount2->isVisibleTo(ui()->streamPage));
        // Filling in the address, the key and the credentials must not count as edits.
        QVERIFY(!applyEnabled());

        ui()->key->setText(QStringLiteral("changed-key"));
        QVERIFY(applyEnabled());
        // Builds a service from the controls as they stand, edits included, and leaves the
        // window's own service alone. The caller releases the result.
        OBSServiceAutoRelease temp = m_dialog->SpawnTempService();
        QVERIFY(temp);
        QCOMPARE(QString::fromUtf8(obs_service_get_type(temp)), QStringLiteral("rtmp_custom"));
        OBSDataAutoRelease tempSettings = obs_service_get_settings(temp);
        QCOMPARE(QString::fromUtf8(obs_data_get_string(tempSettings, "key")), QStringLiteral("changed-key"));
        // The window's service stays until the save.
        OBSDataAutoRelease before = obs_service_get_settings(m_main->GetService());
        QCOMPARE(QString::fromUtf8(obs_data_get_string(before, "key")), QStringLiteral("setav-key"));

        // Switching authentication off hides the name and password fields, and the save below has
        // to leave their values out although the old service still carried them.
        ui()->useAuth->setChecked(false);
        QVERIFY(!ui()->authUsername->isVisibleTo(ui()->streamPage));
        m_dialog->saveStreamSettings();
        OBSDataAutoRelease saved = obs_service_get_settings(m_main->GetService());
        QCOMPARE(QString::fromUtf8(obs_data_get_string(saved, "key")), QStringLiteral("changed-key"));
        QCOMPARE(QString::fromUtf8(obs_data_get_string(saved, "server")), QStringLiteral("rtmp://127.0.0.1:1935/live"));
        QCOMPARE(obs_data_get_bool(saved, "use_auth"), false);
        // Tests that the keys are absent, which reading them as text could not show: a missing key
        // and an empty one both read as an empty string.
        QVERIFY(!obs_data_has_user_value(saved, "username"));
        QVERIFY(!obs_data_has_user_value(saved, "password"));
    }

    // A listed service: a stored name and server the plug-in does not list show as extra items
    // and are written back unchanged; the key link follows the service.
    void listedStreamService()
    {
        // Neither this service nor its server is known to the plug-in, so the dialog has to carry
        // both through without replacing them by listed ones.
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_string(settings, "service", "Nowhere TV");
        obs_data_set_string(settings, "server", "rtmp://nowhere.invalid/app");
        obs_data_set_string(settings, "key", "listed-key");
        OBSServiceAutoRelease listed = obs_service_create("rtmp_common", "default_service", settings, nullptr);
        m_main->SetService(listed);
        open();
        // The item data sets the special entries apart: 2 marks the custom entry at the top and 1
        // the "show all" entry at the bottom.
        QCOMPARE(ui()->service->itemData(0).toInt(), 2);
        QCOMPARE(ui()->service->itemData(ui()->service->count() - 1).toInt(), 1);
        // The unknown name is inserted right after the custom entry, which puts it at index 1; its
        // server goes to the front of the server list.
        QCOMPARE(ui()->service->currentIndex(), 1);
        QCOMPARE(ui()->service->currentText(), QStringLiteral("Nowhere TV"));
        QCOMPARE(ui()->server->currentIndex(), 0);
        QCOMPARE(ui()->server->currentText(), QStringLiteral("rtmp://nowhere.invalid/app"));
        QVERIFY(ui()->serverStackedWidget->currentWidget() == ui()->servicePage);
        QVERIFY(!ui()->useAuth->isVisibleTo(ui()->streamPage));
        QVERIFY(!ui()->getStreamKeyButton->isVisibleTo(ui()->streamPage));

        // Saved without any edit, so every value checked below has to match what was stored
        // before, and the type must not turn into the custom one.
        m_dialog->saveStreamSettings();
        OBSDataAutoRelease saved = obs_service_get_settings(m_main->GetService());
        QCOMPARE(QString::fromUtf8(obs_service_get_type(m_main->GetService())), QStringLiteral("rtmp_common"));
        QCOMPARE(QString::fromUtf8(obs_data_get_string(saved, "service")), QStringLiteral("Nowhere TV"));
        QCOMPARE(QString::fromUtf8(obs_data_get_string(saved, "server")), QStringLiteral("rtmp://nowhere.invalid/app"));
        QCOMPARE(QString::fromUtf8(obs_data_get_string(saved, "key")), QStringLiteral("listed-key"));

        const int twitch = ui()->service->findText(QStringLiteral("Twitch"));
        // Greater than 0 rules out both a failed search, which gives -1, and the custom entry at
        // index 0.
        QVERIFY2(twitch > 0, qPrintable(itemsOf(ui()->service).join(',')));
        ui()->service->setCurrentIndex(twitch);
        QVERIFY(ui()->server->count() > 0);
        QVERIFY(ui()->getStreamKeyButton->isVisibleTo(ui()->streamPage));
        QVERIFY(ui()->getStreamKeyButton->toolTip().contains(QLatin1String("twitch.tv")));

        // "Show all" lists every service sorted, keeping the chosen one.
        const int before = ui()->service->count();
        // Choosing the last entry works as a command: the list is filled again and the selection
        // returns to the service chosen before. The "show all" entry itself goes away, so the new
        // count may be one smaller if nothing else was added.
        ui()->service->setCurrentIndex(ui()->service->count() - 1);
        // Closes the list in case choosing "show all" left it open.
        ui()->service->hidePopup();
        QVERIFY(ui()->service->count() >= before - 1);
        QCOMPARE(ui()->service->currentText(), QStringLiteral("Twitch"));
        // mid(1) leaves out the custom entry, which stays on top and takes no part in the sorting.
        QStringList all = itemsOf(ui()->service).mid(1);
        QStringList sorted = all;
        // QString compares by character code here, so capitals come before small letters, and the
        // dialog's list has to follow the same order.
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(all, sorted);
        QVERIFY(ui()->service->findData(1) < 0);

        // A stored empty name selects the first listed service and inserts nothing.
        obs_data_set_string(settings, "service", "");
        OBSServiceAutoRelease unnamed = obs_service_create("rtmp_common", "default_service", settings, nullptr);
        m_main->SetService(unnamed);
        open();
        // The name from the earlier service is gone and no blank entry has taken its place; index
        // 1 is then the first listed service.
        QVERIFY(ui()->service->findText(QStringLiteral("Nowhere TV")) < 0);
        QVERIFY(ui()->service->findText(QString()) < 0);
        QCOMPARE(ui()->service->currentIndex(), 1);
    }

    // The next recording after a save has the chosen size and rate; while it runs, a reopened
    // dialog locks the resolution groups and the audio format.
    void recordingTakesSavedVideo()
    {
        setVideo(1280, 720, 1280, 720);
        open();
        typeText(ui()->outputResolution, QStringLiteral("640x360"));
        // Index 1 is the whole-number rate, so the 24 typed below is what counts and not the
        // common or fractional values left in the profile.
        ui()->fpsType->setCurrentIndex(1);
        ui()->fpsInteger->setValue(24);
        QVERIFY(m_dialog->SaveSettings());
        m_dialog.reset();
        // The video is reset before the outputs, so the outputs are set up again on the new size
        // and rate.
        QCOMPARE(m_main->ResetVideo(), OBS_VIDEO_SUCCESS);
        m_main->ResetOutputs();

        const QString folder = tvc::test::TestEnvironment::root() + QStringLiteral("/recordings");
        // Emptied before the recording starts, so that the single file expected at the end can
        // only come from this test.
        QDir(folder).removeRecursively();
        QVERIFY(QDir().mkpath(folder));
        // Fetched after ResetOutputs, since that call may replace the handler and leave an older
        // pointer dangling.
        BasicOutputHandler *handler = m_main->GetOutputHandler();
        QVERIFY(handler);
        QVERIFY(handler->StartRecording());
        // 48 frames are two seconds at 24 frames per second, enough to probe; the limit of a
        // minute is for slow machines.
        QVERIFY(tvc::test::waitFor([handler]() { return obs_output_get_total_frames(handler->fileOutput) >= 48; }, 60000));

        // Opened while the recording runs, because the locking is checked on a dialog that reads
        // its state at that moment.
        open();
        QVERIFY(!ui()->groupBoxViewResolution->isEnabled());
        QVERIFY(!ui()->groupBoxOutputResolutionFps->isEnabled());
        QVERIFY(!ui()->sampleRate->isEnabled());
        QVERIFY(!ui()->channelSetup->isEnabled());
        m_dialog.reset();

        handler->StopRecording(true);
        // The file is complete only once the output has stopped; probing it earlier could meet an
        // unfinished one.
        QVERIFY(tvc::test::waitFor([handler]() { return !handler->Active(); }, 60000));
        const QStringList files = QDir(folder).entryList({QStringLiteral("*.mkv")}, QDir::Files);
        QCOMPARE(files.size(), 1);
        const QString path = QDir(folder).filePath(files.first());
        QString why;
        QVERIFY2(tvc::test::hasH264AndAac(tvc::test::probeStreams(path), 640, 360, &why), qPrintable(why));
        QProcess probe;
        // Asks for the frame rate of the first video stream and drops keys and wrappers, so the
        // whole output is the bare fraction and can be compared as it is.
        probe.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                                                 QStringLiteral("v:0"), QStringLiteral("-show_entries"),
                                                 QStringLiteral("stream=r_frame_rate"), QStringLiteral("-of"),
                                                 QStringLiteral("default=noprint_wrappers=1:nokey=1"), path});
        QVERIFY(probe.waitForFinished(60000));
        QCOMPARE(QString::fromUtf8(probe.readAllStandardOutput().trimmed()), QStringLiteral("24/1"));

        open();
        // The locks belong to the running output and are not stored, so a dialog opened after it
        // offers the groups again.
        QVERIFY(ui()->groupBoxViewResolution->isEnabled());
        QVERIFY(ui()->sampleRate->isEnabled());
    }

    // ---- back to a surround layout, the capped lists offer every rate again
    void surroundRefillsBitrateLists()
    {
        QStringList served;
        // The expected list is built from the encoders' own map, because here, unlike in the cap
        // test above, the dialog's real lists are compared.
        for (const auto &[rate, encoder] : GetAudioBitrateMap())
            served << QString::number(rate);
        // Without a rate above 320 the cap would have nothing to remove and the refill nothing to
        // bring back.
        QVERIFY2(served.contains(QStringLiteral("384")), qPrintable(served.join(',')));
        config_set_string(m_profile, "Audio", "ChannelSetup", "5.1");
        // 160 is allowed in stereo and in surround, so neither change of layout has a reason to
        // move the choice.
        config_set_uint(m_profile, "AdvOut", "Track1Bitrate", 160);
        open();
        const int stereo = ui()->channelSetup->findText(QStringLiteral("Stereo"));
        const int fiveOne = ui()->channelSetup->currentIndex();
        QCOMPARE(ui()->channelSetup->itemText(fiveOne), QStringLiteral("5.1"));
        // The array counts from 0 and the profile keys from 1, so entry 0 belongs to
        // Track1Bitrate.
        QComboBox *track = ui()->advOutTrackBitrate[0];
        QCOMPARE(itemsOf(track), served);

        ui()->channelSetup->setCurrentIndex(stereo);
        // The cap is the served rate nearest to 320, so the check holds also where the encoders do
        // not offer exactly 320.
        QCOMPARE(itemsOf(track).constLast(), QString::number(NearestAvailableAudioBitrate(320)));
        // Created after the switch to stereo, so the single question counted below is the one for
        // going back to surround.
        tvc::test::ModalAnswerer answerer;
        answerer.answer = QDialogButtonBox::Yes;
        ui()->channelSetup->setCurrentIndex(fiveOne);
        QCOMPARE(answerer.texts.size(), 1);
        QCOMPARE(itemsOf(track), served);
        QCOMPARE(itemsOf(ui()->simpleOutputABitrate), served);
        // The refill keeps the choice and is no edit of its own.
        QCOMPARE(track->currentText(), QStringLiteral("160"));
        QCOMPARE(track->property("changed").toBool(), false);
        // The refilled items have to get their tool tips again too, since these are kept on the
        // items and vanish with the old ones.
        QCOMPARE(track->itemData(0, Qt::ToolTipRole).toString().isEmpty(), false);
    }
};

TVC_TEST_MAIN_STUDIO(tst_settings_setav)

#include "tst_settings_setav.moc"
