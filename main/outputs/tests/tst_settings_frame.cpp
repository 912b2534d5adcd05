// The settings dialog's frame over the real main window, libobs and a real recording: change
// tracking and the change slots, page selection, the alert strip, OK/Apply/Cancel, the close
// question and the account codes, the step log, the guard against recording-related changes
// while recording, and the reset of every setting, and one edit's way from the dialog into a
// recording.
#include "LogCapture.h"
#include "MediaProbe.h"
#include "ModalAnswerer.h"
#include "OutputsTestStage.h"
#include "TestEnvironment.h"
#include "TestWait.h"

#include "BasicOutputHandler.h"
#include "TVCApp.h"
#include "TVCBasic.h"
#include "TVCBasicSettings.h"
#include "TVCBasicSettingsForm.h"
#include "TVCMainView.h"
#include "log-setup.h"
#include "TestWindowWait.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QtTest>
#include <qpa/qwindowsysteminterface.h>

#include <obs.hpp>
#include <util/config-file.h>

#include <chrono>
#include <memory>

// Drives the real settings dialog through its widgets and checks what comes of it in the dialog,
// the log, the profile config, the main window and a recorded file. One stage, one main window and
// one profile config serve all test functions, while openDialog gives each test its own dialog.
// Message boxes are met by a ModalAnswerer, which has to exist before the action that opens them.
// A test that records must stop and wait until the handler is inactive, since a running recording
// locks controls for the tests after it. Config values also outlive a test, so tests that depend
// on one set it first.
class TVCAppTestAccess {
public:
    static void setMainWindow(TVCBasic *main) { App()->mainWindow = main; }
};

namespace {

using tvc::test::ModalAnswerer;
// Upper limit of one minute for the waits on a recording's start, frames and stop, which depend on
// real encoders and on the disk.
constexpr int kPatienceMs = 60000;

// Expected texts are looked up in the running locale, so the comparisons hold whatever language
// the test runs in.
QString text(const char *key)
{
    return TVCApp::LocaleText(key);
}

} // namespace

class tst_settings_frame : public QObject {
    Q_OBJECT

    tvc::test::OutputsTestStage m_stage;
    // The main window is built on this frame, so the frame is made first and deleted last.
    TVCMainView *m_frame = nullptr;
    TVCBasic *m_main = nullptr;
    // The main window's profile config, shared by the tests: they write starting values into it
    // and read back what the dialog saved. It is not closed here.
    config_t *m_profile = nullptr;
    QString m_profileFolder;

    // The real dialog on its general page, automatic updates off; its language list holds the
    // running locale, selected, and one other.
    std::unique_ptr<TVCBasicSettings> openDialog()
    {
        // Off is a fixed starting point: one click on the check box always turns it on, which
        // frameActions relies on when it looks for a checked box after a refused close.
        config_set_bool(GetGlobalConfig(), "General", "EnableAutoUpdates", false);
        auto dialog = std::make_unique<TVCBasicSettings>(nullptr);
        auto *language = dialog->form()->find<QComboBox>("language");
        // Filling the list and choosing the locale must not count as edits, or the dialog would
        // start with a changed mark and an enabled Apply button. The blocker lasts until the
        // function returns.
        const QSignalBlocker blocker(language);
        const QString locale = QString::fromUtf8(App()->GetLocale());
        if (language->findData(locale) < 0)
            language->addItem(QStringLiteral("Current"), locale);
        language->setCurrentIndex(language->findData(locale));
        // Gives the tests a language to switch to that differs from the running one, whatever
        // entries the dialog filled in itself.
        if (language->findData(QStringLiteral("xx-XX")) < 0)
            language->addItem(QStringLiteral("Other"), QStringLiteral("xx-XX"));
        dialog->SetCurrentPage(QStringLiteral("General"), QString());
        dialog->show();
        // Handles the events posted by show(), so that callers start from a dialog that has been
        // laid out.
        QCoreApplication::processEvents();
        return dialog;
    }

    // The other of the two sample rates.
    static int otherRate(QComboBox *rate) { return rate->currentIndex() == 0 ? 1 : 0; }

    // Clicking the box's own button takes the same way through the dialog as a user's click. The
    // button belongs to the box; callers must not delete it.
    static QPushButton *button(TVCBasicSettings *dialog, QDialogButtonBox::StandardButton which)
    {
        return dialog->form()->buttonBox->button(which);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "libobs needs an X display");
        tvc_log_setup("settings-frame-session", "settings-frame-sub", "talvocast-pc", "", std::chrono::steady_clock::now());
        const QString user = tvc::test::TestEnvironment::userFolder();
        for (const char *folder : {"kelto_shopping", "Cache", "plugin_config"})
            QVERIFY(QDir().mkpath(user + QLatin1Char('/') + QLatin1String(folder)));
        // The folders above are made first, so they are in place when the global config is set up.
        QVERIFY(App()->InitGlobalConfig());
        config_set_string(GetGlobalConfig(), "Basic", "ProfileDir", "frame");
        QVERIFY(m_stage.start());
        tvc::test::OutputsTestStage::registerTestVirtualCam();

