// The beauty panel over real camera sources: a synthetic camera that captures and one whose
// device is missing, the hidden rows and the placeholder, the value edits and sliders, the
// switch, and the user's own presets (save as custom with its limit and name rules, rename,
// delete), with the dialogs answered as a user would.
#include "NamedEvent.h"
#include "ObsPluginModule.h"
#include "ObsTestVideo.h"
#include "TVCBeautyDataMgr.h"
#include "TVCBeautyFaceItemView.h"
#include "TVCBeautyFilterView.h"
#include "TVCBeautySlider.h"
#include "TestEnvironment.h"
#include "TestWait.h"
#include "obs-ext-camera.h"
#include "obs-ext-capture.h"
#include "TestWindowWait.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>

#include <functional>

// Xlib last: its macros clash with the widget headers.
#include "ObsTestStartup.h"
#include "TestPaths.h"

namespace {

// Answers the modal boxes in turn: a name box gets the next typed name (or is cancelled when
// none is left), a question gets the chosen button, a warning is closed; the texts are kept.
class Answerer : public QObject {
public:
    Answerer()
    {
        // A test is blocked inside the click that opened a modal box, but the box runs its own
        // event loop, in which this timer still fires; that is how boxes get answered from here.
        // Connecting to a lambda needs no Q_OBJECT.
        connect(&timer, &QTimer::timeout, this, [this] { answer(); });
        timer.start(20);
    }
    QStringList names;                                  // typed into name boxes, in order
    QDialogButtonBox::StandardButton question = QDialogButtonBox::Ok;
    QStringList seen;                                   // every box's texts
    QStringList suggested;                              // what each name box offered

private:
    void answer()
    {
        // Handles one box per tick. Between boxes there is no active modal widget, and casting
        // null gives null.
        QWidget *modal = QApplication::activeModalWidget();
        auto *dialog = qobject_cast<QDialog *>(modal);
        if (!dialog || !dialog->isVisible())
            return;
        QString text;
        // The texts are taken before answering, since the answer closes the box. Name boxes,
        // questions and warnings are all recorded in seen.
        for (QLabel *label : dialog->findChildren<QLabel *>())
            text += label->text() + QLatin1Char('\n');
        seen << text;
        // The line edit called "userText" marks a name box. It is looked for before the buttons,
        // so a name box is answered with a name even if it has buttons too.
        if (auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("userText"))) {
            suggested << edit->text();
            // Running out of names means cancel, which also ends the asking after a refused name.
            if (names.isEmpty()) {
                dialog->reject();
                return;
            }
            // Taken off the list, so that when a name is refused the box that asks again gets the
            // next one.
            edit->setText(names.takeFirst());
            dialog->accept();
            return;
        }
        auto *buttons = dialog->findChild<QDialogButtonBox *>();
        // A box that lacks the chosen button, or has no button box at all, falls through to the
        // reject() below.
        if (QPushButton *button = buttons ? buttons->button(question) : nullptr) {
            button->click();
            return;
        }
        dialog->reject();
    }
    // Being a member, the timer stops when the Answerer goes out of scope, so each test that
    // expects boxes makes its own.
    QTimer timer;
};

// Custom values equal the defaults, so the panel's reset and save buttons start out disabled for
// these presets.
BeautyConfig preset(const QString &id, int filterType, int chin, int eye)
{
    BeautyConfig config;
    config.filterId = id;
    config.baseId = id;
    config.filterType = filterType;
    config.defaultValues.chin = chin;
    config.defaultValues.cheek = 10;
    config.defaultValues.cheekbone = 10;
    config.defaultValues.eye = eye;
    config.defaultValues.nose = 10;
    config.defaultSkinValue = 100;
    config.customValues = config.defaultValues;
    config.customSkinValue = 100;
    return config;
}

// The camera's saved setting entry of a preset.
OBSDataAutoRelease savedEntry(obs_sceneitem_t *item, const QString &filterId)
{
    // Each of these getters returns a reference that must be released, hence the wrappers. Without
    // a "beauty" array the count is zero and the result null, which the tests read as "not saved".
    OBSDataAutoRelease settings = obs_source_get_private_settings(obs_sceneitem_get_source(item));
    OBSDataArrayAutoRelease array = obs_data_get_array(settings, "beauty");
    for (size_t i = 0; i < obs_data_array_count(array); ++i) {
        OBSDataAutoRelease entry = obs_data_array_item(array, i);
        if (QString::fromUtf8(obs_data_get_string(entry, "filter_id")) == filterId)
            return entry;
    }
    return nullptr;
}

} // namespace

