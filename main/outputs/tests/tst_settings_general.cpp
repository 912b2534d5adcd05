// The settings dialog's general, advanced and hotkey controls over the real main window and
// libobs: what a load shows and marks, what a save writes (key, type, only when changed), the
// theme, language and scene display lists, the monitoring device and process priority reaching
// the running program, and the hotkey page's groups, filter, pairs, rebuilds and save.
#include "ModalAnswerer.h"
#include "OutputsTestStage.h"
#include "PulseAudioServer.h"
#include "TestEnvironment.h"
#include "TestWait.h"

#include "BasicOutputHandler.h"
#include "TVCApp.h"
#include "TVCBasic.h"
#include "TVCBasicSettings.h"
#include "TVCBasicSettingsForm.h"
#include "TVCCompleter.h"
#include "TVCHotkeyEdit.h"
#include "TVCHotkeyLabel.h"
#include "TVCHotkeyWidget.h"
#include "TVCTranslator.h"
#include "global-config.h"
#include "log-setup.h"
#include "obs-ext.h"
#include "TestPaths.h"

#include <Registry.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRegularExpression>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QtTest>

#include <obs.hpp>
#include <util/config-file.h>

#include <sys/resource.h>

#include <chrono>
#include <memory>

// Builds one main window over a hand-filled profile, then drives real settings dialogs through
// their widgets and the Apply button, and checks what arrives in the two configs, in libobs and in
// the process itself. initTestCase() writes the data files, then starts the stage, the window and
// the profile; the tests open dialogs with openDialog(), save with apply() and read keys back with
// stored(). The window, the global config, the profile and libobs are shared by the tests, so a
// value one test leaves is what the next one meets. That is why several tests remove keys or set
// libobs back at their end, and why the table-driven test clears its keys before it opens a
// dialog.
class TVCAppTestAccess {
public:
    // The caller keeps ownership: cleanupTestCase() passes nullptr here before it deletes the
    // window, so that App() is not left pointing at a dead one.
    static void setMainWindow(TVCBasic *main) { App()->mainWindow = main; }
};

namespace {

// WriteOnly truncates, so an existing file is replaced. A failing QVERIFY returns from this helper
// alone: the test is marked as failed, but the caller runs on.
void writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(data);
}

QString stored(config_t *config, const char *section, const char *key)
{
    return config_has_user_value(config, section, key) ? QString::fromUtf8(config_get_string(config, section, key))
                                                       : QStringLiteral("<none>");
}

struct Key {
    // Picks the config through configOf(): true for the global config, false for the test profile.
    bool global;
    const char *section;
    const char *key;
};

// Keys written only when their control changed.
const Key kChangedOnly[] = {
    {true, "General", "Language"},
    {true, "General", "EnableAutoUpdates"},
    {true, "General", "Watermark"},
    {false, "General", "OpenStatsOnStartup"},
    {true, "BasicWindow", "SnappingEnabled"},
    {true, "BasicWindow", "SnapDistance"},
    {true, "BasicWindow", "RecordWhenStreaming"},
    {true, "BasicWindow", "MultiviewLayout"},
    {true, "BasicWindow", "MultiviewDrawNames"},
    {true, "General", "HotkeyFocusType"},
    {false, "Video", "ColorSpace"},
    {false, "Video", "ColorRange"},
    {false, "Output", "FilenameFormatting"},
    {false, "Output", "MaxRetries"},
    {false, "SimpleOutput", "RecRBPrefix"},
    {false, "Output", "NewSocketLoopEnable"},
    {false, "Audio", "MonitoringDeviceId"},
};
// Keys every save of their page writes.
const Key kGeneralAlways[] = {
    {true, "BasicWindow", "WarnBeforeStartingStream"}, {true, "BasicWindow", "WarnBeforeStoppingStream"},
    {true, "BasicWindow", "WarnBeforeStoppingRecord"}, {true, "BasicWindow", "HideProjectorCursor"},
    {true, "BasicWindow", "ProjectorAlwaysOnTop"},
};
// The rows with generalSave false expect these keys to be present and those of kGeneralAlways to
// be absent; the rows with generalSave true expect the reverse.
const Key kAdvancedAlways[] = {{true, "General", "ProcessPriority"}, {true, "General", "BrowserHWAccel"}};

} // namespace

// The private slots are run by Qt Test in the order they are declared, between initTestCase() and
// cleanupTestCase(), so moving a slot changes which config values and which process state it
// starts with.
class tst_settings_general : public QObject {
    Q_OBJECT

    TVCBasic *m_main = nullptr;
    // Started before the window is created, and stopped only after the window and its deferred
    // deletions are gone.
    tvc::test::OutputsTestStage m_stage;
    // The dialogs save into this same object, so a test can check it right after apply() without
    // opening the file again.
    config_t *m_profile = nullptr;

    config_t *configOf(const Key &key) const { return key.global ? GetGlobalConfig() : m_profile; }

    // The construction prepares the pages and reads them.
    static std::unique_ptr<TVCBasicSettings> openDialog() { return std::make_unique<TVCBasicSettings>(nullptr); }

    // Goes through the real button, and click() does nothing on a disabled one. A test must
    // therefore change a control first, or nothing is saved.
    static void apply(TVCBasicSettings *dialog)
    {
        dialog->form()->buttonBox->button(QDialogButtonBox::Apply)->click();
    }

    // Walks the layout's rows instead of using findChildren(), so the labels come in the order
    // shown and a label that has left the layout does not count. Rows without an item in the label
    // column, such as group headers, give null and are passed over.
    static QList<TVCHotkeyLabel *> hotkeyLabels(TVCBasicSettings *dialog)
    {
        QList<TVCHotkeyLabel *> shown;
        QWidget *container = dialog->form()->hotkeyScrollArea->widget();
        auto *layout = qobject_cast<QFormLayout *>(container->layout());
        for (int row = 0; row < layout->rowCount(); ++row)
            if (QLayoutItem *item = layout->itemAt(row, QFormLayout::LabelRole))
                if (auto *label = qobject_cast<TVCHotkeyLabel *>(item->widget()))
                    shown << label;
        return shown;
    }