        m_frame = new TVCMainView(nullptr, TVCDpiHelper());
        m_main = new TVCBasic(m_frame, TVCDpiHelper());
        TVCOutputsTestAccess::collectionLoaded(m_main);
        TVCAppTestAccess::setMainWindow(m_main);
        // The last part repeats the ProfileDir set above; the two must stay the same, because
        // resetAll writes and looks for the profile's files under this path.
        m_profileFolder = user + QStringLiteral("/basic/profiles/frame");
        m_profile = tvc::test::OutputsTestStage::simpleProfile(
            m_main, m_profileFolder, tvc::test::TestEnvironment::root() + QStringLiteral("/recordings"));
        QVERIFY(m_profile);
        QVERIFY(m_main->GetOutputHandler());
    }

    void cleanupTestCase()
    {
        // A failed check returns from its test at once and can leave a recording running. It is
        // stopped here, and the wait keeps the handler's window alive until the output has ended.
        if (BasicOutputHandler *handler = m_main->GetOutputHandler(); handler && handler->RecordingActive()) {
            handler->StopRecording(true);
            tvc::test::waitFor([handler]() { return !handler->Active(); }, kPatienceMs);
        }
        // Cleared before the delete, so App() does not hold a pointer to a destroyed window.
        TVCAppTestAccess::setMainWindow(nullptr);
        delete m_main;
        m_main = nullptr;
        delete m_frame;
        // Objects waiting for deleteLater() are destroyed now, before the stage is stopped, since
        // no event loop would get to them in between.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_stage.stop();
    }

    // Tracked controls start unmarked; a change marks its control and page and offers Apply; a
    // restart-needing change shows its error until it is undone; reading the pages again clears
    // the marks.
    void tracking()
    {
        auto dialog = openDialog();
        Ui_TVCBasicSettings *ui = dialog->form();
        auto *updates = ui->find<QCheckBox>("enableAutoUpdates");
        auto *rate = ui->find<QComboBox>("sampleRate");
        // Compared with QVariant(false) rather than through toBool(): a control without the
        // property gives an invalid QVariant, which toBool() would also turn into false. So this
        // proves that the control is tracked.
        for (const char *name : {"language", "enableAutoUpdates", "simpleOutputPath", "sampleRate", "colorFormat", "key"})
            QCOMPARE(ui->find<QWidget>(name)->property("changed"), QVariant(false));
        QVERIFY(!button(dialog.get(), QDialogButtonBox::Apply)->isEnabled());
        QCOMPARE(dialog->ChangedPagesText(), QString());

        updates->click();
        QVERIFY(updates->property("changed").toBool());
        QVERIFY(button(dialog.get(), QDialogButtonBox::Apply)->isEnabled());
        auto *format = ui->find<QComboBox>("colorFormat");
        // Moves to an index other than the current one, because setting the same index again emits
        // no change signal.
        format->setCurrentIndex(format->currentIndex() == 0 ? 1 : 0);
        ui->find<QLineEdit>("key")->setText(QStringLiteral("k"));
        const int storedRate = rate->currentIndex();
        rate->setCurrentIndex(otherRate(rate));
        // One edit on each of four pages. The pages are listed in a fixed order and not in the
        // order of the edits: the colour format was changed second, yet "advanced" comes last.
        QCOMPARE(dialog->ChangedPagesText(), QStringLiteral("general, stream 1, audio, advanced"));
        // Level 0 is an error and level 1 a warning, here and in the other alert calls.
        QCOMPARE(dialog->AlertText(0, ui->audioPage), text("Basic.Settings.ProgramRestart"));
        rate->setCurrentIndex(storedRate);
        QCOMPARE(dialog->AlertText(0, ui->audioPage), QString());

        // The check box, the colour format and the key still hold their edits here, so it is the
        // loading and not an undo that clears their marks.
        dialog->LoadSettings(false);
        for (const char *name : {"enableAutoUpdates", "sampleRate", "colorFormat", "key"})
            QCOMPARE(ui->find<QWidget>(name)->property("changed"), QVariant(false));
    }

    void pageSelection_data()
    {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<int>("row");
        QTest::newRow("general") << QStringLiteral("General") << 0;
        QTest::newRow("output") << QStringLiteral("Output") << 1;
        QTest::newRow("video opens the view page") << QStringLiteral("Video") << 3;
        // A name without a page of its own falls back to the first page, as an empty one does.
        QTest::newRow("other") << QStringLiteral("Hotkeys") << 0;
        QTest::newRow("none") << QString() << 0;
    }

    void pageSelection()
    {
        QFETCH(QString, tab);
        QFETCH(int, row);
        auto dialog = openDialog();
        // Starts from row 1, so the rows that expect 0 or 3 show a real move; from the general
        // page, a call that did nothing would pass for row 0.
        dialog->SetCurrentPage(QStringLiteral("Output"), QString());
        dialog->SetCurrentPage(tab, QString());
        // The list and the page stack are separate widgets, so both are checked to have moved
        // together.
        QCOMPARE(dialog->form()->listWidget->currentRow(), row);
        QCOMPARE(dialog->form()->settingsPages->currentIndex(), row);
    }

    // Errors stack newest first above the warnings; an entry shows only on its control's page
    // (on the output page: in its mode and advanced tab) and with a text; the strip follows.
    void alerts()
    {
        auto dialog = openDialog();
        Ui_TVCBasicSettings *ui = dialog->form();
        auto *simple = ui->find<QWidget>("simpleOutputModeContainer");
        auto *advanced = ui->find<QWidget>("advOutputModeContainer");
        auto *streamTab = ui->find<QWidget>("outputSettingsAdvStreamTab");
        auto *recordTab = ui->find<QWidget>("outputSettingsAdvRecordTab");
        // These two controls exist only to carry alerts. Where they are parented decides when
        // their alerts may show, and the parents delete them together with the dialog.
        auto *simpleControl = new QWidget(simple);
        auto *recordControl = new QWidget(recordTab);
        QWidget *updates = ui->find<QWidget>("enableAutoUpdates");
        QWidget *language = ui->find<QWidget>("language");

        dialog->SetAlertMessage(0, updates, QStringLiteral("first error"));
        dialog->SetAlertMessage(1, language, QStringLiteral("a warning"));
        dialog->SetAlertMessage(0, language, QStringLiteral("second error"));
        dialog->SetAlertMessage(0, ui->find<QWidget>("key"), QStringLiteral("stream error"));
        // The pages' own alerts are left out.
        const QStringList ours = {"stream error", "second error", "first error", "a warning", "simple", "record"};
        QStringList order;
        // Walks the layout and not the visible labels, because the order must also hold for hidden
        // entries. Items without a widget give null and are passed over by the cast.
        for (int i = 0; i < ui->alertMessageFrameLayout->count(); ++i)
            if (auto *label = qobject_cast<QLabel *>(ui->alertMessageFrameLayout->itemAt(i)->widget()))
                if (ours.contains(label->text()))
                    order << label->text();
        // "stream error" was set last and stands on top. "a warning" was set before "second error"
        // but stays at the bottom, since errors go above warnings whatever the order of the calls.
        QCOMPARE(order, (QStringList{"stream error", "second error", "first error", "a warning"}));

        // Collects the texts that are not hidden. isHidden() looks at the label's own state,
        // whereas isVisible() would also depend on each parent being shown. The result is sorted
        // because the order has been checked already.
        auto shown = [ui, &ours]() {
            QStringList texts;
            for (QLabel *label : ui->alertMessageFrame->findChildren<QLabel *>(QStringLiteral("alertMessageLabel")))
                if (!label->isHidden() && ours.contains(label->text()))
                    texts << label->text();
            texts.sort();
            return texts;
        };
        // "stream error" is set but missing here: its control is not on the general page, which is
        // the one showing.
        QCOMPARE(shown(), (QStringList{"a warning", "first error", "second error"}));
        QVERIFY(!ui->alertMessageFrame->isHidden());
        // An alert is found by its level and control together, so the language box, which has an
        // error and a warning, needs two calls.
        dialog->ClearAlertMessage(0, updates);
        dialog->ClearAlertMessage(0, language);
        dialog->ClearAlertMessage(1, language);
        QCOMPARE(shown(), QStringList());
        // The stream error still exists at this point, so the strip hides as soon as nothing is
        // left to show on the current page, not only when no alerts remain.
        QVERIFY(ui->alertMessageFrame->isHidden());

        dialog->SetAlertMessage(0, simpleControl, QStringLiteral("simple"));
        dialog->SetAlertMessage(0, recordControl, QStringLiteral("record"));
        // The dialog is still on the general page, and both controls are on the output page.
        QCOMPARE(shown(), QStringList());
        struct Case {
            bool advancedMode;
            bool recordTabShown;
            QStringList expected;
        };
        // In simple mode the record alert stays away although its tab is marked as shown, because
        // the advanced container around it is hidden. Advanced mode with the stream tab shows
        // neither; with the record tab it shows only "record".
        for (const Case &step : {Case{false, true, {"simple"}}, Case{true, false, {}}, Case{true, true, {"record"}}}) {
            simple->setVisible(!step.advancedMode);
            advanced->setVisible(step.advancedMode);
            streamTab->setVisible(!step.recordTabShown);
            recordTab->setVisible(step.recordTabShown);
            dialog->SetCurrentPage(QStringLiteral("Output"), QString());
            // The containers were switched by hand and not through the mode controls, so the strip
            // has to be told to work out again what it shows.
            dialog->UpdateAlertMessages();
            QCOMPARE(shown(), step.expected);
        }
    }

    void frameActions_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("editLanguage");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<bool>("asked");
        // For rows that stay open the result column is only a filler, since the code is compared
        // only after the dialog has closed.
        const int none = QDialogButtonBox::NoButton;
        QTest::newRow("Cancel") << "cancel" << none << false << true << 1 << false << false;
        QTest::newRow("OK") << "ok" << none << false << true << -1 << true << false;
        QTest::newRow("Apply") << "apply" << none << false << false << 0 << true << false;
        QTest::newRow("close, Yes") << "close" << int(QDialogButtonBox::Yes) << false << true << 0 << true << true;
        // The same way out as the row above, but the saved language change turns the code from 0
        // into 1280, the code for a restart.
        QTest::newRow("close, Yes to a language change") << "close" << int(QDialogButtonBox::Yes) << true << true
                                                         << 1280 << true << true;
        QTest::newRow("close, No") << "close" << int(QDialogButtonBox::No) << false << true << 0 << false << true;
        QTest::newRow("close, Cancel") << "close" << int(QDialogButtonBox::Cancel) << false << false << 0 << false
                                       << true;
        // -1 is no button: the question is closed without a choice, which must count as Cancel and
        // keep the dialog open.
        QTest::newRow("close, dismissed") << "close" << -1 << false << false << 0 << false << true;
        QTest::newRow("language, Yes") << "ok" << int(QDialogButtonBox::Yes) << true << true << 1280 << true << true;
        // No refuses only the restart. The settings are saved all the same and the dialog ends
        // with the plain OK code.
        QTest::newRow("language, No") << "ok" << int(QDialogButtonBox::No) << true << true << -1 << true << true;
        QTest::newRow("account log-out") << "done3" << none << false << true << 3 << false << false;
        QTest::newRow("account deleted") << "done4" << none << false << true << 4 << false << false;
        // The sample rate needs a restart as well, but it has its own code and no question is
        // asked.
        QTest::newRow("sample rate") << "rate" << none << false << true << 1281 << true << false;
    }

    // Each way out of the dialog, with one edit made: whether it closed, with which code,
    // whether it saved and whether it asked first.
    void frameActions()
    {
        QFETCH(QString, action);
        QFETCH(int, answer);
        QFETCH(bool, editLanguage);
        QFETCH(bool, closed);
        QFETCH(int, result);
        QFETCH(bool, saved);
        QFETCH(bool, asked);

        auto dialog = openDialog();
        Ui_TVCBasicSettings *ui = dialog->form();
        if (action == QLatin1String("rate"))
            ui->find<QComboBox>("sampleRate")->setCurrentIndex(otherRate(ui->find<QComboBox>("sampleRate")));
        else
            ui->find<QCheckBox>("enableAutoUpdates")->click();
        if (editLanguage)
            ui->find<QComboBox>("language")->setCurrentIndex(
                ui->find<QComboBox>("language")->findData(QStringLiteral("xx-XX")));

        // Started after the edits and before the action, so a "Settings changed" entry can only
        // come from the way out under test.
        tvc::test::LogCapture log;
        // Has to be ready before the action, because the question can open while click() or
        // close() is still running.
        ModalAnswerer answerer;
        if (answer == -1)
            answerer.closeOnly = true;
        else
            answerer.answer = QDialogButtonBox::StandardButton(answer);
        if (action == QLatin1String("cancel"))
            button(dialog.get(), QDialogButtonBox::Cancel)->click();
        else if (action == QLatin1String("ok") || action == QLatin1String("rate"))
            button(dialog.get(), QDialogButtonBox::Ok)->click();
        else if (action == QLatin1String("apply"))
            button(dialog.get(), QDialogButtonBox::Apply)->click();
        else if (action == QLatin1String("close"))
            dialog->close();
        else
            dialog->done(action == QLatin1String("done3") ? 3 : 4);
        // Lets work that the action has posted finish before the state is read.
        QCoreApplication::processEvents();

        QCOMPARE(!dialog->isVisible(), closed);
        if (closed)
            QCOMPARE(dialog->result(), result);
        // Only the common start of the entry is matched, so a save of whichever pages counts.
        QCOMPARE(log.contains(QStringLiteral("Settings changed ("), "main/setting"), saved);
        QCOMPARE(!answerer.texts.isEmpty(), asked);
        // The check box and the language are on the same page, so two edits are logged as one page
        // name.
        if (editLanguage && answer == QDialogButtonBox::No)
            QVERIFY(log.contains(QStringLiteral("Settings changed (general)"), "main/setting"));
        if (!closed && action == QLatin1String("close")) {
            // The edit stays and still counts: a later OK saves it without asking again.
            QVERIFY(ui->find<QCheckBox>("enableAutoUpdates")->isChecked());
            QVERIFY(button(dialog.get(), QDialogButtonBox::Apply)->isEnabled());
            // Forgets the question about closing, so the check at the end sees only what the later
            // OK asks.
            answerer.texts.clear();
            button(dialog.get(), QDialogButtonBox::Ok)->click();
            QVERIFY(!dialog->isVisible());
            QVERIFY(log.contains(QStringLiteral("Settings changed (general)"), "main/setting"));
            QVERIFY(answerer.texts.isEmpty());
        }
        if (action == QLatin1String("apply")) {
            // The dialog stays open after Apply, so the saved edits must no longer count as
            // pending.
            QVERIFY(!button(dialog.get(), QDialogButtonBox::Apply)->isEnabled());
            QCOMPARE(dialog->ChangedPagesText(), QString());
        }
    }

    // Steps name the control by its path from the page; a path logs only its file name and the
    // stream key never its value.
    void stepLog()
    {
        auto dialog = openDialog();
        Ui_TVCBasicSettings *ui = dialog->form();
        tvc::test::LogCapture log;
        ui->find<QCheckBox>("enableAutoUpdates")->click();
        // The folder part must not turn up in the log, while "clip.mkv" is looked for further
        // down.
        ui->find<QLineEdit>("simpleOutputPath")->setText(QStringLiteral("/home/somebody/videos/clip.mkv"));
        ui->find<QLineEdit>("key")->setText(QStringLiteral("live_secret_8d1f"));
        ui->listWidget->setCurrentRow(1);

        bool clicked = false;
        bool listClicked = false;
        // Runs through the whole log without stopping at a match, because the same loop also has
        // to look for the key and the folder in each record.
        for (const tracelog::testing::Record &record : log.records()) {
            // Type, control path and action must agree within one record; matches spread over
            // several records do not count.
            clicked |= record.type == "uiStep" && record.controls == "Settings > enableAutoUpdates CheckBox"
                       && record.action == "Click";
            listClicked |= record.type == "uiStep"
                           && QString::fromStdString(record.controls)
                                  == QStringLiteral("Settings > listWidgetItem %1").arg(text("Basic.Settings.Output"));
            // Searches the record's full JSON, so a leak is found in whichever field it sits.
            QVERIFY(record.json.find("live_secret_8d1f") == std::string::npos);
            QVERIFY(record.json.find("/home/somebody") == std::string::npos);
        }
        QVERIFY(clicked);
        QVERIFY(listClicked);
        QVERIFY(log.contains(QStringLiteral("Settings > enableAutoUpdates CheckBox checked"), "main/setting"));
        QVERIFY(log.contains(QStringLiteral("Settings > simpleOutputPath LineEdit clip.mkv"), "main/setting"));
    }

    // While a real recording runs: a listed control's change is refused with a warning naming
    // the recording, the dialog stays and the values are read again; an unlisted one saves; Reset
    // changes nothing; the output tip shows on the pages that hold output settings.
    void guardWhileRecording()
    {
        BasicOutputHandler *handler = m_main->GetOutputHandler();
        QVERIFY(handler->StartRecording());
        // Waits because the start is not taken as finished when StartRecording() returns; the lock
        // is meant to be tested on an output that is running.
        QVERIFY(tvc::test::waitFor([handler]() { return handler->RecordingActive(); }, kPatienceMs));

        auto dialog = openDialog();
        Ui_TVCBasicSettings *ui = dialog->form();
        QFile resource(QStringLiteral(":/Configs/DefaultResources/recordDisabledWidgets.json"));
        QVERIFY(resource.open(QIODevice::ReadOnly));
        const QJsonObject names = QJsonDocument::fromJson(resource.readAll()).object();
        // Adding or removing a name in the resource file means changing this number. It also
        // catches a file that fails to parse, which would give an empty object with size 0.
        QCOMPARE(names.size(), 85);
        // Every listed control of the form that tracks changes is locked, and nothing else.
        QStringList locked, expected;
        for (const QPointer<QWidget> &widget : dialog->lockedWhileActiveWidgets())
            locked << widget->objectName();
        // The file may name widgets that the form lacks or that are not tracked; these are left
        // out of the expected list. The trackSlot property marks a tracked control.
        for (QWidget *widget : dialog->findChildren<QWidget *>())
            if (names.contains(widget->objectName()) && widget->property("trackSlot").isValid())
                expected << widget->objectName();
        // The two lists are gathered in different orders, so they are sorted before they are
        // compared.
        locked.sort();
        expected.sort();
        QCOMPARE(locked, expected);
        // Two empty lists would be equal too; these names make sure that the important controls
        // really are locked.
        for (const char *name : {"colorFormat", "sampleRate", "simpleOutputPath", "outputResolution"})
            QVERIFY2(locked.contains(QLatin1String(name)), name);

        // The tip is not expected as soon as the dialog opens, so it is waited for. It is a
        // warning, level 1, on the general page.
        QVERIFY(tvc::test::waitFor([dialog = dialog.get(), ui]() {
            return dialog->AlertText(1, ui->generalPage) == text("Resolution.InputIsActived");
        }));
        QVERIFY(!ui->resetButton->isEnabled());
        // Row 2 is the audio page, where the tip must not show.
        ui->listWidget->setCurrentRow(2);
        QVERIFY(tvc::test::waitFor([dialog = dialog.get(), ui]() { return ui->alertMessageFrame->isHidden(); }));
        ui->listWidget->setCurrentRow(0);

        tvc::test::LogCapture log;
        {
            // Lives only as long as the refused saves. The OK after this block has no answerer,
            // because it is expected to go through without a question.
            ModalAnswerer answerer;
            auto *path = ui->find<QLineEdit>("simpleOutputPath");
            // This path is one of the locked controls, so the edit makes the whole save fail.
            path->setText(QStringLiteral("/tmp/elsewhere"));
            button(dialog.get(), QDialogButtonBox::Ok)->click();
            QVERIFY(tvc::test::waitFor([&answerer]() { return answerer.said(text("Resolution.InputIsActived")); }));
            QVERIFY(!answerer.said(text("Resolution.VirtualCamIsActived")));
            QVERIFY(dialog->isVisible());
            // The values are read again only after the warning has been dealt with, so the cleared
            // mark is waited for.
            QVERIFY(tvc::test::waitFor([path]() { return !path->property("changed").toBool(); }));
            QVERIFY(!button(dialog.get(), QDialogButtonBox::Apply)->isEnabled());
            QVERIFY(!log.contains(QStringLiteral("Settings changed ("), "main/setting"));

            // Yes would let a reset go ahead if it asked, so only the guard can keep the odd value
            // 4321 in place.
            answerer.answer = QDialogButtonBox::Yes;
            config_set_int(m_profile, "SimpleOutput", "VBitrate", 4321);
            // The slot is called directly because the button is disabled, and click() does nothing
            // on a disabled button.
            dialog->on_resetButton_clicked();
            QCoreApplication::processEvents();
            QCOMPARE(config_get_int(m_profile, "SimpleOutput", "VBitrate"), 4321);

            // A new language accepted for the restart neither saves nor ends the dialog when the
            // save is refused; the language edit stays for a later OK.
            auto *language = ui->find<QComboBox>("language");
            // Two edits at once: the language is not locked and leads to the restart question,
            // while the path is locked and gets the save refused afterwards.
            language->setCurrentIndex(language->findData(QStringLiteral("xx-XX")));
            path->setText(QStringLiteral("/tmp/elsewhere"));
            answerer.texts.clear();
            button(dialog.get(), QDialogButtonBox::Ok)->click();
            QVERIFY(answerer.said(text("Basic.Settings.General.language.changed")));
            QVERIFY(tvc::test::waitFor([&answerer]() { return answerer.said(text("Resolution.InputIsActived")); }));
            QVERIFY(dialog->isVisible());
            // Accepting the restart has not left its code 1280 behind; the dialog still has the
            // code it had before.
            QCOMPARE(dialog->ExitCode(), -1);
            QVERIFY(!log.contains(QStringLiteral("Settings changed ("), "main/setting"));
            QCOMPARE(language->currentData().toString(), QStringLiteral("xx-XX"));
            QVERIFY(language->property("changed").toBool());
            // Back to the running locale, so the OK below has no language change to ask about.
            language->setCurrentIndex(language->findData(QString::fromUtf8(App()->GetLocale())));
        }

        // This control is not in the locked list, so its change can be saved while the recording
        // goes on.
        ui->find<QCheckBox>("enableAutoUpdates")->click();
        button(dialog.get(), QDialogButtonBox::Ok)->click();
        QVERIFY(!dialog->isVisible());
        QVERIFY(log.contains(QStringLiteral("Settings changed (general)"), "main/setting"));

        handler->StopRecording(true);
        // The tests after this one need an unlocked dialog and outputs that can be set up again,
        // so the recording has to be fully over.
        QVERIFY(tvc::test::waitFor([handler]() { return !handler->Active(); }, kPatienceMs));
    }

    // The whole way of an edit: the output size and the video bit rate changed in the dialog
    // and saved with OK reach the next recording.
    void editReachesRecording()
    {
        // The starting values differ from the later edits: 1280x720 against 640x360, and 2500
        // against 1800. An edit that got lost on the way would therefore show.
        config_set_uint(m_profile, "Video", "BaseCX", 1280);
        config_set_uint(m_profile, "Video", "BaseCY", 720);
        config_set_uint(m_profile, "Video", "OutputCX", 1280);
        config_set_uint(m_profile, "Video", "OutputCY", 720);
        // With this quality the recording uses the stream's video bit rate, which is why VBitrate
        // is expected in the recording's encoder below.
        config_set_string(m_profile, "SimpleOutput", "RecQuality", "Stream");
        config_set_uint(m_profile, "SimpleOutput", "VBitrate", 2500);
        m_main->ResetOutputs();

        auto dialog = openDialog();
        Ui_TVCBasicSettings *ui = dialog->form();
        dialog->SetCurrentPage(QStringLiteral("Video"), QString());
        // The box is editable, so the size is typed in and need not be among its entries.
        ui->find<QComboBox>("outputResolution")->setEditText(QStringLiteral("640x360"));
        ui->find<QSpinBox>("simpleOutputVBitrate")->setValue(1800);
        QCOMPARE(dialog->ChangedPagesText(), QStringLiteral("outputs, video"));
        button(dialog.get(), QDialogButtonBox::Ok)->click();
        QVERIFY(!dialog->isVisible());
        QCOMPARE(config_get_uint(m_profile, "Video", "OutputCX"), 640u);
        QCOMPARE(config_get_uint(m_profile, "Video", "OutputCY"), 360u);
        QCOMPARE(config_get_uint(m_profile, "SimpleOutput", "VBitrate"), 1800u);

        // Fetched after the save and not before it, so that a handler replaced on the way cannot
        // leave a stale pointer here.
        BasicOutputHandler *handler = m_main->GetOutputHandler();
        QVERIFY(handler->StartRecording());
        QVERIFY(tvc::test::waitFor([handler]() { return handler->RecordingActive(); }, kPatienceMs));
        obs_output_t *file = handler->fileOutput;
        // Thirty frames make sure that the file holds real video before it is stopped and probed.
        QVERIFY(tvc::test::waitFor([file]() { return obs_output_get_total_frames(file) >= 30; }, kPatienceMs));
        // The settings come with a reference of their own, which the wrapper releases; the encoder
        // itself is only borrowed from the output.
        OBSDataAutoRelease encoder = obs_encoder_get_settings(obs_output_get_video_encoder(file));
        QCOMPARE(obs_data_get_int(encoder, "bitrate"), 1800);
        OBSDataAutoRelease settings = obs_output_get_settings(file);
        // Copied into a QString while the settings are still held, because the path is needed
        // after the recording has ended.
        const QString path = QString::fromUtf8(obs_data_get_string(settings, "path"));
        handler->StopRecording(false);
        // The file is complete only once the output has ended, so probing it earlier could fail.
        QVERIFY(tvc::test::waitFor([handler]() { return !handler->Active(); }, kPatienceMs));

        const QJsonArray streams = tvc::test::probeStreams(path);
        bool sized = false;
        for (const QJsonValue &value : streams) {
            const QJsonObject stream = value.toObject();
            // One video stream of exactly 640x360 is enough; other streams, such as audio, do not
            // match and change nothing.
            sized |= stream.value(QStringLiteral("codec_type")).toString() == QLatin1String("video")
                     && stream.value(QStringLiteral("width")).toInt() == 640
                     && stream.value(QStringLiteral("height")).toInt() == 360;
        }
        // On a failure the whole stream list is printed, which shows the size that was really
        // recorded.
        QVERIFY2(sized, QJsonDocument(streams).toJson(QJsonDocument::Compact).constData());
        QFile::remove(path);
    }

    // Reset: the keys go back to their defaults, the encoder files go and the replay buffer's
    // hotkey is Alt+R again.
    void resetAll()
    {
        // One odd value in each of several sections, and one in the global config, so the reset
        // has something to undo in both files.
        config_set_int(m_profile, "SimpleOutput", "VBitrate", 9999);
        config_set_string(m_profile, "Output", "FilenameFormatting", "custom %CCYY");
        config_set_int(m_profile, "Video", "FPSCommon", 7);
        config_set_bool(GetGlobalConfig(), "BasicWindow", "SnappingEnabled", false);
        // Both files are created first, since their absence after the reset would otherwise prove
        // nothing. Each is closed when its QFile goes out of scope.
        for (const char *name : {"streamEncoder.json", "recordEncoder.json"}) {
            QFile file(m_profileFolder + QLatin1Char('/') + QLatin1String(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("{\"bitrate\": 1234}");
        }

        auto dialog = openDialog();
        // The button is locked during a recording, so this also shows that the lock is gone from a
        // new dialog.
        QVERIFY(dialog->form()->resetButton->isEnabled());
        ModalAnswerer answerer;
        answerer.answer = QDialogButtonBox::Yes;
        dialog->on_resetButton_clicked();

        // The user value must be gone, not just overwritten with the default. The next check then
        // reads the default through the same key.
        QVERIFY(!config_has_user_value(m_profile, "SimpleOutput", "VBitrate"));
        QCOMPARE(config_get_int(m_profile, "SimpleOutput", "VBitrate"),
                 config_get_default_int(m_profile, "SimpleOutput", "VBitrate"));
        QVERIFY(!config_has_user_value(m_profile, "Output", "FilenameFormatting"));
        QVERIFY(!config_has_user_value(m_profile, "Video", "FPSCommon"));
        QVERIFY(!config_has_user_value(GetGlobalConfig(), "BasicWindow", "SnappingEnabled"));
        for (const char *name : {"streamEncoder.json", "recordEncoder.json"})
            QVERIFY(!QFile::exists(m_profileFolder + QLatin1Char('/') + QLatin1String(name)));
        // The hotkey is stored twice, as a text for display here and as a JSON binding below, and
        // the reset has to bring back both.
        QCOMPARE(QString::fromUtf8(config_get_string(m_profile, "Others", "Hotkeys.ReplayBuffer")), QStringLiteral("Alt+R"));
        const QJsonObject hotkey =
            QJsonDocument::fromJson(config_get_string(m_profile, "Hotkeys", "ReplayBuffer")).object();
        // The whole object is compared, so an extra modifier next to Alt would fail as well.
        QCOMPARE(hotkey.value(QStringLiteral("ReplayBuffer.Save")).toArray().first().toObject(),
                 (QJsonObject{{"alt", true}, {"key", "OBS_KEY_R"}}));
        QVERIFY(!button(dialog.get(), QDialogButtonBox::Apply)->isEnabled());
        // Saved: a fresh read of the file agrees.
        config_t *reread = nullptr;
        // Opens a second handle, because m_profile would show the reset even if it had never
        // reached the disk.
        QCOMPARE(config_open(&reread, (m_profileFolder + QStringLiteral("/basic.ini")).toUtf8().constData(),
                             CONFIG_OPEN_EXISTING),
                 CONFIG_SUCCESS);
        QVERIFY(!config_has_user_value(reread, "SimpleOutput", "VBitrate"));
        config_close(reread);
    }

    // ---- the open-dialog count, the studio-mode layout and the alert colours

    // A dialog counts itself while it lives; meanwhile the main window opens no second one.
    void openDialogsAreCounted()
    {
        // Dialogs of earlier tests were deleted with their unique_ptr, so a count above zero here
        // means that one was not taken off.
        QCOMPARE(m_main->SettingsDialogCount(), 0);
        {
            auto dialog = openDialog();
            QCOMPARE(m_main->SettingsDialogCount(), 1);
            // -1 tells the caller that no dialog was run, and the count of 1 afterwards shows that
            // the refused call did not add to it.
            QCOMPARE(m_main->showSettingView(QStringLiteral("General"), QString()), -1);
            QCOMPARE(m_main->SettingsDialogCount(), 1);
        }
        QCOMPARE(m_main->SettingsDialogCount(), 0);
        // One call too many at zero must leave the count at zero; below zero, the next dialog
        // would not be counted as open.
        m_main->LowerSettingsDialogCount();
        QCOMPARE(m_main->SettingsDialogCount(), 0);
    }

    // A changed portrait switch lays the studio-mode panes out again when saved.
    void portraitLayoutReachesTheWindow()
    {
        // The cast gives null for any other kind of layout, and only a box layout has the
        // direction that is checked here.
        auto *layout = qobject_cast<QBoxLayout *>(m_main->findChild<QWidget *>(QStringLiteral("previewContainer"))->layout());
        QVERIFY(layout);
        config_set_bool(GetGlobalConfig(), "BasicWindow", "StudioPortraitLayout", false);
        // Applies the value just set, so the test starts from a known direction whatever the
        // window showed before.
        m_main->ResetUI();
        QCOMPARE(layout->direction(), QBoxLayout::LeftToRight);

        auto dialog = openDialog();
        auto *portrait = dialog->form()->find<QCheckBox>("studioPortraitLayout");
        QVERIFY(!portrait->isChecked());
        portrait->click();
        // Saved directly and not with OK, so the dialog stays open for the reset below.
        QVERIFY(dialog->SaveSettings());
        QVERIFY(config_get_bool(GetGlobalConfig(), "BasicWindow", "StudioPortraitLayout"));
        QCOMPARE(layout->direction(), QBoxLayout::TopToBottom);

        // The reset brings the default back to the window too.
        ModalAnswerer answerer;
        answerer.answer = QDialogButtonBox::Yes;
        dialog->on_resetButton_clicked();
        QVERIFY(!config_get_bool(GetGlobalConfig(), "BasicWindow", "StudioPortraitLayout"));
        QCOMPARE(layout->direction(), QBoxLayout::LeftToRight);
    }

    // The dialog's theme sheet colours its alert labels by kind.
    void alertLabelsAreColouredByKind()
    {
        auto dialog = openDialog();
        Ui_TVCBasicSettings *ui = dialog->form();
        // The two controls must both be on the page that is showing, otherwise their labels would
        // stay hidden and the wait below would run out.
        dialog->SetAlertMessage(0, ui->find<QWidget>("language"), QStringLiteral("an error"));
        dialog->SetAlertMessage(1, ui->find<QWidget>("theme"), QStringLiteral("a warning"));
        QLabel *error = nullptr;
        QLabel *warning = nullptr;
        // The alert labels share one object name, so these two are told apart by their text.
        for (QLabel *label : ui->alertMessageFrame->findChildren<QLabel *>(QStringLiteral("alertMessageLabel"))) {
            if (label->text() == QLatin1String("an error"))
                error = label;
            else if (label->text() == QLatin1String("a warning"))
                warning = label;
        }
        QVERIFY(error && warning);
        QTRY_VERIFY(error->isVisible() && warning->isVisible());
        // Style sheet colours reach a widget's palette only when it is polished, so this is made
        // sure of before the colours are read.
        error->ensurePolished();
        warning->ensurePolished();
        QCOMPARE(error->palette().color(error->foregroundRole()), QColor(QStringLiteral("#ff6b6b")));
        QCOMPARE(warning->palette().color(warning->foregroundRole()), QColor(QStringLiteral("#ffc83d")));
    }

    // Every page's name in the list is set in from the left edge, the chosen one and the others.
    void pageNamesAreIndented()
    {
        auto dialog = openDialog();
        dialog->show();
        QVERIFY(tvc::test::waitForWindowExposed(dialog.get()));
        QListWidget *list = dialog->form()->listWidget;
        list->setCurrentRow(0);
        // The list's item rule has to be in the sheet before the picture is taken, or the plain
        // style would be measured.
        QTRY_VERIFY(dialog->styleSheet().contains(QStringLiteral("#listWidget::item")));
        // The viewport is grabbed and not the list, because visualItemRect() gives viewport
        // coordinates.
        const QImage shot = list->viewport()->grab().toImage();
        for (int row = 0; row < 2; ++row) {
            // Cut to the picture's area, so that no pixel outside it is asked for.
            const QRect rect = list->visualItemRect(list->item(row)).intersected(shot.rect());
            // Starts at the right edge and moves left with each bright pixel found. The inner loop
            // stops at the best column so far, so what remains is the leftmost bright pixel over
            // all lines of the row.
            int left = rect.right();
            for (int y = rect.top(); y <= rect.bottom(); ++y)
                for (int x = rect.left(); x < left; ++x)
                    if (qGray(shot.pixel(x, y)) > 120)
                        left = x;
            // The distance is measured from the row's own left edge: text that starts 15 pixels in
            // passes, 14 does not.
            QVERIFY2(left - rect.left() >= 15, qPrintable(QStringLiteral("row %1 text at %2").arg(row).arg(left - rect.left())));
        }
    }

    // The wheel over a closed combo box scrolls its page and leaves the choice as it was.
    void wheelOverAComboScrollsThePage_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("name");
        QTest::newRow("audio") << 2 << QStringLiteral("meterDecayRate");
        // In an editable box the line edit lies under the pointer, so the wheel event starts at a
        // child of the combo box.
        QTest::newRow("editable, view") << 3 << QStringLiteral("baseResolution");
        QTest::newRow("output") << 1 << QStringLiteral("simpleOutRecQuality");
    }

    void wheelOverAComboScrollsThePage()
    {
        QFETCH(int, row);
        QFETCH(QString, name);
        auto dialog = openDialog();
        dialog->form()->listWidget->setCurrentRow(row);
        auto *combo = dialog->form()->find<QComboBox>(name.toUtf8().constData());
        // With a single entry the choice could not move, and the check on the index would prove
        // nothing.
        QVERIFY(combo && combo->count() > 1);
        // From the first entry a wheel step down could move the choice to the next one, so an
        // event taken by the box would be noticed.
        combo->setCurrentIndex(0);
        QScrollArea *area = nullptr;
        // Climbs to the nearest scroll area around the box and ends with null at the top if there
        // is none.
        for (QWidget *up = combo->parentWidget(); up && !area; up = up->parentWidget())
            area = qobject_cast<QScrollArea *>(up);
        QVERIFY(area);
        // Short enough that the page scrolls, with the combo box under the pointer.
        dialog->resize(dialog->width(), qMax(dialog->minimumHeight(), 420));
        // The window system applies a new size in its own time, and the positions below are right
        // only after that.
        QVERIFY(tvc::test::waitFor([&dialog]() { return dialog->windowHandle()->height() == dialog->height(); }));
        QScrollBar *bar = area->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        bar->setValue(0);
        area->ensureWidgetVisible(combo);
        const int before = bar->value();
        // There must be room left below the starting position, or the bar could not move further
        // down.
        QVERIFY(before < bar->maximum());
        // As from the window system: only such a wheel event travels on to the parents.
        QWidget *window = combo->window();
        // The event is handed to the top-level window, so the middle of the box is given in that
        // window's coordinates.
        const QPoint at = combo->mapTo(window, combo->rect().center());
        QVERIFY(window->windowHandle());
        // An angle of -120 is one notch down on a usual wheel.
        QVERIFY(QWindowSystemInterface::handleWheelEvent(window->windowHandle(), at, window->mapToGlobal(at), QPoint(),
                                                         QPoint(0, -120), Qt::NoModifier));
        // The event is only queued by the call above; this delivers it before the results are
        // read.
        QWindowSystemInterface::flushWindowSystemEvents();
        QCOMPARE(combo->currentIndex(), 0);
        QVERIFY(bar->value() > before);
    }

    // A new language accepted for a restart while a refused save keeps the dialog open: no
    // restart code, the edits stay.
    void languageRestartWaitsForTheSave()
    {
        BasicOutputHandler *handler = m_main->GetOutputHandler();
        QVERIFY(handler->StartRecording());
        QVERIFY(tvc::test::waitFor([handler]() { return handler->RecordingActive(); }, kPatienceMs));
        auto dialog = openDialog();
        Ui_TVCBasicSettings *ui = dialog->form();
        auto *language = ui->find<QComboBox>("language");
        language->setCurrentIndex(language->findData(QStringLiteral("xx-XX")));
        auto *path = ui->find<QLineEdit>("simpleOutputPath");
        // The locked path is what gets the save refused; the language change alone would be saved
        // even now.
        path->setText(QStringLiteral("/tmp/elsewhere"));
        {
            ModalAnswerer answerer;
            answerer.answer = QDialogButtonBox::Yes;
            button(dialog.get(), QDialogButtonBox::Ok)->click();
            // Waited for inside the block, so the answerer is still there when the warning opens.
            QVERIFY(tvc::test::waitFor([&answerer]() { return answerer.said(text("Resolution.InputIsActived")); }));
        }
        QVERIFY(dialog->isVisible());
        QVERIFY(dialog->ExitCode() != 1280);
        QCOMPARE(language->currentData().toString(), QStringLiteral("xx-XX"));

        handler->StopRecording(true);
        // Leaves no recording running for whatever comes next.
        QVERIFY(tvc::test::waitFor([handler]() { return !handler->Active(); }, kPatienceMs));
    }
};

TVC_TEST_MAIN_STUDIO(tst_settings_frame)

#include "tst_settings_frame.moc"