// The tests build on one another and must run in this order: panel, camera and manager are shared,
// and no cleanup() resets them in between. "My look" is saved in saveAsCustomWithNameRules,
// renamed to "Fancy one" in renameInTheGrid and deleted in deleteAsksFirst. Several tests
// therefore put changed values back before they end.
class tst_beauty_panel : public QObject {
    Q_OBJECT

    tvc::test::ObsTestStartup m_obs;
    std::unique_ptr<tvc::platform::NamedEvent> m_mainWindow;
    OBSSceneAutoRelease m_scene;
    OBSSceneItem m_cam;
    OBSSceneItem m_gone;
    std::unique_ptr<TVCBeautyFilterView> m_panel;

    // The order fixes the row numbers the tests ask about: 0 is the working camera, 1 the one that
    // cannot capture.
    DShowSourceVecType cameras() const { return {{"Cam A", m_cam}, {"Gone", m_gone}}; }

    template <typename T> T *child(const char *name) const
    {
        // The name must match the widget's object name exactly; for any other findChild returns
        // null.
        return m_panel->findChild<T *>(QString::fromLatin1(name));
    }
    // Reads the manager and not the widgets, to show that an edit was really stored.
    BeautyConfig current(const QString &filterId) const
    {
        BeautyConfig config;
        TVCBeautyDataMgr::instance()->GetBeautyConfig(m_cam, filterId, config);
        return config;
    }
    // Looked up afresh on each call, because saving and deleting presets changes the panel's
    // items.
    TVCBeautyFaceItemView *item(const QString &filterId) const
    {
        for (TVCBeautyFaceItemView *face : m_panel->items())
            if (face->GetFilterId() == filterId)
                return face;
        return nullptr;
    }
    void choose(const QString &filterId)
    {
        TVCBeautyFaceItemView *face = item(filterId);
        // A failed check leaves just this helper; the calling test goes on, already marked as
        // failed.
        QVERIFY(face);
        QTest::mouseClick(face, Qt::LeftButton, {}, QPoint(face->width() / 2, 10));
        QCOMPARE(m_panel->currentFilterIdValue(), filterId);
    }

private slots:
    void initTestCase()
    {
        // The list is written before the plugin is loaded, so it is in place whenever the plugin
        // reads it. It names "Cam" alone, which is what makes the "Gone" device below a missing
        // one.
        QFile cameras(tvc::test::TestEnvironment::userFolder() + QStringLiteral("/synthetic-cameras.json"));
        QVERIFY(QDir().mkpath(tvc::test::TestEnvironment::userFolder()));
        QVERIFY(cameras.open(QIODevice::WriteOnly));
        cameras.write("{\"cameras\": [{\"name\": \"Cam\", \"picture\": \"color=c=0x4080C0\", "
                      "\"capabilities\": [{\"format\": \"YUY2\", \"width\": 320, \"height\": 240}]}]}");
        cameras.close();
        QVERIFY2(m_obs.start(), "libobs needs an X display");
        QCOMPARE(tvc::test::resetTestVideo(320, 240), int(OBS_VIDEO_SUCCESS));
        QVERIFY(tvc::test::loadPluginModule(tvc::test::treePathUtf8(TVC_PLUGIN_DIR), tvc::test::treePathUtf8(TVC_PLUGIN_DATA_DIR), "win-dshow"));
        // The camera sessions live while the studio's main window does.
        m_mainWindow = tvc::platform::NamedEvent::create(QStringLiteral("Talvo Cast"));
        QVERIFY(m_mainWindow);

        TVCBeautyDataMgr *manager = TVCBeautyDataMgr::instance();
        // Natural goes in first, so it leads a new camera list and is the preset selected at the
        // start.
        manager->AddBeautyPresetConfig(QStringLiteral("Natural"), preset(QStringLiteral("Natural"), 0, 20, 30));
        manager->AddBeautyPresetConfig(QStringLiteral("Sharp"), preset(QStringLiteral("Sharp"), 1, 60, 50));

        m_scene = obs_scene_create("Scene");
        const auto addCamera = [this](const char *name, const char *device) {
            OBSDataAutoRelease settings = obs_data_create();
            obs_data_set_string(settings, "video_device_id", device);
            OBSSourceAutoRelease source = obs_source_create("dshow_input", name, settings, nullptr);
            return OBSSceneItem(obs_scene_add(m_scene, source));
        };
        m_gone = addCamera("Gone", "Gone:synthetic#3AGone");
        m_cam = addCamera("Cam A", "Cam:synthetic#3ACam");
        // Makes the scene the program's output, which activates the cameras in it.
        obs_set_output_source(0, obs_scene_get_source(m_scene));
        obs_source_t *cam = obs_sceneitem_get_source(m_cam);
        // Both cameras must have settled before the panel looks at them, or a working one that has
        // not delivered a picture yet could be taken for a missing one.
        QVERIFY(tvc::test::waitFor(
            [&] { return obs_source_get_capture_valid(cam, nullptr) && obs_source_get_image_status(cam); }, 60000));
        int code = -1;
        // Not being valid is not enough here: a non-zero code is awaited as well, so the failure
        // has been reported by the time the panel is made.
        QVERIFY(tvc::test::waitFor(
            [&] { return !obs_source_get_capture_valid(obs_sceneitem_get_source(m_gone), &code) && code != 0; },
            30000));

        m_panel = std::make_unique<TVCBeautyFilterView>(QString());
        // Shown and waited for, because the tests click and type in it.
        m_panel->show();
        QVERIFY(tvc::test::waitForWindowExposed(m_panel.get()));
    }

