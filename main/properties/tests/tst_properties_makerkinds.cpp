/*
 * Checks how a TVCPropertiesView turns each kind of property into widgets, and how an action on
 * those widgets reaches the stored settings, the plug-in's callbacks and the view's signals. Each
 * test describes its properties in a lambda, builds a view from it, finds the widgets by object
 * name, text or dynamic property, then acts on them and reads the settings object back. Three
 * plug-in callbacks record their calls in counters that outlive a test, so a test that counts sets
 * its counter to zero first. libobs, the test module and the studio's frontend object are started
 * once before the tests and shared by them. Tests that need a theme sheet load the theme module
 * themselves, and the sheet is waited for because it may arrive after the window is shown.
 */
#include "ObsTestVideo.h"
#include "TVCPropertiesView.h"
#include "AddToListDialog.h"
#include "EditableItemDialog.h"
#include "TVCMotionImageListView.h"
#include "TVCMotionNetwork.h"
#include "TVCStudioAPI.h"
#include "TVCRegionCapture.h"
#include "TVCApp.h"
#include "TVCDpiHelper.h"
#include "TVCDialogView.h"
#include "TestEnvironment.h"
#include "obs-ext.h"
#include "TestPaths.h"
#include "TestWindowWait.h"

#include <obs-module.h>

#include <QCheckBox>
#include <QMovie>
#include <QProcess>
#include <QDir>
#include <QFile>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSlider>
#include <QTemporaryDir>
#include <QPointer>
#include <QPluginLoader>
#include <QPushButton>
#include <QVBoxLayout>
#include <QSignalSpy>
#include <QSpinBox>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Builds a view that has settings but no source behind it. The test keeps using the same settings
// object as the view, so what a widget stores can be read back directly. The callback ignores its
// object argument and calls a copy of make, which stays valid for as long as the view may rebuild
// itself, long after this function has returned.
std::unique_ptr<TVCPropertiesView> typeView(obs_data_t *settings, std::function<obs_properties_t *()> make)
{
    return std::make_unique<TVCPropertiesView>(OBSData(settings), "tvc_test_type",
                                               [make](void *) { return make(); });
}

// Searches the whole tree below root and returns the first widget whose text is exactly equal, or
// null. Hidden widgets count too, so a null result shows that no such widget was made, not just
// that it is out of sight. T must have a text() method and be a QObject type that findChildren can
// tell apart.
template<typename T> T *findByText(QWidget *root, const QString &text)
{
    for (T *w : root->findChildren<T *>())
        if (w->text() == text)
            return w;
    return nullptr;
}

int buttonClicks = 0;
// Starts at an index that no button of the tested group has, so a callback that was never called
// cannot pass for a click on button 0.
size_t lastButton = 99;
// Records the click and returns true for index 1 alone. The return value asks the view to rebuild,
// so one group can show both outcomes: button 0 leaves the widgets in place, button 1 has them
// rebuilt.
bool buttonClicked(obs_properties_t *, obs_property_t *, void *, size_t idx)
{
    buttonClicks++;
    lastButton = idx;
    return idx == 1;
}

int checkboxClicks = 0;
int imageClicks = 0;
// Returns true on each call, so a picked picture always asks for a rebuild; the image group test
// waits for the refresh that follows.
bool imageClicked(obs_properties_t *, obs_property_t *, void *, int)
{
    imageClicks++;
    return true;
}