    // The group headers in layout order.
    static QStringList hotkeyGroups(TVCBasicSettings *dialog)
    {
        // A header is known by its dynamic properties and not by its class: useFor must be
        // "QGroupBox", and groupName gives the owner's name.
        QStringList groups;
        auto *layout = qobject_cast<QFormLayout *>(dialog->form()->hotkeyScrollArea->widget()->layout());
        for (int row = 0; row < layout->rowCount(); ++row)
            if (QLayoutItem *item = layout->itemAt(row, QFormLayout::SpanningRole))
                if (item->widget() && item->widget()->property("useFor").toString() == QLatin1String("QGroupBox"))
                    groups << item->widget()->property("groupName").toString();
        return groups;
    }

    // Compares the start of the text because the row of a paired hotkey ends in " *": "Test switch
    // on" finds "Test switch on *". The first match in layout order wins, and null means no such
    // row, which some tests wait for.
    static TVCHotkeyLabel *labelNamed(TVCBasicSettings *dialog, const QString &prefix)
    {
        for (TVCHotkeyLabel *label : hotkeyLabels(dialog))
            if (label->text().startsWith(prefix))
                return label;
        return nullptr;
    }

private slots:
    // The order counts: the locale and theme files and the user folders exist before InitLocale()
    // and InitGlobalConfig(), the stage runs before the window is built, and the profile is filled
    // before ResetOutputs().
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "libobs needs an X display");
        tvc_log_setup("settings-general-session", "settings-general-sub", "talvocast-pc", "",
                      std::chrono::steady_clock::now());
        // The program's data as it finds it: two locales with their texts and three themes; the
        // user's themes folder holds two of the same names.
        const QString program = tvc::test::TestEnvironment::root() + QStringLiteral("/program");
        const QString data = program + QStringLiteral("/data/talvo-studio/");
        writeFile(data + QStringLiteral("locale.ini"),
                  "[en-US]\nName=English\nLID=1033\n[de-DE]\nName=Deutsch\nLID=1031\n");
        // The real English texts from the source tree are used, so the expected strings in the
        // tests and the search for bare keys work on what the program would show.
        QFile english(tvc::test::treePath(TVC_LOCALE_DIR "/en-US.ini"));
        QVERIFY(english.open(QIODevice::ReadOnly));
        // Only en-US gets a text file. de-DE is just an entry in locale.ini, which is enough
        // because a newly chosen language is saved and not loaded.
        writeFile(data + QStringLiteral("locale/en-US.ini"), english.readAll());
        for (const char *name : {"Dark.qss", "Blue.qss", "Light.qss"})
            writeFile(data + QStringLiteral("themes/") + QLatin1String(name), "QWidget {}\n");
        for (const char *name : {"Dark.qss", "Blue.qss"})
            writeFile(tvc::test::TestEnvironment::userFolder() + QStringLiteral("/themes/") + QLatin1String(name),
                      "QWidget {}\n");
        // The data written above lies in data/talvo-studio below this folder, so a lookup relative
        // to the working directory finds it.
        QVERIFY(QDir::setCurrent(program));
        QVERIFY(App()->InitLocale());

        const QString user = tvc::test::TestEnvironment::userFolder();
        for (const char *folder : {"kelto_shopping", "Cache", "plugin_config"})
            QVERIFY(QDir().mkpath(user + QLatin1Char('/') + QLatin1String(folder)));
        QVERIFY(App()->InitGlobalConfig());
        QVERIFY(m_stage.start());
        tvc::test::OutputsTestStage::registerTestVirtualCam();
        // Created without a parent, so cleanupTestCase() has to delete it.
        m_main = new TVCBasic(nullptr, TVCDpiHelper());
        TVCOutputsTestAccess::collectionLoaded(m_main);
        TVCAppTestAccess::setMainWindow(m_main);
        const QString profileFolder = user + QStringLiteral("/basic/profiles/general");
        QVERIFY(QDir().mkpath(profileFolder));
        m_profile = TVCOutputsTestAccess::openProfile(m_main, profileFolder + QStringLiteral("/basic.ini"));
        QVERIFY(m_profile);
        config_set_string(m_profile, "Output", "Mode", "Simple");
        config_set_string(m_profile, "SimpleOutput", "RecFormat", "mkv");
        config_set_string(m_profile, "SimpleOutput", "RecQuality", "Small");
        config_set_string(m_profile, "SimpleOutput", "FilePath",
                          (tvc::test::TestEnvironment::root() + QStringLiteral("/recordings")).toUtf8().constData());
        // The profile's defaults the pages read (the window sets them for a profile it loads).
        config_set_default_string(m_profile, "Video", "ColorFormat", "NV12");
        // Defaults are not user values: config_has_user_value() stays false for them. The dialog
        // can thus show "601" while the tests still see whether a save wrote the key.
        config_set_default_string(m_profile, "Video", "ColorSpace", "601");
        config_set_default_string(m_profile, "Video", "ColorRange", "Partial");
        config_set_default_string(m_profile, "Audio", "MonitoringDeviceId", "default");
        config_set_default_string(m_profile, "Audio", "MonitoringDeviceName", "Default");
        config_set_default_string(m_profile, "Output", "FilenameFormatting", "%CCYY-%MM-%DD %hh-%mm-%ss");
        config_set_default_string(m_profile, "Output", "BindIP", "default");
        config_set_default_uint(m_profile, "Output", "MaxRetries", 20);
        config_set_default_uint(m_profile, "Output", "RetryDelay", 10);
        config_set_default_uint(m_profile, "Output", "DelaySec", 20);
        config_set_default_string(m_profile, "SimpleOutput", "RecRBPrefix", "Replay");
        config_set_bool(m_profile, "SimpleOutput", "RecRB", true);
        // Binds Alt+R to the replay buffer's save. hotkeySaveAndReplayBufferMessage() removes this
        // text before it opens its dialog, so the Alt+R it then finds comes from the binding
        // libobs holds and not from this key.
        config_set_string(m_profile, "Hotkeys", "ReplayBuffer",
                          R"({"ReplayBuffer.Save":[{"alt":true,"key":"OBS_KEY_R"}]})");
        // Comes after the profile is filled because the outputs are to follow it: RecRB is true
        // above, and the check below needs a replay buffer to exist.
        m_main->ResetOutputs();
        QVERIFY(m_main->GetOutputHandler());
        QVERIFY(m_main->GetOutputHandler()->replayBuffer);
    }

    void cleanupTestCase()
    {
        // m_main is null if initTestCase() stopped early, and the virtual camera still runs if
        // processPriorityAppliedWhileActive() failed halfway, so both are checked before the
        // camera is stopped.
        if (m_main && m_main->GetOutputHandler() && m_main->GetOutputHandler()->VirtualCamActive())
            m_main->GetOutputHandler()->StopVirtualCam();
        TVCAppTestAccess::setMainWindow(nullptr);
        delete m_main;
        m_main = nullptr;
        // No event loop runs here to carry out deleteLater(). Sending the deferred deletions by
        // hand gets those objects destroyed before the stage stops.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_stage.stop();
    }

    // ---- reading

    // Stored values show; nothing is marked and Apply stays off; values out of range and lists
    // filled twice behave.
    void loadShowsStoredValuesAndMarksNothing()
    {
        config_t *global = GetGlobalConfig();
        config_set_bool(global, "BasicWindow", "SnappingEnabled", false);
        config_set_double(global, "BasicWindow", "SnapDistance", 4.5);
        // 9 fits none of the five layouts, so that box ends with no selection, index -1. The other
        // odd values fall back: display method 7 among three shows the first entry, and the
        // unknown priority shows "Normal".
        config_set_int(global, "BasicWindow", "MultiviewLayout", 9);
        config_set_int(global, "BasicWindow", "SceneDisplayMethod", 7);
        config_set_string(global, "General", "ProcessPriority", "Whatever");
        config_set_string(m_profile, "Video", "ColorSpace", "709");
        config_set_string(m_profile, "Output", "BindIP", "10.9.8.7");

        auto dialog = openDialog();
        Ui_TVCBasicSettings *ui = dialog->form();
        QVERIFY(!ui->snappingEnabled->isChecked());
        // The distance is disabled while snapping is off but still shows its stored 4.5, so
        // switching snapping off does not hide or lose the value.
        QVERIFY(!ui->snapDistance->isEnabled());
        QCOMPARE(ui->snapDistance->value(), 4.5);
        QCOMPARE(ui->multiviewLayout->count(), 5);
        QCOMPARE(ui->multiviewLayout->currentIndex(), -1);
        QCOMPARE(ui->colorSpace->currentText(), QStringLiteral("709"));
        QCOMPARE(ui->processPriority->currentData().toString(), QStringLiteral("Normal"));
        // An address the machine no longer offers stays shown, selected and unusable.
        QCOMPARE(ui->bindToIP->currentIndex(), 0);
        QCOMPARE(ui->bindToIP->currentData().toString(), QStringLiteral("10.9.8.7"));
        auto *model = qobject_cast<QStandardItemModel *>(ui->bindToIP->model());
        QVERIFY(model);
        QCOMPARE(model->item(0)->flags(), Qt::NoItemFlags);

        // A second read (as a discard or reset does) keeps one of each list and finds the adapter
        // choice already gone.
        dialog->LoadSettings(false);
        QVERIFY(!ui->find<QComboBox>("adapter"));
        // The constructor has read the settings once already. Filling the lists again without
        // clearing them would give 6 display methods here and 10 multiview layouts below.
        QCOMPARE(ui->sceneDisplayComboBox->count(), 3);
        QCOMPARE(ui->sceneDisplayComboBox->currentIndex(), 0);
        QCOMPARE(ui->sceneDisplayTipsLabel->text(), TVCApp::LocaleText("Setting.Scene.Display.Realtime.Tips"));
        QCOMPARE(ui->multiviewLayout->count(), 5);
        QCOMPARE(ui->renderer->count(), 1);
        QCOMPARE(ui->renderer->currentText(), QStringLiteral("OpenGL"));

        QVERIFY(!ui->buttonBox->button(QDialogButtonBox::Apply)->isEnabled());
        // A widget that never had the property gives an invalid QVariant, which reads as false, so
        // the loop can run over all children and not just the controls that take part in saving.
        for (QWidget *widget : dialog->findChildren<QWidget *>())
            QVERIFY2(!widget->property("changed").toBool(), qPrintable(widget->objectName()));

        // Out-of-range method saved back as the first one.
        ui->colorSpace->setCurrentText(QStringLiteral("601"));
        // The colour space changed above serves only to enable Apply. The display method was not
        // touched, yet the save writes it as the entry shown: the stored 7 becomes 0.
        apply(dialog.get());
        QCOMPARE(config_get_int(global, "BasicWindow", "SceneDisplayMethod"), 0);
        // Left in place, the address would appear as the unusable first entry in the dialogs of
        // later tests.
        config_remove_value(m_profile, "Output", "BindIP");
        config_remove_value(global, "General", "ProcessPriority");
    }

    // ---- saving

    void saveWritesOnlyTheChangedControl_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("value"); // for combos the item data or text, for edits the text
        // Positions count from 0: 0 is Language and 15 is NewSocketLoopEnable. A key inserted in
        // the middle of kChangedOnly shifts the numbers after it. The last entry,
        // MonitoringDeviceId at 16, has no row and is only checked for staying unwritten.
        QTest::addColumn<int>("keyIndex");  // into kChangedOnly
        QTest::addColumn<QString>("written");
        QTest::addColumn<bool>("generalSave");

        // Each value must differ from what the dialog shows once the keys are removed, or the
        // control is never marked. For retries the default is 20, so 7 counts as a change.
        QTest::newRow("language") << "language" << "de-DE" << 0 << "de-DE" << true;
        // A check box row has no value, because the test clicks the box once. The text expected is
        // the opposite of the state shown on opening: automatic updates start ticked, so the click
        // stores "false".
        QTest::newRow("auto updates") << "enableAutoUpdates" << "" << 1 << "false" << true;
        QTest::newRow("watermark") << "watermarkCheckBox" << "" << 2 << "true" << true;
        QTest::newRow("stats, profile") << "openStatsOnStartup" << "" << 3 << "true" << true;
        QTest::newRow("snapping") << "snappingEnabled" << "" << 4 << "false" << true;
        QTest::newRow("snap distance") << "snapDistance" << "12.5" << 5 << "12.5" << true;
        QTest::newRow("record while streaming") << "recordWhenStreaming" << "" << 6 << "true" << true;
        QTest::newRow("multiview layout") << "multiviewLayout" << "3" << 7 << "3" << true;
        QTest::newRow("multiview names") << "multiviewDrawNames" << "" << 8 << "false" << true;
        // From here on the rows change controls that are saved with the advanced keys, hence
        // generalSave is false.
        QTest::newRow("hotkey focus") << "hotkeyFocusType" << "DisableHotkeysInFocus" << 9
                                      << "DisableHotkeysInFocus" << false;
        QTest::newRow("colour space") << "colorSpace" << "709" << 10 << "709" << false;
        QTest::newRow("colour range") << "colorRange" << "Full" << 11 << "Full" << false;
        QTest::newRow("file name") << "filenameFormatting" << "take %hh" << 12 << "take %hh" << false;
        QTest::newRow("retries") << "reconnectMaxRetries" << "7" << 13 << "7" << false;
        QTest::newRow("replay prefix") << "simpleRBPrefix" << "Clip" << 14 << "Clip" << false;
        QTest::newRow("socket loop") << "enableNewSocketLoop" << "" << 15 << "true" << false;
    }

    void saveWritesOnlyTheChangedControl()
    {
        QFETCH(QString, control);
        QFETCH(QString, value);
        QFETCH(int, keyIndex);
        QFETCH(QString, written);
        QFETCH(bool, generalSave);

        // With the user values gone, a key of these lists that is present after the save was
        // written by that save and not by an earlier row or test. This has to happen before the
        // dialog opens, since the dialog reads the configs while it is built.
        for (const Key &key : kChangedOnly)
            config_remove_value(configOf(key), key.section, key.key);
        for (const Key &key : kGeneralAlways)
            config_remove_value(configOf(key), key.section, key.key);
        for (const Key &key : kAdvancedAlways)
            config_remove_value(configOf(key), key.section, key.key);

        auto dialog = openDialog();
        Ui_TVCBasicSettings *ui = dialog->form();
        QWidget *widget = ui->find<QWidget>(control.toLatin1().constData());
        QVERIFY(widget);
        if (auto *box = qobject_cast<QCheckBox *>(widget)) {
            box->click();
        } else if (auto *combo = qobject_cast<QComboBox *>(widget)) {
            // The value may be an item's data or its text. The data is tried first: "de-DE" is the
            // data of the language entry. A result of -1 sends the search on to the texts.
            int index = combo->findData(value);
            if (index < 0)
                index = combo->findText(value);
            QVERIFY(index >= 0);
            // Setting the index a combo box already has emits no signal, so the row would test
            // nothing; this check catches such a row before it reaches the save.
            QVERIFY(index != combo->currentIndex());
            combo->setCurrentIndex(index);
        } else if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
            edit->setText(value);
        } else if (auto *spin = qobject_cast<QSpinBox *>(widget)) {
            spin->setValue(value.toInt());
        } else if (auto *dspin = qobject_cast<QDoubleSpinBox *>(widget)) {
            dspin->setValue(value.toDouble());
        }
        // Both conditions must hold before apply(), since a click on a disabled button would leave
        // the config as it was.
        QVERIFY(widget->property("changed").toBool());
        QVERIFY(ui->buttonBox->button(QDialogButtonBox::Apply)->isEnabled());
        {
            // A new language is saved for the restart.
            tvc::test::ModalAnswerer answerer;
            // The question appears while the click is still being handled, so the answerer has to
            // exist before apply(). The block ends its life right after the save, before another
            // dialog is opened.
            answerer.answer = QDialogButtonBox::Yes;
            apply(dialog.get());
        }

        const Key &changed = kChangedOnly[keyIndex];
        QCOMPARE(stored(configOf(changed), changed.section, changed.key), written);
        for (const Key &key : kChangedOnly) {
            // Comparing addresses works because both references point into the same array,
            // kChangedOnly.
            if (&key == &changed)
                continue;
            // The video reset of an advanced save writes the watermark's start-up value, as the
            // program does after every reset when the key is missing.
            if (!generalSave && qstrcmp(key.key, "Watermark") == 0)
                QCOMPARE(stored(configOf(key), key.section, key.key), QStringLiteral("true"));
            else
                QVERIFY2(!config_has_user_value(configOf(key), key.section, key.key), key.key);
        }
        // One comparison covers both directions: a general save must write these keys, and an
        // advanced one must leave them absent. The next loop is its mirror image.
        for (const Key &key : kGeneralAlways)
            QCOMPARE(config_has_user_value(configOf(key), key.section, key.key), generalSave);
        for (const Key &key : kAdvancedAlways)
            QCOMPARE(config_has_user_value(configOf(key), key.section, key.key), !generalSave);
        QVERIFY(config_has_user_value(GetGlobalConfig(), "BasicWindow", "SceneDisplayMethod"));

        // Reopened, the dialog shows the saved value; the language shows the running locale until
        // a restart and the watermark follows the server's policy.
        if (control == QLatin1String("language") || control == QLatin1String("watermarkCheckBox"))
            return;
        auto again = openDialog();
        QWidget *reread = again->form()->find<QWidget>(control.toLatin1().constData());
        if (auto *box = qobject_cast<QCheckBox *>(reread))
            QCOMPARE(box->isChecked() ? QStringLiteral("true") : QStringLiteral("false"), written);
        else if (auto *combo = qobject_cast<QComboBox *>(reread))
            QVERIFY(combo->currentData().toString() == value || combo->currentText() == value);
        else if (auto *edit = qobject_cast<QLineEdit *>(reread))
            QCOMPARE(edit->text(), value);
        else if (auto *spin = qobject_cast<QSpinBox *>(reread))
            QCOMPARE(spin->value(), value.toInt());
        else if (auto *dspin = qobject_cast<QDoubleSpinBox *>(reread))
            QCOMPARE(dspin->value(), value.toDouble());
    }

    // The language's installer id goes to the platform registry; the watermark switch reaches
    // the program at once.
    void languageAndWatermarkReachThePlatform()
    {
        // Switched on first, so that finding it off after the save shows that the save reached
        // libobs.
        obs_watermark_set_enabled(true);
        auto dialog = openDialog();
        Ui_TVCBasicSettings *ui = dialog->form();
        ui->language->setCurrentIndex(ui->language->findData(QStringLiteral("de-DE")));
        ui->watermarkCheckBox->setChecked(true);
        // The box ends unticked whatever was loaded: setChecked(true) brings it to a known state,
        // and the click then clears it the way a user would and marks it as changed.
        ui->watermarkCheckBox->click();
        {
            tvc::test::ModalAnswerer answerer;
            answerer.answer = QDialogButtonBox::Yes;
            apply(dialog.get());
            QVERIFY(answerer.said(TVCApp::LocaleText("Basic.Settings.General.language.changed")));
        }
        QCOMPARE(dialog->result(), 1280);
        // 1031 is the LID that initTestCase() wrote for de-DE in locale.ini. The save stores this
        // number and not the locale's name.
        QCOMPARE(tvc::platform::registryValue(
                     QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
                                    "Talvo Cast"),
                     QStringLiteral("InstallLanguage"))
                     .toInt(),
                 1031);
        QVERIFY(!obs_watermark_get_enabled());
        QCOMPARE(config_get_bool(GetGlobalConfig(), "General", "Watermark"), false);
        // The switch belongs to libobs and not to the dialog, so it would stay off for the tests
        // that follow.
        obs_watermark_set_enabled(true);
    }

    // User themes first, a program theme of a user theme's name hidden, the program's Dark shown
    // as the default and saved by its plain name.
    void themeList()
    {
        auto dialog = openDialog();
        QComboBox *theme = dialog->form()->theme;
        QStringList items;
        for (int i = 0; i < theme->count(); ++i)
            items << theme->itemText(i);
        // The user's folder gives Blue and Dark. Of the program's three themes, Blue is hidden by
        // the user's Blue, Dark appears as "Dark (Default)" and Light has no namesake, which makes
        // four entries.
        QCOMPARE(items.join(','), QStringLiteral("Blue,Dark,Dark (Default),Light"));
        theme->setCurrentIndex(theme->findText(QStringLiteral("Dark (Default)")));
        apply(dialog.get());
        QCOMPARE(stored(GetGlobalConfig(), "General", "CurrentTheme"), QStringLiteral("Dark"));
        // The current theme "Dark" is shown as the default entry.
        auto again = openDialog();
        QCOMPARE(again->form()->theme->currentText(), QStringLiteral("Dark (Default)"));
    }

    // A stored device that is gone is shown disabled and never written unless chosen away; the
    // device chosen reaches libobs.
    void monitoringDeviceReachesLibobs()
    {
        config_set_string(m_profile, "Audio", "MonitoringDeviceName", "Gone Speakers");
        config_set_string(m_profile, "Audio", "MonitoringDeviceId", "gone-id");
        // libobs starts from the missing device too, so reading "default" from it at the end shows
        // that the second save reached it.
        QVERIFY(obs_set_audio_monitoring_device("Gone Speakers", "gone-id"));
        auto dialog = openDialog();
        QComboBox *combo = dialog->form()->monitoringDevice;
        // The missing device is put at the top of the list, and having no item flags makes it
        // impossible to pick, as with the bind address in loadShowsStoredValuesAndMarksNothing().
        QCOMPARE(combo->currentIndex(), 0);
        QCOMPARE(combo->currentText(), QStringLiteral("Gone Speakers"));
        QCOMPARE(qobject_cast<QStandardItemModel *>(combo->model())->item(0)->flags(), Qt::NoItemFlags);

        // A change to another control brings about a save in which the device was not touched. The
        // stored "gone-id" must survive it, even though its entry is disabled.
        dialog->form()->colorSpace->setCurrentText(QStringLiteral("709"));
        apply(dialog.get());
        QCOMPARE(stored(m_profile, "Audio", "MonitoringDeviceId"), QStringLiteral("gone-id"));

        combo->setCurrentIndex(combo->findData(QStringLiteral("default")));
        apply(dialog.get());
        QCOMPARE(stored(m_profile, "Audio", "MonitoringDeviceId"), QStringLiteral("default"));
        const char *name = nullptr;
        const char *id = nullptr;
        // The two pointers refer to libobs' own strings. They are not freed here and are compared
        // at once.
        obs_get_audio_monitoring_device(&name, &id);
        QCOMPARE(QString::fromUtf8(id), QStringLiteral("default"));
    }

    // The monitoring devices are what libobs lists from the sound server (a sink by its monitor);
    // the one chosen is what libobs monitors through.
    void monitoringDevicesFromTheSoundServer()
    {
        tvc::test::PulseAudioServer pulse;
        // The server has to be running before the dialog opens, because the device list is filled
        // while the dialog is built.
        QVERIFY2(pulse.start(QStringLiteral("tvc_settings_sink")), qPrintable(pulse.error()));
        auto dialog = openDialog();
        QComboBox *combo = dialog->form()->monitoringDevice;
        const int index = combo->findData(pulse.monitorName());
        // findData() gives -1 for a device that is not listed. The first entry, 0, is not accepted
        // either, so choosing the sink is a real change.
        QVERIFY(index > 0);
        combo->setCurrentIndex(index);
        apply(dialog.get());
        QCOMPARE(stored(m_profile, "Audio", "MonitoringDeviceId"), pulse.monitorName());
        // The name is stored next to the id, as the text shown in the list; libobs takes the two
        // as a pair.
        QCOMPARE(stored(m_profile, "Audio", "MonitoringDeviceName"), combo->itemText(index));
        const char *name = nullptr;
        const char *id = nullptr;
        obs_get_audio_monitoring_device(&name, &id);
        QCOMPARE(QString::fromUtf8(id), pulse.monitorName());
        // The server goes out of scope with this test. Resetting libobs and the profile keeps
        // later dialogs from meeting a stored device that no longer exists.
        QVERIFY(obs_set_audio_monitoring_device("Default", "default"));
        config_remove_value(m_profile, "Audio", "MonitoringDeviceId");
        config_remove_value(m_profile, "Audio", "MonitoringDeviceName");
    }

    // ---- hotkeys

    // Frontend rows first, then one group per owner name in byte order (two sources of one name
    // share a group); private sources get no row; pairs name each other.
    void hotkeyGroupsPairsAndFilter()
    {
        // The callbacks capture nothing, so they convert to the plain function pointers libobs
        // takes. Those for a pair return a bool and those for a single hotkey do not.
        auto noop = [](void *, obs_hotkey_id, obs_hotkey_t *, bool) {};
        auto pairNoop = [](void *, obs_hotkey_pair_id, obs_hotkey_t *, bool) { return false; };
        // Holds the references for the whole test. A source that is destroyed takes its hotkeys
        // along, and the rows would vanish from the page.
        std::vector<OBSSourceAutoRelease> sources;
        for (const char *name : {"alpha", "Zeta", "alpha"}) {
            sources.emplace_back(obs_source_create("color_source_v3", name, nullptr, nullptr));
            obs_hotkey_register_source(sources.back(), "test.source", "Source key of a test", noop, nullptr);
        }
        OBSSourceAutoRelease hidden = obs_source_create_private("color_source_v3", "hidden", nullptr);
        obs_hotkey_register_source(hidden, "test.hidden", "Hidden key", noop, nullptr);
        const obs_hotkey_pair_id pair = obs_hotkey_pair_register_frontend(
            "test.on", "Test switch on", "test.off", "Test switch off", pairNoop, pairNoop, nullptr, nullptr);

        auto dialog = openDialog();
        const QStringList groups = hotkeyGroups(dialog.get());
        // In byte order Z (0x5A) comes before a (0x61). An order that ignored case, or the order
        // of creation, would put alpha first.
        QVERIFY2(groups.indexOf(QStringLiteral("Zeta")) < groups.indexOf(QStringLiteral("alpha")),
                 qPrintable(groups.join(',')));
        QCOMPARE(groups.count(QStringLiteral("alpha")), 1);
        QVERIFY(!groups.contains(QStringLiteral("hidden")));
        QVERIFY(!labelNamed(dialog.get(), QStringLiteral("Hidden key")));
        int sourceRows = 0;
        for (TVCHotkeyLabel *label : hotkeyLabels(dialog.get()))
            sourceRows += label->text() == QLatin1String("Source key of a test");
        // Sharing a group does not merge rows: three sources under two names give two headers and
        // three rows.
        QCOMPARE(sourceRows, 3);

        TVCHotkeyLabel *on = labelNamed(dialog.get(), QStringLiteral("Test switch on"));
        TVCHotkeyLabel *off = labelNamed(dialog.get(), QStringLiteral("Test switch off"));
        QVERIFY(on && off);
        QCOMPARE(on->text(), QStringLiteral("Test switch on *"));
        QCOMPARE(off->text(), QStringLiteral("Test switch off *"));
        QVERIFY(on->toolTip().contains(QStringLiteral("'Test switch off'")));
        QVERIFY(off->toolTip().contains(QStringLiteral("'Test switch on'")));
        QCOMPARE(on->pairPartner.data(), off);

        // The filter: a group header only for an owner with a matching row; nothing matching
        // leaves the focus and filter rows; an empty text brings the page back.
        auto *layout = qobject_cast<QFormLayout *>(dialog->form()->hotkeyScrollArea->widget()->layout());
        // Taken before the first filter text, so that the last check can tell whether clearing the
        // filter restored the whole page.
        const int allRows = layout->rowCount();
        auto *filter = dialog->form()->hotkeyScrollArea->findChild<QLineEdit *>(QStringLiteral("hotkeyFilterLineEdit"));
        QVERIFY(filter);
        // Written in capitals to show that the filter ignores case: it still matches the three
        // rows "Source key of a test".
        filter->setText(QStringLiteral("SOURCE KEY"));
        QCOMPARE(hotkeyLabels(dialog.get()).size(), 3);
        QCOMPARE(hotkeyGroups(dialog.get()), (QStringList{"Zeta", "alpha"}));
        filter->setText(QStringLiteral("switch"));
        QCOMPARE(hotkeyLabels(dialog.get()).size(), 2);
        // Both rows of the pair match, but they are frontend hotkeys, which stand above the groups
        // and have no header.
        QVERIFY(hotkeyGroups(dialog.get()).isEmpty());
        filter->setText(QStringLiteral("no hotkey is called this"));
        // A row that is merely hidden still counts in rowCount(), so this also shows that the
        // filter takes rows out of the layout.
        QCOMPARE(layout->rowCount(), 2);
        filter->setText(QString());
        QCOMPARE(layout->rowCount(), allRows);

        // The dialog goes first, so that no open page still holds rows for the pair when it is
        // unregistered.
        dialog.reset();
        obs_hotkey_pair_unregister(pair);
    }

    // A hotkey registered while the page is open gets a row, its labels realigned; one
    // unregistered loses it; a source's group header follows its renaming, and its rows go with
    // the source.
    void hotkeyPageFollowsRegistration()
    {
        OBSSourceAutoRelease source = obs_source_create("color_source_v3", "short lived", nullptr, nullptr);
        obs_hotkey_register_source(source, "test.lived", "Short-lived key", [](void *, obs_hotkey_id, obs_hotkey_t *, bool) {},
                                   nullptr);
        auto dialog = openDialog();
        QVERIFY(labelNamed(dialog.get(), QStringLiteral("Short-lived key")));
        QVERIFY(!labelNamed(dialog.get(), QStringLiteral("Late key")));
        const obs_hotkey_id id = obs_hotkey_register_frontend(
            "test.late", "Late key", [](void *, obs_hotkey_id, obs_hotkey_t *, bool) {}, nullptr);
        // The page does not gain the row within the register call itself, so the test polls while
        // events are handled. The same goes for the waits below.
        QVERIFY(tvc::test::waitFor([&]() { return labelNamed(dialog.get(), QStringLiteral("Late key")); }, 10000));
        // The rebuilt rows' labels share one width at once, before the page is shown again.
        const QList<TVCHotkeyLabel *> labels = hotkeyLabels(dialog.get());
        for (TVCHotkeyLabel *label : labels) {
            // Equal minimum and maximum widths mean a fixed width; the test for more than 0 rules
            // out a label whose minimum was never set.
            QVERIFY2(label->minimumWidth() > 0 && label->minimumWidth() == label->maximumWidth(),
                     qPrintable(label->text()));
            QCOMPARE(label->minimumWidth(), labels.first()->minimumWidth());
        }
        obs_hotkey_unregister(id);
        QVERIFY(tvc::test::waitFor([&]() { return !labelNamed(dialog.get(), QStringLiteral("Late key")); }, 10000));

        obs_source_set_name(source, "renamed");
        QLabel *header = nullptr;
        // The header is looked up by groupName, which still holds the old name after the renaming.
        // The pointer is kept through the wait, so the page must change this label's text in place
        // and not replace the label.
        for (QLabel *label : dialog->form()->hotkeyScrollArea->widget()->findChildren<QLabel *>())
            if (label->property("groupName").toString() == QLatin1String("short lived"))
                header = label;
        QVERIFY(header);
        QVERIFY(tvc::test::waitFor([&]() { return header->text() == QLatin1String("renamed"); }, 10000));
        // Drops the test's reference to the source. Once the source is destroyed libobs removes
        // its hotkeys, and the page has to follow.
        source = nullptr;
        QVERIFY(tvc::test::waitFor([&]() { return !labelNamed(dialog.get(), QStringLiteral("Short-lived key")); },
                                   10000));
    }

    // Forbidden file name characters typed go again; the delay estimate in whole megabytes; a
    // renderer stored on Windows shows as the OpenGL this platform renders with.
    void advancedPageHelpers()
    {
        // 6160 kbit/s for 20 s is 15400 kB, a little over 15 MB, and the fraction is dropped. 2500
        // kbit/s for 1 s is about 312 kB, which leaves 0 whole megabytes.
        QCOMPARE(TVCBasicSettings::StreamDelayMemoryText(6160, 20), QStringLiteral("Estimated memory use: 15 MB"));
        QCOMPARE(TVCBasicSettings::StreamDelayMemoryText(2500, 1), QStringLiteral("Estimated memory use: 0 MB"));

        config_set_string(GetGlobalConfig(), "Video", "Renderer", "Direct3D 11");
        auto dialog = openDialog();
        QCOMPARE(dialog->form()->renderer->count(), 1);
        QCOMPARE(dialog->form()->renderer->currentText(), QStringLiteral("OpenGL"));
        config_remove_value(GetGlobalConfig(), "Video", "Renderer");

        QLineEdit *edit = dialog->form()->filenameFormatting;
        edit->clear();
        // Sends one key event per character, as typing does. Of the 14 characters the seven
        // letters remain, and the seven signs between and after them are removed.
        QTest::keyClicks(edit, QStringLiteral("a<b:c|d?e*f\"g>"));
        QCOMPARE(edit->text(), QStringLiteral("abcdefg"));

        // A placeholder picked from the completer counts as an edit of the file name.
        auto fresh = openDialog();
        auto *completer = fresh->findChild<TVCCompleter *>();
        QVERIFY(completer);
        QVERIFY(!fresh->form()->filenameFormatting->property("changed").toBool());
        {
            // The blocker keeps the new text from marking the field through the edit's own
            // signals. Only the completer's activated() signal is left to do it, which is what the
            // checks below look at.
            const QSignalBlocker blocker(fresh->form()->filenameFormatting);
            fresh->form()->filenameFormatting->setText(QStringLiteral("%CCYY"));
        }
        emit completer->activated(QStringLiteral("%CCYY"));
        QVERIFY(fresh->form()->filenameFormatting->property("changed").toBool());
        QVERIFY(fresh->form()->buttonBox->button(QDialogButtonBox::Apply)->isEnabled());
        apply(fresh.get());
        QCOMPARE(stored(m_profile, "Output", "FilenameFormatting"), QStringLiteral("%CCYY"));
        config_remove_value(m_profile, "Output", "FilenameFormatting");
    }

    // A new binding reaches libobs and [Hotkeys]; the replay buffer's save key is found, keeps
    // its clear button off, is shown in the messages and is rewritten on every hotkey save.
    void hotkeySaveAndReplayBufferMessage()
    {
        const obs_hotkey_id id = obs_hotkey_register_frontend(
            "test.save", "Saved key", [](void *, obs_hotkey_id, obs_hotkey_t *, bool) {}, nullptr);
        // Removed so that the text found after the save must have been written by that save.
        config_remove_value(m_profile, "Hotkeys", "ReplayBuffer");

        auto dialog = std::make_unique<TVCBasicSettings>(nullptr);
        // The labels need their object names because they are looked up by name, and they belong
        // to the form's root widget, which deletes them.
        for (const char *name : {"replayBufferHotkeyMessage1", "replayBufferHotkeyMessage2"})
            (new QLabel(dialog->form()->root))->setObjectName(QLatin1String(name));
        // The constructor has already prepared and read the pages, at a time when the two labels
        // did not exist. Both steps are repeated so that the messages can reach them.
        dialog->PrepareGeneralPages();
        dialog->LoadSettings(false);

        TVCHotkeyWidget *replay = nullptr;
        QVERIFY(tvc::test::waitFor(
            [&]() {
                auto *label = dialog->form()->find<QLabel>("replayBufferHotkeyMessage1");
                return label && !label->text().isEmpty();
            },
            10000));
        QCOMPARE(dialog->form()->find<QLabel>("replayBufferHotkeyMessage1")->text(),
                 QStringLiteral("(Save with Alt+R)"));
        QCOMPARE(dialog->form()->find<QLabel>("replayBufferHotkeyMessage2")->text(),
                 QStringLiteral("(Save with Alt+R)"));
        for (TVCHotkeyWidget *widget : dialog->findChildren<TVCHotkeyWidget *>())
            if (widget->name == "ReplayBuffer.Save")
                replay = widget;
        QVERIFY(replay);
        // The buttons are recognised by their tooltip. Counting them keeps the check from passing
        // when the loop finds none.
        int clearButtons = 0;
        for (QPushButton *button : replay->findChildren<QPushButton *>()) {
            if (button->toolTip() != TVCApp::LocaleText("Clear"))
                continue;
            ++clearButtons;
            QVERIFY(!button->isEnabled());
        }
        QVERIFY(clearButtons > 0);

        TVCHotkeyLabel *label = labelNamed(dialog.get(), QStringLiteral("Saved key"));
        QVERIFY(label && label->widget);
        // An unbound hotkey still has one edit to type into. The check also guards front(), which
        // is undefined on an empty container.
        QVERIFY(!label->widget->edits.empty());
        obs_key_combination_t combo = {};
        combo.modifiers = INTERACT_CONTROL_KEY;
        combo.key = OBS_KEY_K;
        // Stands in for pressing Ctrl+K in the edit; the widget must then report a change, which
        // is what gets the row saved.
        label->widget->edits.front()->SetNewKey(combo);
        QVERIFY(label->widget->Changed());
        apply(dialog.get());

        struct Found {
            obs_hotkey_id id;
            bool bound = false;
        } found{id};
        // The callback cannot capture, so the id sought and the result travel through the data
        // pointer. Returning true moves on to the next binding, and a hit is kept because bound is
        // only ever set to true.
        obs_enum_hotkey_bindings(
            [](void *data, size_t, obs_hotkey_binding_t *binding) {
                auto *f = static_cast<Found *>(data);
                const obs_key_combination_t c = obs_hotkey_binding_get_key_combination(binding);
                if (obs_hotkey_binding_get_hotkey_id(binding) == f->id && c.key == OBS_KEY_K &&
                    c.modifiers == INTERACT_CONTROL_KEY)
                    f->bound = true;
                return true;
            },
            &found);
        QVERIFY(found.bound);
        // The two entries have different shapes: this hotkey is stored under its own name with a
        // "bindings" list, while the replay buffer's keys sit under ReplayBuffer in an object that
        // uses the hotkey's name as its key.
        const QString saved = stored(m_profile, "Hotkeys", "test.save");
        QVERIFY2(saved.contains(QStringLiteral("\"bindings\"")) && saved.contains(QStringLiteral("OBS_KEY_K")),
                 qPrintable(saved));
        const QString replaySaved = stored(m_profile, "Hotkeys", "ReplayBuffer");
        QVERIFY2(replaySaved.contains(QStringLiteral("ReplayBuffer.Save")) &&
                     replaySaved.contains(QStringLiteral("OBS_KEY_R")),
                 qPrintable(replaySaved));

        // Switching the replay buffer on asks for a hotkey save without a changed row, which
        // still rewrites the replay buffer's keys.
        config_remove_value(m_profile, "Hotkeys", "ReplayBuffer");
        QCheckBox *replaySwitch = dialog->form()->simpleReplayBuf;
        QVERIFY(replaySwitch->isChecked());
        // Off and on again: the setting ends as it began, but the clicks have marked the control,
        // so Apply is enabled and the save runs.
        replaySwitch->click();
        replaySwitch->click();
        QVERIFY(replaySwitch->isChecked());
        apply(dialog.get());
        QVERIFY(stored(m_profile, "Hotkeys", "ReplayBuffer").contains(QStringLiteral("OBS_KEY_R")));
        dialog.reset();
        obs_hotkey_unregister(id);
    }

    // ---- process priority (last: it lowers this process for good)

    // Written by every advanced save, applied only while an output runs.
    void processPriorityAppliedWhileActive()
    {
        // getpriority() gives the nice value, where a larger number means a lower priority. It is
        // kept for comparison with both saves.
        const int before = getpriority(PRIO_PROCESS, 0);
        {
            auto dialog = openDialog();
            // The video settings can be changed only while no output is active; the second half of
            // the test finds the same container disabled.
            QVERIFY(dialog->form()->advancedVideoContainer->isEnabled());
            QComboBox *priority = dialog->form()->processPriority;
            priority->setCurrentIndex(priority->findData(QStringLiteral("BelowNormal")));
            apply(dialog.get());
        }
        QCOMPARE(stored(GetGlobalConfig(), "General", "ProcessPriority"), QStringLiteral("BelowNormal"));
        // With no output running the choice is only stored, and the process keeps its priority.
        QCOMPARE(getpriority(PRIO_PROCESS, 0), before);

        TVCOutputsTestAccess::setVcamEnabled(m_main, true);
        // The outputs are set up again after the virtual camera is enabled, so that the handler
        // can start it. The test camera was registered in initTestCase().
        m_main->ResetOutputs();
        QVERIFY(m_main->GetOutputHandler()->StartVirtualCam());
        // Starting is not finished when StartVirtualCam() returns. The dialog must open only once
        // the output counts as active, or it would take the idle path tested above.
        QVERIFY(tvc::test::waitFor([this]() { return m_main->IsOutputActive(); }, 30000));
        {
            auto dialog = openDialog();
            QVERIFY(!dialog->form()->advancedVideoContainer->isEnabled());
            QComboBox *priority = dialog->form()->processPriority;
            priority->setCurrentIndex(priority->findData(QStringLiteral("Idle")));
            apply(dialog.get());
        }
        // Lowering the priority raises the nice value: from 0, for instance, to some number above
        // 0.
        QVERIFY(getpriority(PRIO_PROCESS, 0) > before);
        m_main->GetOutputHandler()->StopVirtualCam();
        // Waits for the stop to complete, so that the next test and the cleanup do not run with an
        // active output.
        QVERIFY(tvc::test::waitFor([this]() { return !m_main->IsOutputActive(); }, 30000));
    }

    // ---- no page shows a bare text key, as one without a translation would
    void everyTextTranslated()
    {
        // The program's translator, as the studio installs it, for the texts that go through tr().
        TVCTranslator translator;
        // Installed before the dialog is built, because that is when its texts are looked up.
        QCoreApplication::installTranslator(&translator);
        auto dialog = openDialog();
        QCoreApplication::removeTranslator(&translator);
        // Matches words joined by dots with nothing else around them: "Basic.Settings.General" is
        // caught, while "Light" has no dot and "Saved key" has a space, so both pass.
        const QRegularExpression key(QStringLiteral("^[A-Za-z]+(\\.[A-Za-z0-9]+)+$"));
        QStringList bare;
        const auto check = [&key, &bare](const QString &text) {
            if (key.match(text).hasMatch())
                bare << text;
        };
        // The combo boxes' row labels show item texts such as service names, not keys.
        const auto inCombo = [](QWidget *widget) {
            // Climbs the whole parent chain, since a label inside a combo box may sit several
            // widgets below it.
            for (QWidget *up = widget->parentWidget(); up; up = up->parentWidget()) {
                if (qobject_cast<QComboBox *>(up))
                    return true;
            }
            return false;
        };
        for (QLabel *label : dialog->findChildren<QLabel *>()) {
            if (!inCombo(label))
                check(label->text());
        }
        // The common base class takes in push buttons, check boxes and radio buttons alike, on
        // pages not currently shown as well.
        for (QAbstractButton *button : dialog->findChildren<QAbstractButton *>())
            check(button->text());
        for (QGroupBox *group : dialog->findChildren<QGroupBox *>())
            check(group->title());
        // The page names are list items and not widgets, so findChildren() does not reach them.
        QListWidget *pages = dialog->form()->listWidget;
        for (int row = 0; row < pages->count(); ++row)
            check(pages->item(row)->text());
        bare.removeDuplicates();
        QVERIFY2(bare.isEmpty(), qPrintable(bare.join(QStringLiteral(", "))));
    }
};

// The moc output is included below because the Q_OBJECT class is defined in this source file and
// not in a header. Qt Test finds the slots to run through that meta-object.
TVC_TEST_MAIN_STUDIO(tst_settings_general)

#include "tst_settings_general.moc"