    void cleanupTestCase()
    {
        // The panel goes first, as it works on the items and the manager cleared after it. Item
        // and scene references must be dropped before libobs shuts down.
        m_panel.reset();
        TVCBeautyDataMgr::instance()->Clear();
        m_cam = nullptr;
        m_gone = nullptr;
        obs_set_output_source(0, nullptr);
        m_scene = nullptr;
        tvc::test::shutdownObs();
        m_obs.stop();
    }

    // ---- the camera list

    void unusableCameraIsHiddenAndPlaceholderFollows()
    {
        // No camera is named, so the panel chooses for itself and takes the usable one.
        m_panel->SelectSource(QString(), nullptr, cameras());
        auto *combo = child<QComboBox>("sourceListComboBox");
        // An unusable camera stays in the combo box and only its row in the popup list is hidden,
        // so count() is 2 while a single row shows.
        auto *view = qobject_cast<QListView *>(combo->view());
        auto *pages = child<QStackedWidget>("stackedWidget");
        QCOMPARE(combo->count(), 2);
        QVERIFY(!view->isRowHidden(0));
        QVERIFY(view->isRowHidden(1));
        QCOMPARE(m_panel->currentItem().Get(), m_cam.Get());
        // Page 0 goes with a usable camera, page 1 with the placeholder.
        QCOMPARE(pages->currentIndex(), 0);
        // The camera gets the built-in presets, the first current, and its beauty command.
        QCOMPARE(m_panel->items().size(), 2);
        QCOMPARE(m_panel->currentFilterIdValue(), QStringLiteral("Natural"));
        QVERIFY(item(QStringLiteral("Natural"))->IsChecked());
        QVERIFY(!item(QStringLiteral("Sharp"))->IsChecked());
        // Choosing the camera is enough to save its presets; nothing has been edited yet.
        QVERIFY(savedEntry(m_cam, QStringLiteral("Natural")));

        // Its item hidden in the scene: the row hides, no usable camera is left.
        obs_sceneitem_set_visible(m_cam, false);
        // The scene item is switched before the panel is told, so the two agree when the row is
        // judged again.
        m_panel->SetSourceVisible(QStringLiteral("Cam A"), m_cam, false);
        QVERIFY(view->isRowHidden(0));
        // The placeholder is an entry of its own, recognised by its data. It is there just while
        // no camera is usable; once one returns, findData below no longer finds it.
        QCOMPARE(combo->currentData().toString(), QStringLiteral("noSourceData"));
        QCOMPARE(pages->currentIndex(), 1);
        QVERIFY(!combo->isEnabled() && !child<QLabel>("sourceLabel")->isEnabled());
        // Shown again: its row comes back and takes the placeholder's place.
        obs_sceneitem_set_visible(m_cam, true);
        m_panel->SetSourceVisible(QStringLiteral("Cam A"), m_cam, true);
        QVERIFY(!view->isRowHidden(0));
        QCOMPARE(m_panel->currentItem().Get(), m_cam.Get());
        QCOMPARE(pages->currentIndex(), 0);
        QVERIFY(combo->isEnabled());
        QCOMPARE(combo->findData(QStringLiteral("noSourceData")), -1);
        // A camera that does not capture stays hidden even when the window says it is visible.
        m_panel->SetSourceVisible(QStringLiteral("Gone"), m_gone, true);
        QVERIFY(view->isRowHidden(1));

        // Renaming changes the entry's text; removing the last usable camera leaves the
        // placeholder current.
        m_panel->RenameSourceName(m_cam, QStringLiteral("Cam A"), QStringLiteral("Cam B"));
        QCOMPARE(combo->itemText(0), QStringLiteral("Cam B"));
        // Back to the old name, which the calls below pass again.
        m_panel->RenameSourceName(m_cam, QStringLiteral("Cam B"), QStringLiteral("Cam A"));
        m_panel->RemoveSourceNameList(true, {{QStringLiteral("Cam A"), m_cam}});
        QCOMPARE(combo->currentData().toString(), QStringLiteral("noSourceData"));
        QCOMPARE(pages->currentIndex(), 1);
        QVERIFY(!combo->isEnabled());

        // The scene's cameras handed over again.
        m_panel->UpdateSourceItems(QStringLiteral("Cam A"), m_cam, cameras());
        // Leaves the working camera current for the tests that follow.
        QCOMPARE(m_panel->currentItem().Get(), m_cam.Get());
        QCOMPARE(pages->currentIndex(), 0);
    }