// Counts the calls and ignores the index and state it is given, since the test reads both from the
// settings instead.
bool checkboxClicked(obs_properties_t *, obs_property_t *, void *, size_t, bool)
{
    checkboxClicks++;
    return true;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, with initTestCase first and
// cleanupTestCase last. A slot ending in _data fills the table for the slot of the same name,
// which then runs once per row. A failed QVERIFY or QCOMPARE returns from the slot at once, so
// settings, sources and views are held by owners that release them on any way out.
class tst_properties_makerkinds : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The order matters: libobs has to run before a module can be opened, and opening a module
        // only loads its library. What the module registers becomes usable after obs_init_module.
        // A failure here makes Qt Test skip the tests, as none of them could work without this
        // state.
        QVERIFY(TVCApp::StartupOBS("en-US", nullptr));
        obs_module_t *module = nullptr;
        QCOMPARE(obs_open_module(&module, tvc::test::treePathUtf8(TVC_TEST_PROPS_MODULE), nullptr), MODULE_SUCCESS);
        QVERIFY(obs_init_module(module));
        // The studio's frontend object, through which kinds reach the picker and the SVG loader.
        QVERIFY(TVCStudioAPI::Create(nullptr));
    }
    // Runs after the last test. By then the views and sources, which are locals of the tests, are
    // gone, so nothing still holds libobs objects from those scopes when it shuts down.
    void cleanupTestCase() { tvc::test::shutdownObs(); }

    // The two rows differ in one flag. Without it the object names are numbered from 1 by
    // position, button1 to button3; with it all three buttons share the name FixedButton, so a
    // name alone no longer tells them apart.
    void buttonGroupNamesButtonsAndRebuildsWhenTheClickAsks_data()
    {
        QTest::addColumn<bool>("fixed");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("numbered") << false << QStringList{"button1", "button2", "button3"};
        QTest::newRow("fixed") << true << QStringList{"FixedButton", "FixedButton", "FixedButton"};
    }
    void buttonGroupNamesButtonsAndRebuildsWhenTheClickAsks()
    {
        QFETCH(bool, fixed);
        QFETCH(QStringList, names);
        OBSDataAutoRelease settings = obs_data_create();
        auto view = typeView(settings, [fixed] {
            obs_properties_t *props = obs_properties_create();
            // The two booleans of each item are the enabled state and the yellow text, in that
            // order: "Reset" has both, and "Off" has neither and must come out disabled.
            obs_property_t *p = obs_properties_add_button_group(props, "buttons", "Buttons");
            obs_property_button_group_add_item(props, p, "Start", true, false);
            obs_property_button_group_add_item(props, p, "Reset", true, true);
            obs_property_button_group_add_item(props, p, "Off", false, false);
            obs_property_button_group_set_clicked_callback(props, p, buttonClicked);
            if (fixed)
                obs_property_set_flags(props, p, TVC_PROPERTY_FLAG_FIXED_NAMES);
            return props;
        });
        QWidget *content = view->GetContentWidget();
        // The slots are filled by each button's "idx" property and not by search order, so names
        // and states are compared per item. A slot left null means a button is absent, which the
        // loop below catches before using it.
        QVector<QPushButton *> buttons(3, nullptr);
        // The theme check has to come first, because a button without an "idx" property would read
        // as 0 and take the place of the first item. The bound of 3 keeps the index within the
        // vector.
        for (QPushButton *b : content->findChildren<QPushButton *>())
            if (b->property("themeID") == "settingsButtons" && b->property("idx").toInt() < 3)
                buttons[b->property("idx").toInt()] = b;
        QStringList got;
        for (QPushButton *b : buttons) {
            QVERIFY(b);
            got << b->objectName();
        }
        QCOMPARE(got, names);
        QVERIFY(!buttons[2]->isEnabled());
        QVERIFY(buttons[1]->property("yellowText").toBool());
        QVERIFY(findByText<QLabel>(content, QStringLiteral("Buttons")));

        QSignalSpy refreshed(view.get(), &TVCPropertiesView::PropertiesRefreshed);
        QSignalSpy changed(view.get(), &TVCPropertiesView::Changed);
        // The test runs once per row and the counter is global, so without this the second row
        // would start from the clicks of the first.
        buttonClicks = 0;
        buttons[0]->click();
        QCOMPARE(buttonClicks, 1);
        QCOMPARE(lastButton, size_t(0));
        // Lets a refresh that was only queued arrive now. Without this step the zero below would
        // also hold for a rebuild that is merely late.
        QCoreApplication::processEvents();
        QCOMPARE(refreshed.size(), 0);
        // From here on the test uses only the spies and the settings, since a rebuild may replace
        // the buttons it collected.
        buttons[1]->click();
        QCOMPARE(lastButton, size_t(1));
        // wait() succeeds only if the signal comes while it waits. It therefore also checks that
        // the rebuild happens from the event loop, after the click handler has returned, and not
        // while the clicked button is still on the stack.
        QVERIFY(refreshed.wait());
        QCOMPARE(refreshed.size(), 1);
        // The plug-in reacts; the view writes nothing and reports no change.
        QCOMPARE(changed.size(), 0);
        // A button group has no value of its own, so its key must not show up in the settings that
        // get saved.
        QVERIFY(!obs_data_has_user_value(settings, "buttons"));
    }

    // Cells fill the grid row by row. With 2 rows and 3 columns, cell i lands in row i / 3 and
    // column i % 3: "D" is cell 3 and goes to (1, 0), "E" is cell 4 and goes to (1, 1). Each int
    // cell stores its value under its own name, not under the name of the group.
    void customGroupPlacesCellsByColumnsAndStoresIntCells()
    {
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_int(settings, "c", 7);
        auto view = typeView(settings, [] {
            obs_properties_t *props = obs_properties_create();
            obs_property_t *p = tvc_properties_add_kind(props, "custom", "Custom", TVC_PROPERTY_CUSTOM_GROUP);
            obs_property_custom_group_set_row_column(props, p, 2, 3);
            obs_property_custom_group_add_int(props, p, "a", "A", 0, 10, 1, " px");
            obs_property_custom_group_add_item(props, p, "b", "B", 0);
            obs_property_custom_group_add_int(props, p, "c", "C", 0, 10, 1, nullptr);
            obs_property_custom_group_add_int(props, p, "d", "D", 0, 10, 2, nullptr);
            obs_property_custom_group_add_int(props, p, "e", "E", 0, 10, 1, nullptr);
            // A second group with a single cell and the no-label flag. Its title must be absent,
            // while the title of the first group, which lacks the flag, must be present.
            obs_property_t *bare = tvc_properties_add_kind(props, "bare", "Bare", TVC_PROPERTY_CUSTOM_GROUP);
            obs_property_custom_group_add_int(props, bare, "f", "F", 0, 10, 1, nullptr);
            obs_property_set_flags(props, bare, TVC_PROPERTY_FLAG_NO_LABEL);
            return props;
        });
        QWidget *content = view->GetContentWidget();
        QGridLayout *grid = nullptr;
        // The grid is recognised by its five cells; the bare group has only one. Adding or
        // removing a cell in the lambda means changing this number as well.
        for (QGridLayout *g : content->findChildren<QGridLayout *>())
            if (g->count() == 5)
                grid = g;
        QVERIFY(grid);
        // The QPoint here holds row and column, in that order, and not x and y.
        const QList<QPair<QString, QPoint>> cells = {{"A", {0, 0}}, {"B", {0, 1}}, {"C", {0, 2}},
                                                     {"D", {1, 0}}, {"E", {1, 1}}};
        for (const auto &cell : cells) {
            auto *label = findByText<QLabel>(content, cell.first);
            QVERIFY2(label, qPrintable(cell.first));
            QCOMPARE(label->objectName(), QStringLiteral("subLabel"));
            int row = -1, column = -1, rs = 0, cs = 0;
            // A grid item is itself a layout holding the label and its editor, so the label is
            // looked up inside each item and the position is taken from the item that has it. If
            // none has it, row and column stay at -1 and the comparison fails.
            for (int i = 0; i < grid->count(); i++)
                if (grid->itemAt(i)->layout()->indexOf(label) >= 0)
                    grid->getItemPosition(i, &row, &column, &rs, &cs);
            QCOMPARE(QPoint(row, column), cell.second);
        }
        // Type 0 shows its label alone.
        for (int i = 0; i < grid->count(); i++)
            if (grid->itemAt(i)->layout()->indexOf(findByText<QLabel>(content, "B")) >= 0)
                QCOMPARE(grid->itemAt(i)->layout()->count(), 1);

        QSpinBox *c = nullptr, *a = nullptr;
        // The spin boxes are told apart by "child_name", which carries the name of the cell each
        // one edits.
        for (QSpinBox *spin : content->findChildren<QSpinBox *>()) {
            if (spin->property("child_name").toString() == "c")
                c = spin;
            if (spin->property("child_name").toString() == "a")
                a = spin;
        }
        QVERIFY(a && c);
        QCOMPARE(a->suffix(), QStringLiteral(" px"));
        QCOMPARE(c->value(), 7);
        QSignalSpy changed(view.get(), &TVCPropertiesView::Changed);
        // The new value has to differ from the stored 7, because a QSpinBox emits nothing when it
        // is set to the value it already shows.
        c->setValue(9);
        QCOMPARE(obs_data_get_int(settings, "c"), 9);
        QCOMPARE(changed.size(), 1);

        QVERIFY(findByText<QLabel>(content, QStringLiteral("Custom")));
        QVERIFY(!findByText<QLabel>(content, QStringLiteral("Bare")));
    }

    // Two things are stored per click: the item's new state under the item's own id, and the index
    // of the clicked item under the name of the group. The index says which box was clicked last,
    // not which boxes are on.
    void checkboxGroupStoresItemStateAndIndex()
    {
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_bool(settings, "id_b", true);
        auto view = typeView(settings, [] {
            obs_properties_t *props = obs_properties_create();
            obs_property_t *p = tvc_properties_add_kind(props, "checks", "Checks", TVC_PROPERTY_CHECKBOX_GROUP);
            obs_property_checkbox_group_add_item(props, p, "Alpha", "id_a", true, nullptr);
            obs_property_checkbox_group_add_item(props, p, "Beta", "id_b", true, "second");
            obs_property_checkbox_group_add_item(props, p, "Gamma", "id_c", false, "not now");
            obs_property_checkbox_group_set_clicked_callback(props, p, checkboxClicked);
            return props;
        });
        QWidget *content = view->GetContentWidget();
        auto *alpha = findByText<QCheckBox>(content, "Alpha");
        auto *beta = findByText<QCheckBox>(content, "Beta");
        auto *gamma = findByText<QCheckBox>(content, "Gamma");
        QVERIFY(alpha && beta && gamma);
        QVERIFY(!alpha->isChecked());
        QVERIFY(beta->isChecked());
        QVERIFY(!gamma->isEnabled());
        // The attribute goes with the disabled state and not with having a tip: "Beta" has the tip
        // "second" but is enabled, and must not carry it.
        QVERIFY(gamma->testAttribute(Qt::WA_AlwaysShowToolTips));
        QCOMPARE(gamma->toolTip(), QStringLiteral("not now"));
        QVERIFY(!beta->testAttribute(Qt::WA_AlwaysShowToolTips));

        QSignalSpy changed(view.get(), &TVCPropertiesView::Changed);
        checkboxClicks = 0;
        // "Beta" starts checked, so this click switches it off, and the group still records index
        // 1. The click on "Alpha" then switches that one on and moves the index to 0.
        beta->click();
        QVERIFY(!obs_data_get_bool(settings, "id_b"));
        QCOMPARE(obs_data_get_int(settings, "checks"), 1);
        alpha->click();
        QVERIFY(obs_data_get_bool(settings, "id_a"));
        QCOMPARE(obs_data_get_int(settings, "checks"), 0);
        // Each click gives one callback and one change signal, although two keys are written.
        QCOMPARE(checkboxClicks, 2);
        QCOMPARE(changed.size(), 2);
    }

    // An int group stores each number under its item's name, and a switch stores a bool under its
    // own. Both are put in one view to show that each edit is reported once, which makes two
    // changes in all.
    void intGroupAndSwitchStoreTheirValues()
    {
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_int(settings, "minutes", 5);
        auto view = typeView(settings, [] {
            obs_properties_t *props = obs_properties_create();
            obs_property_t *p = tvc_properties_add_kind(props, "time", "Time", TVC_PROPERTY_INT_GROUP);
            obs_property_int_group_add_item(props, p, "hours", "h", 0, 23, 1);
            obs_property_int_group_add_item(props, p, "minutes", "min", 0, 59, 1);
            tvc_properties_add_kind(props, "on", "On", TVC_PROPERTY_SWITCH);
            return props;
        });
        QWidget *content = view->GetContentWidget();
        QSpinBox *minutes = nullptr;
        for (QSpinBox *spin : content->findChildren<QSpinBox *>())
            if (spin->property("child_name").toString() == "minutes")
                minutes = spin;
        QVERIFY(minutes);
        QCOMPARE(minutes->value(), 5);
        QCOMPARE(minutes->maximum(), 59);
        auto *sub = findByText<QLabel>(content, "min");
        QVERIFY(sub);
        QCOMPARE(sub->objectName(), QStringLiteral("spinSubLabel"));
        QVERIFY(findByText<QLabel>(content, "Time"));

        QSignalSpy changed(view.get(), &TVCPropertiesView::Changed);
        minutes->setValue(30);
        QCOMPARE(obs_data_get_int(settings, "minutes"), 30);
        // Editing one item must not write its neighbours: "hours" was shown but never touched, so
        // it has no user value and can still follow a default.
        QVERIFY(!obs_data_has_user_value(settings, "hours"));

        auto *box = content->findChild<QCheckBox *>(QStringLiteral("switch"));
        QVERIFY(box);
        QVERIFY(findByText<QLabel>(content, "On"));
        box->click();
        QVERIFY(obs_data_get_bool(settings, "on"));
        QCOMPARE(changed.size(), 2);
    }

    // The property is an object with two fields, the on state and the colour. Switching it off
    // greys the swatch and stores the state, but the colour must survive so that switching it on
    // again brings it back.
    void objectCheckboxTogglesTheColourAndKeepsIt()
    {
        OBSDataAutoRelease settings = obs_data_create();
        OBSDataAutoRelease item = obs_data_create();
        obs_data_set_bool(item, "is_enable", true);
        // The lowest byte is red and the highest is alpha: 0xFF0000FF is full alpha, blue 0, green
        // 0 and red 255, which the swatch shows as #ff0000.
        obs_data_set_int(item, "color_val", 0xFF0000FF);
        obs_data_set_obj(settings, "outline", item);
        auto view = typeView(settings, [] {
            obs_properties_t *props = obs_properties_create();
            tvc_properties_add_kind(props, "outline", "Outline", TVC_PROPERTY_OBJECT_CHECKBOX);
            return props;
        });
        QWidget *content = view->GetContentWidget();
        auto *box = content->findChild<QCheckBox *>(QStringLiteral("formCheckBox"));
        auto *swatch = content->findChild<QLabel *>(QStringLiteral("baseColorLabel"));
        QVERIFY(box && swatch);
        QCOMPARE(box->text(), QStringLiteral("Outline"));
        QVERIFY(box->isChecked());
        QVERIFY(swatch->isEnabled());
        QCOMPARE(swatch->text(), QStringLiteral("#ff0000"));

        QSignalSpy changed(view.get(), &TVCPropertiesView::Changed);
        box->click();
        QVERIFY(!swatch->isEnabled());
        // The object is fetched again from the settings instead of reading item, so the check
        // holds even if the view stores a new object in its place.
        OBSDataAutoRelease stored = obs_data_get_obj(settings, "outline");
        QVERIFY(!obs_data_get_bool(stored, "is_enable"));
        QCOMPARE(obs_data_get_int(stored, "color_val"), 0xFF0000FF);
        QCOMPARE(changed.size(), 1);
    }

    // The listening state is a bool under a key of its own, beside the chosen sound. A click on
    // the button flips it, and choosing another sound sets it back to off.
    void listWithListenButtonTogglesAndResetsListening()
    {
        OBSDataAutoRelease settings = obs_data_create();
        // No item offers this value. The view has to replace it while it is being built, because
        // the first check reads the settings before any widget is touched.
        obs_data_set_string(settings, "sound", "gone");
        auto view = typeView(settings, [] {
            obs_properties_t *props = obs_properties_create();
            obs_property_t *p = tvc_properties_add_kind(props, "sound", "Sound", TVC_PROPERTY_LIST_LISTEN);
            obs_property_list_add_string(p, "Bell", "bell");
            obs_property_list_add_string(p, "Horn", "horn");
            return props;
        });
        QWidget *content = view->GetContentWidget();
        // A stored value no item offers becomes the first item at once.
        QCOMPARE(QString(obs_data_get_string(settings, "sound")), QStringLiteral("bell"));
        auto *listen = content->findChild<QPushButton *>(QStringLiteral("listenBtn"));
        auto *combo = content->findChild<QComboBox *>(QStringLiteral("combobox"));
        QVERIFY(listen && combo);
        QVERIFY(findByText<QLabel>(content, "Sound"));
        listen->click();
        QVERIFY(obs_data_get_bool(settings, "listen_list_btn"));
        listen->click();
        QVERIFY(!obs_data_get_bool(settings, "listen_list_btn"));
        // The two clicks above left listening off, so this one switches it on again; otherwise the
        // reset by the new choice below would have nothing to show.
        listen->click();
        combo->setCurrentIndex(1);
        QCOMPARE(QString(obs_data_get_string(settings, "sound")), QStringLiteral("horn"));
        QVERIFY(!obs_data_get_bool(settings, "listen_list_btn"));
    }

    void regionCaptureStoresTheChosenRectangleOnly()
    {
        OBSDataAutoRelease settings = obs_data_create();
        auto view = typeView(settings, [] {
            obs_properties_t *props = obs_properties_create();
            tvc_properties_add_kind(props, "region", "Region", TVC_PROPERTY_REGION_CAPTURE);
            return props;
        });
        QWidget *content = view->GetContentWidget();
        auto *button = content->findChild<QPushButton *>(QStringLiteral("selectRegionBtn"));
        QVERIFY(button);
        QVERIFY(content->findChild<QLabel *>(QStringLiteral("selectCaptureRegionTip")));
        // Returns a QPointer, which turns null when the selector is deleted, so the test can watch
        // it go away. The lambda holds no QVERIFY because that macro returns without a value; the
        // callers check the result.
        auto openSelector = [&]() -> QPointer<TVCRegionCapture> {
            button->click();
            return view->findChild<TVCRegionCapture *>();
        };

        // Escape cancels: nothing is stored.
        QPointer<TVCRegionCapture> capture = openSelector();
        QVERIFY(capture);
        QTest::keyClick(capture.data(), Qt::Key_Escape);
        // The selector is deleted from the event loop, so this has to be awaited. It also keeps
        // the next openSelector from finding the cancelled one, since findChild returns the first
        // match.
        QTRY_VERIFY(!capture);
        QVERIFY(!obs_data_has_user_value(settings, "region"));

        QSignalSpy changed(view.get(), &TVCPropertiesView::Changed);
        capture = openSelector();
        QVERIFY(capture);
        // The signal is emitted directly instead of dragging a rectangle with the mouse, so the
        // numbers do not depend on the screen. QRect takes left, top, width and height, and these
        // are the four fields stored.
        emit capture->selectedRegion(QRect(10, 20, 300, 200));
        OBSDataAutoRelease region = obs_data_get_obj(settings, "region");
        QVERIFY(region);
        QCOMPARE(obs_data_get_int(region, "left"), 10);
        QCOMPARE(obs_data_get_int(region, "top"), 20);
        QCOMPARE(obs_data_get_int(region, "width"), 300);
        QCOMPARE(obs_data_get_int(region, "height"), 200);
        QCOMPARE(changed.size(), 1);
        capture->close();
    }

    // A source's button reaches the callback with the object its type made (the source's own
    // data), never the libobs source: the camera's "Configure Video" opens its device dialog.
    void sourceButtonGroupHandsTheSourceItsOwnObject()
    {
        OBSSourceAutoRelease source = obs_source_create("dshow_input", "camera", nullptr, nullptr);
        OBSDataAutoRelease settings = obs_source_get_settings(source);
        // The last callback does nothing in this file's views that have a source: what the tests
        // look at is written to the settings object or recorded by the source.
        TVCPropertiesView view(
            OBSData(settings.Get()), source.Get(),
            [](void *obj) { return obs_source_properties(static_cast<obs_source_t *>(obj)); },
            [](void *, obs_data_t *) {});
        QPushButton *configure = nullptr;
        for (QPushButton *b : view.GetContentWidget()->findChildren<QPushButton *>())
            if (b->property("themeID") == "settingsButtons" && b->property("idx").toInt() == 0)
                configure = b;
        QVERIFY(configure);
        configure->click();
        OBSDataAutoRelease query = obs_data_create();
        // The call passes a pointer to query and the source writes its counters into that object.
        // calldata holds only the pointer, so query must outlive the call, and calldata_free
        // releases just the parameter storage. A missing procedure or key also reads as 0 and
        // fails the check below.
        calldata_t cd = {};
        calldata_set_ptr(&cd, "data", query.Get());
        proc_handler_call(obs_source_get_proc_handler(source), "get_private_data", &cd);
        calldata_free(&cd);
        QCOMPARE(obs_data_get_int(query, "video_config_clicks"), 1);
    }

    // The state shown comes from the source's private settings, not from the settings given to the
    // view, which stay empty here. A change there does not reach the label by itself in this test:
    // it is announced with PropertyUpdateNotify and the property's name.
    void cameraStateFollowsThePrivateSettingsOnNotify()
    {
        OBSSourceAutoRelease source = obs_source_create("dshow_input", "camera", nullptr, nullptr);
        OBSDataAutoRelease priv = obs_source_get_private_settings(source);
        obs_data_set_int(priv, "vb_state", 1);
        OBSDataAutoRelease settings = obs_data_create();
        TVCPropertiesView view(
            OBSData(settings.Get()), source.Get(),
            [](void *) {
                obs_properties_t *props = obs_properties_create();
                tvc_properties_add_kind(props, "vb_state", "Virtual background", TVC_PROPERTY_CAMERA_VB_STATE);
                return props;
            },
            [](void *, obs_data_t *) {});
        QWidget *content = view.GetContentWidget();
        auto *state = content->findChild<QLabel *>(QStringLiteral("cameraVirtualBackgroundState"));
        QVERIFY(state);
        QCOMPARE(state->text(), QStringLiteral("CameraProperties.VirtualBackgroundState.State.Using"));
        QVERIFY(content->findChild<QWidget *>(QStringLiteral("cameraVirtualBackgroundButton")));
        QVERIFY(findByText<QLabel>(content, "Virtual background"));
        obs_data_set_int(priv, "vb_state", 0);
        view.PropertyUpdateNotify(QStringLiteral("vb_state"));
        // Reads the label found before the notification, without running the event loop. The
        // update must therefore happen at once and in place, on the same widget.
        QCOMPARE(state->text(), QStringLiteral("CameraProperties.VirtualBackgroundState.State.None"));
    }

    // Puts three unrelated kinds in one form. The slider and the spin box of the font size edit
    // one value and must stay in step.
    void chatFontSizeMusicListAndSongTips()
    {
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_int(settings, "font_size", 20);
        auto view = typeView(settings, [] {
            obs_properties_t *props = obs_properties_create();
            obs_property_t *size = tvc_properties_add_kind(props, "font_size", "Size", TVC_PROPERTY_CHAT_FONT_SIZE);
            obs_property_chat_font_size_set_limits(props, size, 10, 40, 2);
            obs_property_t *music = tvc_properties_add_kind(props, "songs", "Songs", TVC_PROPERTY_MUSIC_LIST);
            obs_property_music_group_add_item(props, music, "Tune", "Band");
            // A song without a singer is left out of the list, so three items give two rows and
            // "Song - Singer" moves up to row 1.
            obs_property_music_group_add_item(props, music, "Untitled", "");
            obs_property_music_group_add_item(props, music, "Song", "Singer");
            // This kind takes its count text from the property's name and its tip from the
            // description, which is why the name looks like a sentence and not like a key.
            tvc_properties_add_kind(props, "3 songs", "Played in order", TVC_PROPERTY_SONG_TIPS);
            return props;
        });
        QWidget *content = view->GetContentWidget();
        auto *slider = content->findChild<QSlider *>(QStringLiteral("slider"));
        auto *spin = content->findChild<QSpinBox *>(QStringLiteral("spinBox"));
        QVERIFY(slider && spin);
        QCOMPARE(spin->value(), 20);
        QCOMPARE(slider->maximum(), 40);
        QSignalSpy changed(view.get(), &TVCPropertiesView::Changed);
        // Moving the slider also moves the spin box. The pair must still report a single change,
        // not one for each widget.
        slider->setValue(30);
        QCOMPARE(spin->value(), 30);
        QCOMPARE(obs_data_get_int(settings, "font_size"), 30);
        QCOMPARE(changed.size(), 1);

        auto *list = content->findChild<QListWidget *>(QStringLiteral("propertyMusicList"));
        QVERIFY(list);
        QCOMPARE(list->count(), 2);
        QCOMPARE(list->item(0)->text(), QStringLiteral("Tune - Band"));
        QCOMPARE(list->item(1)->text(), QStringLiteral("Song - Singer"));

        auto *count = content->findChild<QLabel *>(QStringLiteral("songCountLabel"));
        QVERIFY(count);
        QCOMPARE(count->text(), QStringLiteral("3 songs"));
        QVERIFY(content->findChild<QLabel *>(QStringLiteral("songTipsLabel")));
    }

    // The styles are numbered from 1 and one of them is checked at a time. Clicking the style
    // already in use reports nothing; choosing 4 stores it, reports once and unchecks 2.
    void chatTemplateStoresANewStyleOnly()
    {
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_int(settings, "style", 2);
        auto view = typeView(settings, [] {
            obs_properties_t *props = obs_properties_create();
            tvc_properties_add_kind(props, "style", "Style", TVC_PROPERTY_CHAT_TEMPLATE_LIST);
            return props;
        });
        QWidget *content = view->GetContentWidget();
        QList<QPushButton *> styles =
            content->findChildren<QPushButton *>(QStringLiteral("chatTemplateList_template"));
        QCOMPARE(styles.size(), 4);
        QPushButton *second = nullptr, *fourth = nullptr;
        for (QPushButton *b : styles) {
            if (b->property("style").toInt() == 2)
                second = b;
            if (b->property("style").toInt() == 4)
                fourth = b;
        }
        QVERIFY(second && fourth);
        QVERIFY(second->isChecked());
        QSignalSpy changed(view.get(), &TVCPropertiesView::Changed);
        second->click();
        QCOMPARE(changed.size(), 0);
        fourth->click();
        QCOMPARE(obs_data_get_int(settings, "style"), 4);
        QCOMPARE(changed.size(), 1);
        QVERIFY(!second->isChecked());
    }

    // The style number picks the look of the buttons: with 3 each button contains an extra label
    // named boderLabel. The picture row leaves the name empty, which skips that check.
    void imageGroupChoosesAPictureAndRebuildsWhenAsked_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<QString>("inner");
        QTest::newRow("picture") << 0 << QString();
        QTest::newRow("border") << 3 << QStringLiteral("boderLabel");
    }
    void imageGroupChoosesAPictureAndRebuildsWhenAsked()
    {
        QFETCH(int, style);
        QFETCH(QString, inner);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath("p.png");
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(file));
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_int(settings, "pictures", 2);
        const QByteArray path = file.toUtf8();
        // The path is captured by value as UTF-8 bytes, so constData() is still valid when the
        // click makes the view run this lambda again for the rebuild.
        auto view = typeView(settings, [path, style] {
            obs_properties_t *props = obs_properties_create();
            obs_property_t *p = tvc_properties_add_kind(props, "pictures", "Pictures", TVC_PROPERTY_IMAGE_GROUP);
            obs_property_image_group_set_params(props, p, 2, 2, style);
            for (const char *name : {"a", "b", "c"})
                obs_property_image_group_add_item(props, p, name, path.constData());
            obs_property_image_group_set_clicked_callback(props, p, imageClicked);
            return props;
        });
        QWidget *content = view->GetContentWidget();
        QList<QPushButton *> buttons = content->findChildren<QPushButton *>(QStringLiteral("imageGroupBtn"));
        QCOMPARE(buttons.size(), 3);
        QPushButton *chosen = nullptr, *first = nullptr;
        for (QPushButton *b : buttons) {
            // The "id" property is the item's index, and the same index is what the settings
            // store: the 2 stored above must come back as the third picture.
            if (b->property("id").toInt() == 2)
                chosen = b;
            if (b->property("id").toInt() == 0)
                first = b;
            QCOMPARE(b->property("type").toInt(), style);
        }
        QVERIFY(chosen && first);
        QVERIFY(chosen->isChecked());
        QVERIFY(chosen->property("checked").toBool());
        if (!inner.isEmpty())
            QVERIFY(first->findChild<QLabel *>(inner));
        QGridLayout *grid = nullptr;
        for (QGridLayout *g : content->findChildren<QGridLayout *>())
            if (g->indexOf(chosen) >= 0)
                grid = g;
        QVERIFY(grid);
        int row = -1, column = -1, rs = 0, cs = 0;
        grid->getItemPosition(grid->indexOf(chosen), &row, &column, &rs, &cs);
        // With two columns, item 2 lands in row 2 / 2 = 1 and column 2 % 2 = 0.
        QCOMPARE(QPoint(row, column), QPoint(1, 0));

        QSignalSpy refreshed(view.get(), &TVCPropertiesView::PropertiesRefreshed);
        imageClicks = 0;
        first->click();
        QCOMPARE(obs_data_get_int(settings, "pictures"), 0);
        // These checks use the old buttons and so have to come before the wait below, which runs
        // the event loop and lets the rebuild replace them.
        QVERIFY(first->property("checked").toBool());
        QVERIFY(!chosen->property("checked").toBool());
        QCOMPARE(imageClicks, 1);
        QVERIFY(refreshed.wait());
    }

    void resourcePickerOnABackgroundTemplateStoresTheChoice()
    {
        // One catalogue item in place, and the studio's frontend object that builds the picker.
        const QString item = tvc::test::TestEnvironment::userFolder() + QStringLiteral("/virtual/t1/");
        QVERIFY(QDir().mkpath(item));
        // The files need only exist, so one byte each is enough. Each QFile is closed at the end
        // of its round, which writes its content out.
        for (const char *name : {"background_motion.mp4", "background_static.png", "thumbnail.png"}) {
            QFile file(item + QLatin1String(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("x");
        }
        QFile catalogue(tvc::test::TestEnvironment::userFolder() + QStringLiteral("/virtual/virtual_bg.json"));
        QVERIFY(catalogue.open(QIODevice::WriteOnly));
        catalogue.write(R"({"group":[{"groupId":"TALVO","items":[{"itemId":"t1","title":"Sea","type":"motion"}]}]})");
        // Closing flushes the buffered JSON to disk. Both files must be complete before
        // reloadCatalogue reads them, and that call has to come before the view builds its picker.
        catalogue.close();
        // Delivered in an earlier run: the download cache names the files.
        QFile cache(tvc::test::TestEnvironment::userFolder() + QStringLiteral("/virtual/download_cache.json"));
        QVERIFY(cache.open(QIODevice::WriteOnly));
        // arg() replaces every %1 at once, so the three paths all get the item folder, whose
        // trailing slash joins it to the file name.
        cache.write(QStringLiteral(R"({"TALVO":[{"dataType":3,"type":1,"itemId":"t1","title":"Sea","version":0,)"
                                   R"("resourceState":1,"staticImgState":1,"thumbnailState":1,"foregroundState":4,)"
                                   R"("foregroundStaticImgState":4,"resourcePath":"%1background_motion.mp4",)"
                                   R"("staticImgPath":"%1background_static.png","thumbnailPath":"%1thumbnail.png"}]})")
                        .arg(item)
                        .toUtf8());
        cache.close();
        TVCMotionNetwork::instance()->reloadCatalogue();

        OBSSourceAutoRelease source = obs_source_create("talvo_background_template_source", "template", nullptr, nullptr);
        OBSDataAutoRelease settings = obs_data_create();
        TVCPropertiesView view(
            OBSData(settings.Get()), source.Get(),
            [](void *) {
                obs_properties_t *props = obs_properties_create();
                tvc_properties_add_kind(props, "picker", "Picker", TVC_PROPERTY_VB_RESOURCE);
                return props;
            },
            [](void *, obs_data_t *) {});
        auto *picker = view.GetContentWidget()->findChild<TVCMotionImageListView *>();
        QVERIFY(picker);
        QCOMPARE(picker->kind(), 1);
        auto *motionOff = picker->findChild<QCheckBox *>(QStringLiteral("checkBoxMotionOff"));
        // The check box says the opposite of the key: checked means motion is off. The click
        // further down unchecks it and so stores true.
        QVERIFY(motionOff->isChecked()); // "motion_enabled" is off
        QSignalSpy changed(&view, &TVCPropertiesView::Changed);

        picker->clickItemWithSendSignal(1, 0);
        QCOMPARE(QString(obs_data_get_string(settings, "item_id")), QStringLiteral("t1"));
        QVERIFY(obs_data_get_bool(settings, "talvo_resource"));
        QCOMPARE(obs_data_get_int(settings, "item_type"), 1);
        // A catalogue item's paths are kept relative to the configuration folder.
        QCOMPARE(QString(obs_data_get_string(settings, "file_path")),
                 QStringLiteral("TalvoCast/virtual/t1/background_motion.mp4"));
        // Choosing an item writes several keys, so only a lower bound is checked and not an exact
        // number of signals.
        QVERIFY(changed.size() >= 1);

        motionOff->click();
        QVERIFY(obs_data_get_bool(settings, "motion_enabled"));

        QSignalSpy reload(&view, &TVCPropertiesView::reloadOldSettings);
        // The chosen item is copied before the deletion. Deleting the item in use must ask once
        // for the old settings and clear the stored id.
        MotionData chosen = picker->current();
        picker->deleteItem(chosen, false, true, false);
        QCOMPARE(reload.size(), 1);
        QCOMPARE(QString(obs_data_get_string(settings, "item_id")), QString());
    }

    void dpiStepAlignsTextMotionTitlesAndRescalesTimerAnimations()
    {
        // Text motion: the three group titles take the widest one's width.
        OBSSourceAutoRelease text = obs_source_create("talvo_text_motion_source", "text", nullptr, nullptr);
        OBSDataAutoRelease settings = obs_data_create();
        // Each text motion property is an object, so the settings get an empty one under each name
        // before the view is built.
        for (const char *name : {"font", "colour", "motion"}) {
            OBSDataAutoRelease group = obs_data_create();
            obs_data_set_obj(settings, name, group);
        }
        TVCPropertiesView view(
            OBSData(settings.Get()), text.Get(),
            [](void *) {
                obs_properties_t *props = obs_properties_create();
                tvc_properties_add_kind(props, "font", "F", TVC_PROPERTY_TM_FONT);
                tvc_properties_add_kind(props, "colour", "Colour", TVC_PROPERTY_TM_COLOR);
                tvc_properties_add_kind(props, "motion", "A much longer motion title", TVC_PROPERTY_TM_MOTION);
                return props;
            },
            [](void *, obs_data_t *) {});
        view.resize(800, 600);
        view.show();
        // Widths are real only once the layout has run, so the view is shown and exposed before
        // the labels are measured.
        QVERIFY(tvc::test::waitForWindowExposed(&view));
        // The row titles inside the three groups.
        const QList<QLabel *> titles = view.GetContentWidget()->findChildren<QLabel *>(QStringLiteral("subLabel"));
        QVERIFY(titles.size() >= 3);
        int widest = 0;
        for (QLabel *label : titles)
            widest = qMax(widest, label->width());
        // The widest title is measured first, and the DPI step must then give that width to every
        // title as its minimum, which lines up the editors beside them across the three groups.
        view.UpdateWidgetsForDpi(1.0);
        for (QLabel *label : titles)
            QCOMPARE(label->minimumWidth(), widest);

        // Timer: the animated picture buttons follow the new DPI.
        QTemporaryDir dir;
        const QString apng = dir.filePath(QStringLiteral("a.png"));
        QProcess ffmpeg;
        // Makes a two-frame 16 x 9 animation. The format is forced to apng because the output name
        // ends in .png, from which ffmpeg would choose its still image writer. The test needs
        // ffmpeg on the PATH; if it cannot start, waitForFinished returns false and the test fails
        // there.
        ffmpeg.start(QStringLiteral("ffmpeg"), {QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-f"),
                                                QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("testsrc=size=16x9:rate=5"),
                                                QStringLiteral("-frames:v"), QStringLiteral("2"), QStringLiteral("-f"),
                                                QStringLiteral("apng"), apng});
        QVERIFY(ffmpeg.waitForFinished(60000));
        QCOMPARE(ffmpeg.exitCode(), 0);
        OBSSourceAutoRelease timer = obs_source_create("talvo_timer_source", "timer", nullptr, nullptr);
        OBSDataAutoRelease timerSettings = obs_data_create();
        const QByteArray path = apng.toUtf8();
        TVCPropertiesView timerView(
            OBSData(timerSettings.Get()), timer.Get(),
            [path](void *) {
                obs_properties_t *props = obs_properties_create();
                obs_property_t *p = tvc_properties_add_kind(props, "pictures", "Pictures", TVC_PROPERTY_IMAGE_GROUP);
                obs_property_image_group_set_params(props, p, 1, 2, 4);
                obs_property_image_group_add_item(props, p, "a", path.constData());
                obs_property_image_group_add_item(props, p, "b", path.constData());
                return props;
            },
            [](void *, obs_data_t *) {});
        QList<QLabel *> movies = timerView.GetContentWidget()->findChildren<QLabel *>(QStringLiteral("movieLabel"));
        QCOMPARE(movies.size(), 2);
        QVERIFY(movies.at(0)->movie() && movies.at(0)->movie()->isValid());
        // The labels collected before this call are read again after it, so the step has to
        // rescale the running animations in place and not rebuild the buttons. The expected size
        // is 157 x 88 put through the same DPI helper.
        timerView.UpdateWidgetsForDpi(2.0);
        for (QLabel *label : movies)
            QCOMPARE(label->movie()->scaledSize(), QSize(TVCDpiHelper::calculate(2.0, 157), TVCDpiHelper::calculate(2.0, 88)));
    }

    // The rows get their content from the source behind the view. The settings passed to the view
    // are empty, so the name, the resolution and the state text can only come from the source, and
    // the icon from the path in its own settings.
    void phoneRowsShowWhatThePhoneSourceTells()
    {
        QTemporaryDir dir;
        const QString icon = dir.filePath(QStringLiteral("state.svg"));
        QFile svg(icon);
        QVERIFY(svg.open(QIODevice::WriteOnly));
        svg.write("<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'><rect width='4' height='4' fill='red'/></svg>");
        // The picture has to be on disk before the source and the view are made, so the file is
        // closed here and not left to its destructor at the end of the test.
        svg.close();
        OBSDataAutoRelease sourceSettings = obs_data_create();
        obs_data_set_string(sourceSettings, "status_image", icon.toUtf8());
        OBSSourceAutoRelease phone = obs_source_create("talvo_mobile", "phone", sourceSettings, nullptr);
        OBSDataAutoRelease settings = obs_data_create();
        TVCPropertiesView view(
            OBSData(settings.Get()), phone.Get(),
            [](void *) {
                obs_properties_t *props = obs_properties_create();
                obs_property_t *tb = tvc_properties_add_kind(props, "mobile", "Phone", TVC_PROPERTY_TEXT_BUTTON);
                obs_property_text_button_set(props, tb, "Disconnect", nullptr);
                tvc_properties_add_kind(props, "status", "State", TVC_PROPERTY_MOBILE_STATUS);
                tvc_properties_add_kind(props, "resolution", "Resolution", TVC_PROPERTY_RESOLUTION_TEXT);
                return props;
            },
            [](void *, obs_data_t *) {});
        QWidget *content = view.GetContentWidget();
        // The phone's name shows in white with the button on.
        const QList<QLineEdit *> edits = content->findChildren<QLineEdit *>(QStringLiteral("lineedit"));
        // The text button and the resolution row use the same object name for their edits. They
        // are told apart by order: the phone comes first, as it was added first.
        QCOMPARE(edits.size(), 2);
        QCOMPARE(edits.at(0)->text(), QStringLiteral("Pixel 7"));
        QVERIFY(edits.at(0)->styleSheet().contains(QStringLiteral("white")));
        QVERIFY(findByText<QPushButton>(content, "Disconnect")->isEnabled());
        QCOMPARE(edits.at(1)->text(), QStringLiteral("1920x1080"));
        // The state: an 18 x 18 icon beside its text.
        auto *text = content->findChild<QLabel *>(QStringLiteral("talvoMobileLabelStatus"));
        QVERIFY(text);
        QCOMPARE(text->text(), QStringLiteral("Phone connected"));
        QLabel *image = nullptr;
        // The icon label is found as the other label under the same parent, so this relies on the
        // row holding only the icon and its text.
        for (QLabel *label : text->parentWidget()->findChildren<QLabel *>())
            if (label != text)
                image = label;
        QVERIFY(image);
        // The expected side is scaled with the DPI of the icon itself, so the check holds on
        // screens with any scale factor.
        const int side = TVCDpiHelper::calculate(TVCDpiHelper::getDpi(image), 18);
        QCOMPARE(image->size(), QSize(side, side));
        QVERIFY(!image->pixmap(Qt::ReturnByValue).isNull());
    }

    // The same kinds as with a phone source, but in a view without one. Each has to cope with
    // having nothing to ask: the text button falls back to its placeholder and is disabled, the
    // guide stays empty and the meter is left out.
    void displayKindsAndResourcePickerInAForm()
    {
        OBSDataAutoRelease settings = obs_data_create();
        auto view = typeView(settings, [] {
            obs_properties_t *props = obs_properties_create();
            tvc_properties_add_kind(props, "line", "Line", TVC_PROPERTY_SEPARATOR);
            tvc_properties_add_kind(props, "tip", "A helpful tip", TVC_PROPERTY_TIP_LABEL);
            tvc_properties_add_kind(props, "picker", "Picker", TVC_PROPERTY_VB_RESOURCE);
            obs_property_t *tb = tvc_properties_add_kind(props, "mobile", "Phone", TVC_PROPERTY_TEXT_BUTTON);
            obs_property_text_button_set(props, tb, "Disconnect", nullptr);
            obs_property_set_placeholder(props, tb, "No phone yet");
            tvc_properties_add_kind(props, "guide", "", TVC_PROPERTY_MOBILE_GUIDE);
            tvc_properties_add_kind(props, "help", "Need help?", TVC_PROPERTY_MOBILE_HELP);
            tvc_properties_add_kind(props, "meter", "Meter", TVC_PROPERTY_AUDIO_METER);
            return props;
        });
        QWidget *content = view->GetContentWidget();
        QVERIFY(content->findChild<QWidget *>(QStringLiteral("horiLine")));
        auto *tip = content->findChild<QLabel *>(QStringLiteral("tipLabel"));
        QVERIFY(tip);
        QCOMPARE(tip->text(), QStringLiteral("A helpful tip"));
        // The picker fills its row without a title, so its description must not appear as a label.
        QVERIFY(!findByText<QLabel>(content, "Picker"));
        // Without text from the source the placeholder shows in grey and the button stays off.
        auto *edit = content->findChild<QLineEdit *>(QStringLiteral("lineedit"));
        QVERIFY(edit);
        QCOMPARE(edit->text(), QStringLiteral("No phone yet"));
        QVERIFY(edit->styleSheet().contains("#666666"));
        auto *button = findByText<QPushButton>(content, "Disconnect");
        QVERIFY(button);
        QVERIFY(!button->isEnabled());
        QVERIFY(findByText<QLabel>(content, "Phone"));
        auto *guide = content->findChild<QLabel *>(QStringLiteral("talvoMobileLabelGuide"));
        QVERIFY(guide);
        QVERIFY(guide->text().isEmpty());
        QVERIFY(findByText<QLabel>(content, "Need help?"));
        QVERIFY(content->findChild<QPushButton *>(QStringLiteral("talvoMobileButtonHelp")));
        // Without a source the meter adds no row.
        QVERIFY(!findByText<QLabel>(content, "Meter"));
    }

    // The list dialogs carry the theme's sheets of their own names, which the sheet enumeration
    // has no key for.
    void listDialogsCarryTheirThemeSheets()
    {
        // The module must be loaded before the dialogs are made and shown. Destroying a
        // QPluginLoader does not unload its library, so the theme stays for later tests; each of
        // them still loads it, so that it can also be run alone.
        QPluginLoader theme(tvc::test::treePath(TVC_THEME_MODULE));
        QVERIFY2(theme.load(), qPrintable(theme.errorString()));
        AddToListDialog add(nullptr, OBSSource());
        EditableItemDialog edit(nullptr, QStringLiteral("item"), true);
        // The two dialogs have different types, so both are cast to QWidget pointers to give the
        // list a single element type.
        for (QWidget *dialog : {static_cast<QWidget *>(&add), static_cast<QWidget *>(&edit)}) {
            dialog->show();
            QVERIFY(tvc::test::waitForWindowExposed(dialog));
        }
        // The selectors name the dialog they belong to, which shows that each dialog received its
        // own sheet. The last check makes sure that the sheet of an unrelated widget was not added
        // too.
        QTRY_VERIFY(add.styleSheet().contains(QStringLiteral("AddToListDialog #cancelButton")));
        QTRY_VERIFY(edit.styleSheet().contains(QStringLiteral("EditableItemDialog #propertyEditItemBrowser")));
        QVERIFY(!add.styleSheet().contains(QStringLiteral("TVCGuideTipsFrame")));
    }

    // A path's edit in a form with room to spare is as tall as its Browse button, not an empty
    // box as tall as the room.
    void pathEditKeepsTheButtonsHeight()
    {
        QPluginLoader theme(tvc::test::treePath(TVC_THEME_MODULE));
        QVERIFY2(theme.load(), qPrintable(theme.errorString()));
        // Declared before the view so that it is destroyed after it. The layout makes the window's
        // content the view's parent; the view, owned by the unique_ptr, goes first and detaches
        // itself, so the parent does not delete it a second time.
        TVCDialogView window;
        OBSDataAutoRelease settings = obs_data_create();
        auto view = typeView(settings, [] {
            obs_properties_t *props = obs_properties_create();
            obs_properties_add_path(props, "file", "Image File", OBS_PATH_FILE, "*.png", nullptr);
            return props;
        });
        auto *layout = new QVBoxLayout(window.content());
        layout->addWidget(view.get());
        // Far taller than one row needs, so an edit that stretches with the free space would show
        // up in the height comparison.
        window.resize(600, 500);
        window.show();
        QVERIFY(tvc::test::waitForWindowExposed(&window));
        QTRY_VERIFY(view->styleSheet().contains(QStringLiteral("TVCPropertiesView #lineedit")));
        auto *edit = view->GetContentWidget()->findChild<QLineEdit *>(QStringLiteral("lineedit"));
        auto *browse = view->GetContentWidget()->findChild<QPushButton *>(QStringLiteral("browse"));
        QVERIFY(edit && browse);
        // Waits for the layout to settle under the new sheet. The edit may be lower than the
        // button but not taller, and a failure prints both heights.
        QTRY_VERIFY2(edit->height() <= browse->height(),
                     qPrintable(QStringLiteral("%1 > %2").arg(edit->height()).arg(browse->height())));
    }

    // The view carries the theme's own sheet: the phone's help button is its help picture, not
    // an empty button.
    void phoneHelpButtonShowsItsPicture()
    {
        // The sheets come with the theme's module, applied by a window of the studio's.
        QPluginLoader theme(tvc::test::treePath(TVC_THEME_MODULE));
        QVERIFY2(theme.load(), qPrintable(theme.errorString()));
        // As in the path test, the window has to outlive the view that is put in its layout, so it
        // is declared first.
        TVCDialogView window;
        OBSDataAutoRelease settings = obs_data_create();
        auto view = typeView(settings, [] {
            obs_properties_t *props = obs_properties_create();
            tvc_properties_add_kind(props, "help", "How do I connect my phone?", TVC_PROPERTY_MOBILE_HELP);
            return props;
        });
        auto *layout = new QVBoxLayout(window.content());
        layout->addWidget(view.get());
        window.resize(400, 300);
        window.show();
        QVERIFY(tvc::test::waitForWindowExposed(&window));
        QTRY_VERIFY(view->styleSheet().contains(QStringLiteral("#talvoMobileButtonHelp")));
        auto *button = view->GetContentWidget()->findChild<QPushButton *>(QStringLiteral("talvoMobileButtonHelp"));
        QVERIFY(button);
        // The size comes from the sheet and takes effect after a layout pass, so it is retried.
        // Grabbing the button earlier could catch it at another size.
        QTRY_COMPARE(button->size(), TVCDpiHelper::calculate(TVCDpiHelper::getDpi(button), QSize(24, 24)));
        // The picture's stroke colour, drawn by the sheet's image.
        const QImage shot = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
        int stroke = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                stroke += shot.pixel(x, y) == qRgb(0x9a, 0x9a, 0x9a);
        // Only pixels of the exact stroke colour are counted. Smoothed edges blend with the
        // background and do not match, so the limit is a low 10 and not the area of the stroke; an
        // empty button gives 0.
        QVERIFY2(stroke >= 10, qPrintable(QString::number(stroke)));
    }
};

// The include after this line brings in the generated meta-object code. It is needed because the
// class with Q_OBJECT is declared in a .cpp file, and without it the test would not link.
TVC_TEST_MAIN(tst_properties_makerkinds)
#include "tst_properties_makerkinds.moc"