    void deselectingKeepsTheCurrentCamera()
    {
        m_panel->SelectSource(QStringLiteral("Cam A"), m_cam, cameras());
        // Losing the selection in the scene is no reason to empty the panel: it keeps its camera
        // until another usable one takes over.
        m_panel->SetSourceSelect(QStringLiteral("Cam A"), m_cam, false);
        QCOMPARE(m_panel->currentItem().Get(), m_cam.Get());
        // Selecting the camera that cannot capture leaves the list on the usable one.
        m_panel->SetSourceSelect(QStringLiteral("Gone"), m_gone, true);
        QCOMPARE(m_panel->currentItem().Get(), m_cam.Get());
    }

    // ---- values and switch

    void editsTakeOnlyOneToHundred()
    {
        // Beauty starts switched off, with the values disabled.
        QVERIFY(!child<QWidget>("filterWidget")->isEnabled());
        // Left on when this test ends; the next one needs the reset and save buttons to be able to
        // become enabled.
        child<QCheckBox>("faceStatusCheckbox")->setChecked(true);
        QVERIFY(child<QWidget>("filterWidget")->isEnabled());
        auto *edit = child<QLineEdit>("chinLineEdit");
        auto *slider = child<TVCBeautySlider>("chinSlider");
        int pos = 0;
        for (const char *refused : {"0", "101", "-1", "1a"}) {
            QString text = QString::fromLatin1(refused);
            // A refused text may be Invalid or Intermediate, so the check is just that it isn't
            // Acceptable. validate() takes a non-const reference, hence the local string.
            QCOMPARE(edit->validator()->validate(text, pos) == QValidator::Acceptable, false);
        }
        for (const char *accepted : {"1", "42", "100"}) {
            QString text = QString::fromLatin1(accepted);
            QCOMPARE(edit->validator()->validate(text, pos), QValidator::Acceptable);
        }
        // Typed: the slider follows, the value is stored and saved with the camera.
        edit->clear();
        // Typed key by key, so the edit passes through 4, itself a valid value, on the way to 42.
        QTest::keyClicks(edit, QStringLiteral("42"));
        QCOMPARE(slider->value(), 42);
        QCOMPARE(current(QStringLiteral("Natural")).customValues.chin, 42);
        {
            // Tuned values are saved in the entry's "custom" object. The block releases both
            // references right after the check.
            OBSDataAutoRelease entry = savedEntry(m_cam, QStringLiteral("Natural"));
            OBSDataAutoRelease custom = obs_data_get_obj(entry, "custom");
            QCOMPARE(obs_data_get_int(custom, "chin_value"), 42);
        }
        // An emptied edit gets its last valid value back when editing ends.
        edit->clear();
        QTest::keyClick(edit, Qt::Key_Tab);
        QCOMPARE(edit->text(), QStringLiteral("42"));
        // A value outside the range reaching a slot is clamped.
        QVERIFY(QMetaObject::invokeMethod(m_panel.get(), "OnChinSliderValueChanged", Q_ARG(int, 150)));
        // Calling the slot by name goes round slider and validator, so 150 arrives as it is and is
        // stored as 100, just as 0 is stored as 1 below. invokeMethod returns false for an unknown
        // slot, so the QVERIFY guards the name too.
        QCOMPARE(current(QStringLiteral("Natural")).customValues.chin, 100);
        QVERIFY(QMetaObject::invokeMethod(m_panel.get(), "OnEyeSliderValueChanged", Q_ARG(int, 0)));
        QCOMPARE(current(QStringLiteral("Natural")).customValues.eye, 1);
        // Brings Natural back to its defaults, chin 20 among them, from which
        // changedValuesEnableResetAndSave starts.
        QVERIFY(QMetaObject::invokeMethod(m_panel.get(), "OnResetButtonClicked"));
        QCOMPARE(current(QStringLiteral("Natural")).customValues.chin, 20);
        QCOMPARE(slider->value(), 20);
        QCOMPARE(slider->recommendValue(), 20);
    }

    void changedValuesEnableResetAndSave()
    {
        auto *slider = child<TVCBeautySlider>("chinSlider");
        auto *reset = child<QPushButton>("resetBtn");
        auto *save = child<QPushButton>("saveBtn");
        QCOMPARE(slider->value(), 20);
        QVERIFY(!reset->isEnabled() && !save->isEnabled());
        // A built-in preset cannot be deleted, so the button is not offered for it.
        QVERIFY(child<QPushButton>("deleteBtn")->isHidden());
        slider->setValue(35);
        QVERIFY(reset->isEnabled() && save->isEnabled());
        // The buttons depend on a comparison with the defaults, not on whether something was
        // touched: going back to 20 by hand disables them again.
        slider->setValue(20);
        QVERIFY(!reset->isEnabled() && !save->isEnabled());
        // Skin smoothing alone counts as a change too.
        child<TVCBeautySlider>("skinSlider")->setValue(80);
        QVERIFY(reset->isEnabled());
        // Puts smoothing back to its default of 100, so Natural is unchanged again for the next
        // test.
        child<TVCBeautySlider>("skinSlider")->setValue(100);
    }

    void switchOffKeepsPresetAndValues()
    {
        auto *box = child<QCheckBox>("faceStatusCheckbox");
        box->setChecked(true);
        // The switch reaches the camera's other presets too: Sharp is on although Natural is the
        // current one.
        QVERIFY(current(QStringLiteral("Sharp")).beautyOn);
        choose(QStringLiteral("Sharp"));
        child<TVCBeautySlider>("eyeSlider")->setValue(70);
        box->setChecked(false);
        for (const char *name : {"filterWidget", "scrollArea", "skinWidget", "buttonWidget"})
            QVERIFY2(!child<QWidget>(name)->isEnabled(), name);
        for (const auto &entry : TVCBeautyDataMgr::instance()->GetSourceConfigs(m_cam))
            QVERIFY(!entry.second.beautyOn);
        QCOMPARE(m_panel->currentFilterIdValue(), QStringLiteral("Sharp"));
        QCOMPARE(current(QStringLiteral("Sharp")).customValues.eye, 70);
        // The saved entry keeps two things apart: beauty_on goes false while is_current still
        // marks Sharp, so the choice and its eye value of 70 outlast switching off.
        OBSDataAutoRelease entry = savedEntry(m_cam, QStringLiteral("Sharp"));
        QVERIFY(!obs_data_get_bool(entry, "beauty_on"));
        QVERIFY(obs_data_get_bool(entry, "is_current"));
        box->setChecked(true);
        QVERIFY(child<QWidget>("filterWidget")->isEnabled());
        // Sharp's eye goes back to 50, and Natural is made current because the next test expects
        // the suggestion "Natural-1".
        QVERIFY(QMetaObject::invokeMethod(m_panel.get(), "OnResetButtonClicked"));
        choose(QStringLiteral("Natural"));
    }

    // ---- the user's presets

    void saveAsCustomWithNameRules()
    {
        // Has to exist before the save button is clicked, since that click doesn't return until
        // its box is answered.
        Answerer answerer;
        child<TVCBeautySlider>("chinSlider")->setValue(44);
        auto *save = child<QPushButton>("saveBtn");
        QVERIFY(save->isEnabled());

        // Cancelled: nothing is saved.
        QTest::mouseClick(save, Qt::LeftButton);
        // The suggestion is the current preset's name with the first free number. No names were
        // given to the Answerer, so it cancelled the box.
        QCOMPARE(answerer.suggested, QStringList{QStringLiteral("Natural-1")});
        QCOMPARE(m_panel->items().size(), 2);
        QVERIFY(TVCBeautyDataMgr::instance()->GetCustomPresetList().isEmpty());

        // Blank, then a built-in preset's name, then a good one with stray blanks.
        answerer.names = QStringList{QStringLiteral("   "), QStringLiteral("Sharp"), QStringLiteral("  My   look ")};
        // Emptied so that the counts below cover the second click alone.
        answerer.suggested.clear();
        answerer.seen.clear();
        QTest::mouseClick(save, Qt::LeftButton);
        // One click, three name boxes: each refused name brings a warning and then the name box
        // again. "  My   look " passes as "My look", trimmed at the ends and with its inner blanks
        // joined into one.
        QCOMPARE(answerer.suggested.size(), 3);
        QVERIFY(answerer.seen.filter(QStringLiteral("NoNameEntered")).size() == 1);
        QVERIFY(answerer.seen.filter(QStringLiteral("NameExists")).size() == 1);
        TVCBeautyFaceItemView *mine = item(QStringLiteral("My look"));
        QVERIFY(mine && mine->IsCustom() && mine->IsChecked());
        QCOMPARE(m_panel->currentFilterIdValue(), QStringLiteral("My look"));
        const BeautyConfig saved = current(QStringLiteral("My look"));
        QVERIFY(saved.isCustom && saved.isCurrent);
        QCOMPARE(saved.baseId, QStringLiteral("Natural"));
        // The tuned values become the new preset's defaults, so chin is 44 and not Natural's 20,
        // and the reset below returns to 44. Base and type are those of Natural.
        QCOMPARE(saved.defaultValues.chin, 44);
        QCOMPARE(saved.filterType, 0);
        QCOMPARE(TVCBeautyDataMgr::instance()->GetCustomPresetList().size(), 1);
        // On a custom preset the delete button takes the place of the save button.
        QVERIFY(save->isHidden() && !child<QPushButton>("deleteBtn")->isHidden());
        // Reset on it returns to the saved values.
        child<TVCBeautySlider>("chinSlider")->setValue(90);
        QVERIFY(QMetaObject::invokeMethod(m_panel.get(), "OnResetButtonClicked"));
        QCOMPARE(current(QStringLiteral("My look")).customValues.chin, 44);
        // The built-in preset it came from keeps its own values.
        QCOMPARE(current(QStringLiteral("Natural")).customValues.chin, 44);
    }

    void nineCustomPresetsAtMost()
    {
        Answerer answerer;
        TVCBeautyDataMgr *manager = TVCBeautyDataMgr::instance();
        // Starts at the number already there, 1 with "My look", and so saves "Mine 1" to "Mine 8",
        // which makes nine.
        for (int i = manager->GetCustomCount(m_cam); i < TVCBeautyFilterView::kMaxCustomPresets; ++i) {
            // A saved preset becomes the current one, and a custom preset offers no save button,
            // so Sharp has to be chosen again in each round.
            choose(QStringLiteral("Sharp"));
            // Gives 21 to 28, each different from Sharp's default nose of 10; with unchanged
            // values the save button would stay disabled.
            child<TVCBeautySlider>("noseSlider")->setValue(20 + i);
            auto *save = child<QPushButton>("saveBtn");
            QVERIFY2(save->isEnabled(), qPrintable(QString::number(i)));
            answerer.names = QStringList{QStringLiteral("Mine %1").arg(i)};
            QTest::mouseClick(save, Qt::LeftButton);
            QVERIFY(item(QStringLiteral("Mine %1").arg(i)));
        }
        QCOMPARE(manager->GetCustomCount(m_cam), 9);
        // The two built-in presets plus nine custom ones.
        QCOMPARE(m_panel->items().size(), 11);
        choose(QStringLiteral("Sharp"));
        // Each of these differs from the default of 10, so reset is enabled; what keeps save
        // disabled is the limit alone.
        for (int value : {5, 95, 33}) {
            child<TVCBeautySlider>("noseSlider")->setValue(value);
            QVERIFY(child<QPushButton>("resetBtn")->isEnabled());
            QVERIFY(!child<QPushButton>("saveBtn")->isEnabled());
        }
        QVERIFY(QMetaObject::invokeMethod(m_panel.get(), "OnResetButtonClicked"));
    }

    void renameInTheGrid()
    {
        Answerer answerer;
        choose(QStringLiteral("My look"));
        TVCBeautyFaceItemView *mine = item(QStringLiteral("My look"));
        auto *editor = mine->findChild<QLineEdit *>(QStringLiteral("nameLineEdit"));
        // Goes the way a user would: the button starts the editing, Return confirms the name.
        const auto rename = [&](const QString &name) {
            mine->on_modifyBtn_clicked();
            editor->setText(name);
            QTest::keyClick(editor, Qt::Key_Return);
        };
        // A taken name is refused with a warning, nothing renamed.
        rename(QStringLiteral("Sharp"));
        // The warning may come after the key press has been handled, so this waits for the
        // Answerer to record it instead of checking once.
        QTRY_VERIFY(!answerer.seen.filter(QStringLiteral("NameExists")).isEmpty());
        QCOMPARE(mine->GetFilterId(), QStringLiteral("My look"));
        rename(QStringLiteral(" Fancy  one "));
        // Blanks are tidied as they are when saving. The item is renamed in place, so mine can
        // still be used, and the current id, the camera's list and the custom preset list follow
        // the new name.
        QCOMPARE(mine->GetFilterId(), QStringLiteral("Fancy one"));
        QCOMPARE(m_panel->currentFilterIdValue(), QStringLiteral("Fancy one"));
        TVCBeautyDataMgr *manager = TVCBeautyDataMgr::instance();
        QVERIFY(manager->IsFilterIdExisted(m_cam, QStringLiteral("Fancy one")));
        QVERIFY(!manager->IsFilterIdExisted(m_cam, QStringLiteral("My look")));
        QCOMPARE(manager->GetCustomPresetList().first().first, QStringLiteral("Fancy one"));
    }

    void deleteAsksFirst()
    {
        Answerer answerer;
        TVCBeautyDataMgr *manager = TVCBeautyDataMgr::instance();
        choose(QStringLiteral("Fancy one"));
        const int before = m_panel->items().size();
        // Answering with Cancel must leave things as they were: one question seen, the same number
        // of items and the preset still in the manager.
        answerer.question = QDialogButtonBox::Cancel;
        QTest::mouseClick(child<QPushButton>("deleteBtn"), Qt::LeftButton);
        QCOMPARE(answerer.seen.size(), 1);
        QVERIFY(answerer.seen.first().contains(QStringLiteral("main.beauty.deletebeauty.message")));
        QCOMPARE(m_panel->items().size(), before);
        QVERIFY(manager->IsFilterIdExisted(m_cam, QStringLiteral("Fancy one")));

        answerer.question = QDialogButtonBox::Ok;
        QTest::mouseClick(child<QPushButton>("deleteBtn"), Qt::LeftButton);
        QCOMPARE(m_panel->items().size(), before - 1);
        QVERIFY(!item(QStringLiteral("Fancy one")));
        QVERIFY(!manager->IsFilterIdExisted(m_cam, QStringLiteral("Fancy one")));
        // Nine less the one deleted, so the limit no longer blocks saving.
        QCOMPARE(manager->GetCustomCount(m_cam), 8);
        // The deletion has to reach the camera's saved settings as well as the manager's list.
        QVERIFY(!savedEntry(m_cam, QStringLiteral("Fancy one")));
        // Another preset is current now, and the save button can be offered again.
        QVERIFY(!m_panel->currentFilterIdValue().isEmpty());
        QVERIFY(item(m_panel->currentFilterIdValue())->IsChecked());
    }
};

TVC_TEST_MAIN(tst_beauty_panel)
#include "tst_beauty_panel.moc"
