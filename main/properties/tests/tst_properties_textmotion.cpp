// The text-motion kinds of the properties view: the text edits, the tab frame and the font,
// colour and motion groups, over a list the test builds and the settings it gives.

#include "ITextMotionTemplateHelper.h"
#include "ObsTestVideo.h"
#include "TVCPropertiesView.h"
#include "TVCPropertiesView_TextMotion.h"
#include "WidgetInfo.h"
#include "TVCApp.h"
#include "TVCColorDialogView.h"
#include "TestEnvironment.h"
#include "obs-ext.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>

namespace {

// Settings key of the group object. KindView also registers the property under this name, so the
// list, the view and group() all meet at the same entry.
const char kGroup[] = "tm.group";

// A type-variant view over one property of the kind, whose group object is given.
struct KindView {
    // Owns the reference that obs_data_create returns. It is declared before the view, so it is
    // destroyed after it.
    OBSDataAutoRelease settings = obs_data_create();
    std::unique_ptr<TVCPropertiesView> view;

    // The group goes into the settings before the view exists, so the first build already finds
    // it. A null group leaves the key unset, and the caller keeps its own reference because
    // obs_data_set_obj takes another one.
    KindView(int kind, obs_data_t *group, std::function<void(obs_properties_t *, obs_property_t *)> limits = {})
    {
        if (group)
            obs_data_set_obj(settings, kGroup, group);
        // The builder captures kind and limits by value, since the view can run it again on a
        // reload, long after the constructor's arguments are gone. An empty limits function must
        // be skipped, as calling it would throw.
        view = std::make_unique<TVCPropertiesView>(OBSData(settings.Get()), "tvc_test_type", [kind, limits](void *) {
            obs_properties_t *props = obs_properties_create();
            obs_property_t *p = tvc_properties_add_kind(props, kGroup, "Group", kind);
            if (limits)
                limits(props, p);
            return props;
        });
    }
    // Asked of the view at each use, because a reload replaces the content widget and a saved
    // pointer would dangle.
    QWidget *content() const { return view->GetContentWidget(); }
    // Gives null when no such child exists; tests use this both to find a control and to show that
    // a group was not built.
    template<typename T> T *child(const QString &name) const { return content()->findChild<T *>(name); }
    // The stored group object (a new reference each call).
    OBSDataAutoRelease group() const { return obs_data_get_obj(settings, kGroup); }
};

// The returned holder owns the only reference to the new object until KindView stores it in the
// settings.
OBSDataAutoRelease makeGroup(std::function<void(obs_data_t *)> fill)
{
    OBSDataAutoRelease group = obs_data_create();
    fill(group);
    return group;
}

// The control of the given name and "index".
template<typename T> T *indexed(QWidget *root, const char *name, int index)
{
    // Rows of one group reuse the same object name, so only the dynamic "index" property tells
    // them apart. A missing property reads as 0, so a control without "index" would be taken for
    // row 0.
    for (T *w : root->findChildren<T *>(QString::fromLatin1(name)))
        if (w->property("index").toInt() == index)
            return w;
    return nullptr;
}

// Two categories: "title" with templates 101 to 105, "social" with 201.
class FakeTemplates : public ITextMotionTemplateHelper {
public:
    // The order fixes the positions the test relies on: buttons[0] to buttons[4] hold 101 to 105
    // and buttons[5] holds 201.
    FakeTemplates()
    {
        for (int id : {101, 102, 103, 104, 105})
            addButton(title, id);
        addButton(social, 201);
    }
    void initTemplateButtons() override {}
    QMap<int, QString> getGroupOrder() override
    {
        // These names are upper case, while getTemplateButtons matches the lower-case forms only
        // and returns null for anything else.
        return {{0, QStringLiteral("TITLE")}, {1, QStringLiteral("SOCIAL")}};
    }
    QButtonGroup *getTemplateButtons(const QString &name) override
    {
        return name == QLatin1String("title") ? &title : name == QLatin1String("social") ? &social : nullptr;
    }
    void resetButtonsChecked() override
    {
        for (QButtonGroup *g : {&title, &social})
            for (QAbstractButton *b : g->buttons())
                b->setChecked(false);
    }
    QString getGroupIdByTemplateId(int id) override
    {
        // The ranges are tested from the top down: 201 gives "social", 101 gives "title", and 0,
        // which stands for no chosen template, gives an empty name.
        return id >= 200 ? QStringLiteral("social") : id >= 100 ? QStringLiteral("title") : QString();
    }
    // The id of buttons[0], which the test expects to be checked while the stored template is 0.
    int getDefaultTemplateId() override { return 101; }

    // Declared before the buttons, so the buttons are destroyed first and leave their groups while
    // those still exist.
    QButtonGroup title, social;
    std::vector<std::unique_ptr<QPushButton>> buttons;

private:
    void addButton(QButtonGroup &group, int id)
    {
        // The unique_ptr stays the owner even when a layout gives the button a parent widget. Such
        // a parent would delete it too, so the buttons must be detached before the view goes.
        buttons.push_back(std::make_unique<QPushButton>());
        buttons.back()->setCheckable(true);
        // The template id travels in this property; addButton is called without an id, so the
        // group assigns one of its own that has nothing to do with the template.
        buttons.back()->setProperty("ID", id);
        group.addButton(buttons.back().get());
    }
};

} // namespace

// Each test builds its own settings and view, so the tests share nothing but the libobs instance
// started in initTestCase. A slot ending in _data supplies the rows for the test of the same name.
class tst_properties_textmotion : public QObject {
    Q_OBJECT

private slots:
    // If this check fails, QtTest runs none of the tests, which all need libobs for their settings
    // and properties.
    void initTestCase() { QVERIFY(TVCApp::StartupOBS("en-US", nullptr)); }
    void cleanupTestCase() { tvc::test::shutdownObs(); }

    void textEditsStoreTrimmedTextsAndEnableOk()
    {
        OBSDataAutoRelease group = makeGroup([](obs_data_t *g) {
            obs_data_set_int(g, "text-count", 2);
            obs_data_set_string(g, "text-content-1", "Hello");
            obs_data_set_string(g, "text-content-2", "");
            obs_data_set_string(g, "source-own", "kept");
        });
        KindView k(TVC_PROPERTY_TM_TEXT_COUNT, group);
        // The spy is connected after the view was built. It still catches the first answer because
        // that one is queued and not emitted during construction.
        QSignalSpy ok(k.view.get(), &TVCPropertiesView::okButtonControl);
        // The first answer comes through the event queue: edit 2 is empty.
        QTRY_COMPARE(ok.count(), 1);
        // Taking the answer out empties the spy, so the next takeLast can only see a signal caused
        // by the next edit.
        QCOMPARE(ok.takeFirst().at(0).toBool(), false);
        auto *edit1 = k.child<QPlainTextEdit>(QStringLiteral("plainTextEdit_1"));
        auto *edit2 = k.child<QPlainTextEdit>(QStringLiteral("plainTextEdit_2"));
        QVERIFY(edit1 && edit2);
        QCOMPARE(edit1->toPlainText(), QStringLiteral("Hello"));

        edit1->setPlainText(QStringLiteral("Hi"));
        // Edit 1 has text, but the answer stays false while edit 2 is empty: one blank edit is
        // enough to refuse OK.
        QCOMPARE(ok.takeLast().at(0).toBool(), false);

        edit2->setPlainText(QStringLiteral("  World  "));
        // Read again from the settings after the edit, so the checks hold whether the handler
        // changes the stored object or puts a new one in its place.
        OBSDataAutoRelease stored = k.group();
        QCOMPARE(QString(obs_data_get_string(stored, "text-content-2")), QStringLiteral("World"));
        QVERIFY(obs_data_get_bool(stored, "text-content-change-2"));
        QCOMPARE(QString(obs_data_get_string(stored, "text-content-1")), QStringLiteral("Hi"));
        // Keys the handler does not edit stay in the group.
        QCOMPARE(QString(obs_data_get_string(stored, "source-own")), QStringLiteral("kept"));

        // Spaces only are blank; 250 characters are cut to 200 with one change step.
        edit2->setPlainText(QStringLiteral("   "));
        QCOMPARE(ok.takeLast().at(0).toBool(), false);
        // Cleared so that the count below covers the long text alone. Cutting the text changes the
        // edit a second time, and a count of 1 shows that this inner change sends no answer of its
        // own.
        ok.clear();
        edit1->setPlainText(QString(250, QLatin1Char('x')));
        QCOMPARE(edit1->toPlainText().size(), 200);
        QCOMPARE(edit1->textCursor().position(), 200);
        QCOMPARE(ok.count(), 1);
        stored = k.group();
        QCOMPARE(QString(obs_data_get_string(stored, "text-content-1")).size(), 200);
    }

    void tabFrameStoresTheClickedTab_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<bool>("shown");
        QTest::newRow("first") << 0 << true;
        QTest::newRow("second") << 1 << true;
        // The frame has tabs 0 and 1, so 2 is the first value past the end, and no frame is
        // expected for it.
        QTest::newRow("no such tab") << 2 << false;
    }

    void tabFrameStoresTheClickedTab()
    {
        QFETCH(int, stored);
        QFETCH(bool, shown);
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_int(settings, "tabs", stored);
        TVCPropertiesView view(OBSData(settings.Get()), "tvc_test_type", [](void *) {
            obs_properties_t *props = obs_properties_create();
            tvc_properties_add_kind(props, "tabs", "Tabs", TVC_PROPERTY_TM_TAB_FRAME);
            return props;
        });
        auto *frame = view.GetContentWidget()->findChild<QFrame *>(QStringLiteral("TMTabFrame"));
        QCOMPARE(frame != nullptr, shown);
        // The remaining checks dereference the frame, which is null in this row.
        if (!shown)
            return;
        const auto buttons = frame->findChildren<QPushButton *>(QStringLiteral("TMTabButton"));
        QCOMPARE(buttons.size(), 2);
        QVERIFY(buttons[stored]->isChecked());
        // With two tabs, 1 - stored is always the other one: a stored 0 clicks buttons[1] and
        // expects 1, a stored 1 clicks buttons[0] and expects 0.
        buttons[1 - stored]->click();
        QCOMPARE(obs_data_get_int(settings, "tabs"), 1 - stored);
    }

    void templateTabsAndButtons()
    {
        // Declared before the view, which keeps a pointer to it, so it outlives the view.
        FakeTemplates templates;
        OBSDataAutoRelease settings = obs_data_create();
        obs_data_set_int(settings, "tabs", 3); // a stored tab the first display does not follow
        obs_data_set_int(settings, "template", 0);
        TVCPropertiesView view(OBSData(settings.Get()), "tvc_test_type", [](void *) {
            obs_properties_t *props = obs_properties_create();
            tvc_properties_add_kind(props, "tabs", "Tabs", TVC_PROPERTY_TM_TEMPLATE_LIST);
            tvc_properties_add_kind(props, "template", "Template", TVC_PROPERTY_TM_TEMPLATE_BUTTONS);
            return props;
        });
        // The helper can only be set once the view exists, so the list has to be refreshed for the
        // widgets to be built with it.
        view.textMotionHelper = &templates;
        view.RefreshProperties();
        auto tabs = [&]() {
            return view.GetContentWidget()->findChildren<QPushButton *>(QStringLiteral("TMTabTemplistBtn"));
        };
        // The lambda searches again at each call because a refresh replaces the tab buttons. Four
        // tabs appear although the helper names only two categories.
        QCOMPARE(tabs().size(), 4);
        // No template chosen: the default one, in the title category.
        QVERIFY(tabs()[0]->isChecked());
        QVERIFY(templates.buttons[0]->isChecked());
        auto *grid = view.GetContentWidget()->findChild<QGridLayout *>();
        QVERIFY(grid);
        QCOMPARE(grid->count(), 5);
        int row = -1, column = -1, span = 0;
        // The fifth title button has index 4 and lands at row 1, column 0, which fits rows of
        // four. Were it not in the grid, indexOf would give -1 and row would keep its -1, failing
        // the check. Both spans go into one variable because neither is used.
        grid->getItemPosition(grid->indexOf(templates.buttons[4].get()), &row, &column, &span, &span);
        QCOMPARE(row, 1);
        QCOMPARE(column, 0);

        tabs()[1]->click();
        QCOMPARE(obs_data_get_int(settings, "tabs"), 1);
        // The grid pointer from before the click is still used here, so a tab click must refill
        // the existing layout and not build a new one.
        QCOMPARE(grid->count(), 1);
        QCOMPARE(grid->itemAt(0)->widget(), templates.buttons[5].get());

        templates.buttons[5]->click();
        QCOMPARE(obs_data_get_int(settings, "template"), 201);

        // After a tab click a rebuild shows the stored tab.
        obs_data_set_int(settings, "tabs", 0);
        // Tab 0 is the title category while template 201 belongs to social. The mismatch shows
        // that the tab follows its own stored value and not the category of the chosen template.
        obs_data_set_int(settings, "template", 201);
        view.RefreshProperties();
        QVERIFY(tabs()[0]->isChecked());
        QVERIFY(templates.buttons[5]->isChecked());
        // The helper's buttons outlive the view's widgets.
        for (auto &button : templates.buttons)
            button->setParent(nullptr);
    }

    void fontGroupWritesItsValuesAndKeepsTheOthers()
    {
        // Taken from the installed fonts, so the test does not depend on a particular font name.
        const QString family = QFontDatabase().families().value(0);
        OBSDataAutoRelease group = makeGroup([&](obs_data_t *g) {
            obs_data_set_string(g, "font-family", family.toUtf8());
            obs_data_set_int(g, "font-size", 20);
            // A known alignment, needed for the group to be built; with 3 it is left out, as
            // fontGroupWithUnknownAlignmentIsLeftOut shows.
            obs_data_set_int(g, "h-aligin", 1);
            obs_data_set_int(g, "letter", -1);
            // This is what makes the three alignment buttons unusable further down, while the size
            // row stays usable.
            obs_data_set_bool(g, "is-h-aligin", false);
            obs_data_set_bool(g, "is-font", true);
            obs_data_set_bool(g, "is-font-size", true);
        });
        KindView k(TVC_PROPERTY_TM_FONT, group, [](obs_properties_t *props, obs_property_t *p) {
            obs_property_tm_text_set_limits(props, p, TVC_PROPERTY_TM_FONT, 10, 80, 1);
        });
        QVERIFY(k.child<QLabel>(QStringLiteral("tmLabel")));

        auto *sizeSlider = indexed<QSlider>(k.content(), "slider", 0);
        auto *sizeSpin = indexed<QSpinBox>(k.content(), "spinBox", 0);
        QVERIFY(sizeSlider && sizeSpin);
        QCOMPARE(sizeSpin->maximum(), 80);
        // One slider move has to reach both the spin box beside it and the stored "font-size".
        sizeSlider->setValue(30);
        QCOMPARE(sizeSpin->value(), 30);
        OBSDataAutoRelease stored = k.group();
        QCOMPARE(obs_data_get_int(stored, "font-size"), 30);
        QVERIFY(obs_data_get_bool(stored, "is-font"));
        QVERIFY(obs_data_get_bool(stored, "is-font-size"));

        // Box width is a top-level key, capped at 5000.
        auto *widthSpin = indexed<QSpinBox>(k.content(), "spinBox", 1);
        widthSpin->setValue(4000);
        QCOMPARE(obs_data_get_int(k.settings, "width"), 4000);
        // The spin box clamps to its maximum, so 6000 is stored as 5000 and not refused.
        widthSpin->setValue(6000);
        QCOMPARE(obs_data_get_int(k.settings, "width"), 5000);
        stored = k.group();
        // Reading a missing number gives 0, which would look the same as a stored 0, so the test
        // asks whether the key itself was set.
        QVERIFY(!obs_data_has_user_value(stored, "width"));

        // Alignment is not usable here.
        for (const char *name : {"TMHLButton", "TMHCButton", "TMHRButton"})
            QVERIFY(!k.child<QPushButton>(QString::fromLatin1(name))->isEnabled());
        // The event is sent straight to the button, so no real pointer is needed. The tooltip is
        // compared only afterwards, since the hover is what brings it up.
        QHoverEvent enter(QEvent::HoverEnter, QPointF(1, 1), QPointF(-1, -1));
        QCoreApplication::sendEvent(k.child<QPushButton>(QStringLiteral("TMHLButton")), &enter);
        QCOMPARE(k.child<QPushButton>(QStringLiteral("TMHLButton"))->toolTip(), LookupText("textmotion.align.tooltip"));

        // Letter case: AA on, then aa turns AA off, then aa again leaves none.
        auto *upper = k.child<TMTextAlignBtn>(QStringLiteral("AA"));
        // AA stores 0, aa stores 1 and neither stores -1. Unlike in an exclusive button group, a
        // click on the checked button turns it off.
        auto *lower = k.child<TMTextAlignBtn>(QStringLiteral("aa"));
        upper->click();
        stored = k.group();
        QCOMPARE(obs_data_get_int(stored, "letter"), 0);
        lower->click();
        QVERIFY(!upper->isChecked());
        stored = k.group();
        QCOMPARE(obs_data_get_int(stored, "letter"), 1);
        lower->click();
        stored = k.group();
        QCOMPARE(obs_data_get_int(stored, "letter"), -1);
    }

    void fontGroupWithUnknownAlignmentIsLeftOut()
    {
        // Only the alignment is given, with a value outside the known ones. The missing font box
        // and label show that the whole group is dropped, not just the alignment buttons.
        OBSDataAutoRelease group = makeGroup([](obs_data_t *g) { obs_data_set_int(g, "h-aligin", 3); });
        KindView k(TVC_PROPERTY_TM_FONT, group);
        QVERIFY(!k.child<QComboBox>(QStringLiteral("tmFontBox")));
        QVERIFY(!k.child<QLabel>(QStringLiteral("tmLabel")));
    }

    void motionGroupSwitchesTheSpeedRow()
    {
        OBSDataAutoRelease group = makeGroup([](obs_data_t *g) {
            obs_data_set_int(g, "text-motion", 1);
            obs_data_set_int(g, "text-motion-speed", 40);
            obs_data_set_bool(g, "is-text-motion-speed", true);
        });
        KindView k(TVC_PROPERTY_TM_MOTION, group, [](obs_properties_t *props, obs_property_t *p) {
            obs_property_tm_text_set_limits(props, p, TVC_PROPERTY_TM_MOTION, 0, 100, 1);
        });
        const auto radios = k.content()->findChildren<QRadioButton *>();
        QCOMPARE(radios.size(), 2);
        // The speed slider and spin box carry index -1, so they can't be confused with a control
        // that has no index and reads as 0.
        auto *speed = indexed<QSpinBox>(k.content(), "spinBox", -1);
        QVERIFY(speed->isEnabled());
        QCOMPARE(speed->suffix(), QStringLiteral("%"));
        // The first radio button stands for a stored 1 and the second for 0. Switching to 0 must
        // disable both the spin box and the slider of the speed row.
        radios[1]->click();
        OBSDataAutoRelease stored = k.group();
        QCOMPARE(obs_data_get_int(stored, "text-motion"), 0);
        QVERIFY(!speed->isEnabled());
        QVERIFY(!indexed<QSlider>(k.content(), "slider", -1)->isEnabled());
        radios[0]->click();
        stored = k.group();
        QCOMPARE(obs_data_get_int(stored, "text-motion"), 1);
        QVERIFY(speed->isEnabled());
        speed->setValue(55);
        stored = k.group();
        QCOMPARE(obs_data_get_int(stored, "text-motion-speed"), 55);
    }

    void colourGroupSwitchesRowsAndRanges()
    {
        OBSDataAutoRelease group = makeGroup([](obs_data_t *g) {
            obs_data_set_bool(g, "is-color", true);
            obs_data_set_bool(g, "is-bk-color", true);
            obs_data_set_bool(g, "is-bk-color-on", true);
            // Red sits in the lowest byte and alpha in the highest, so this value reads as
            // "#ff0000"; the zero alpha does not change the label.
            obs_data_set_int(g, "bk-color", 0x000000FF); // red with a zero alpha byte
            obs_data_set_int(g, "outline-color-line", 3);
            obs_data_set_string(g, "source-own", "kept");
        });
        KindView k(TVC_PROPERTY_TM_COLOR, group, [](obs_properties_t *props, obs_property_t *p) {
            obs_property_tm_text_set_limits(props, p, TVC_PROPERTY_TM_COLOR, 0, 100, 1);
        });
        // Index 0 is the text colour row, 1 the background and 2 the outline.
        auto *bkLabel = indexed<QLabel>(k.content(), "colorLabel", 1);
        QCOMPARE(bkLabel->text(), QStringLiteral("#ff0000"));
        auto *outlineSpin = indexed<QSpinBox>(k.content(), "spinBox", 2);
        // The limits given above are 0 to 100, but the outline row measures a line and keeps its
        // own range of 1 to 20, without the percent sign.
        QCOMPARE(outlineSpin->minimum(), 1);
        QCOMPARE(outlineSpin->maximum(), 20);
        QVERIFY(outlineSpin->suffix().isEmpty());
        QCOMPARE(indexed<QSpinBox>(k.content(), "spinBox", 0)->suffix(), QStringLiteral("%"));
        // The outline is off and its switch not usable.
        QVERIFY(!outlineSpin->isEnabled());
        // A disabled, unchecked switch explains itself on hover; a usable one does not.
        auto hover = [](QWidget *w) {
            QHoverEvent enter(QEvent::HoverEnter, QPointF(1, 1), QPointF(-1, -1));
            QCoreApplication::sendEvent(w, &enter);
            return w->toolTip();
        };
        QVERIFY(!indexed<QCheckBox>(k.content(), "checkBox", 2)->isEnabled());
        QCOMPARE(hover(indexed<QCheckBox>(k.content(), "checkBox", 2)), LookupText("textmotion.background.tooltip"));
        QVERIFY(hover(indexed<QCheckBox>(k.content(), "checkBox", 1)).isEmpty());

        auto *bkBox = indexed<QCheckBox>(k.content(), "checkBox", 1);
        // Checked first because click() does nothing on a disabled box, and on an unchecked one it
        // would switch the row on.
        QVERIFY(bkBox->isEnabled() && bkBox->isChecked());
        bkBox->click();
        QVERIFY(!bkLabel->isEnabled());
        QVERIFY(!indexed<QSpinBox>(k.content(), "spinBox", 1)->isEnabled());
        OBSDataAutoRelease stored = k.group();
        QVERIFY(!obs_data_get_bool(stored, "is-bk-color"));
        QCOMPARE(QString(obs_data_get_string(stored, "source-own")), QStringLiteral("kept"));

        indexed<QSpinBox>(k.content(), "spinBox", 0)->setValue(70);
        stored = k.group();
        QCOMPARE(obs_data_get_int(stored, "text-color-alpha"), 70);
    }

    // Picking a colour runs the dialog's own loop; a reload meanwhile frees the record's widgets.
    void colourPickedWhileTheListIsReloaded_data()
    {
        QTest::addColumn<bool>("reload");
        QTest::newRow("plain") << false;
        QTest::newRow("reload under the dialog") << true;
    }

    void colourPickedWhileTheListIsReloaded()
    {
        QFETCH(bool, reload);
        OBSDataAutoRelease group = makeGroup([](obs_data_t *g) { obs_data_set_bool(g, "is-color", true); });
        KindView k(TVC_PROPERTY_TM_COLOR, group);
        // A QPointer turns null when its widget is destroyed, which is how the end of the test
        // sees that the reload really replaced the content.
        QPointer<QWidget> oldContent = k.content();
        // The click that opens the dialog returns only after the dialog closes, so the test has to
        // act from a timer that fires inside the dialog's own loop.
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&]() {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                auto *dialog = qobject_cast<TVCColorDialogView *>(top);
                // A tick may come before the dialog is on screen; it is then passed over and the
                // next tick tries again.
                if (!dialog || !dialog->isVisible())
                    continue;
                // Stopped before anything else, so that no later tick reloads or picks a second
                // time.
                poll.stop();
                // Reloading before OK is clicked means the row that opened the dialog is already
                // replaced when the colour comes back, yet the colour must still be stored.
                if (reload)
                    k.view->ReloadProperties();
                dialog->setCurrentColor(QColor(255, 0, 0));
                for (QDialogButtonBox *box : dialog->findChildren<QDialogButtonBox *>())
                    if (QPushButton *okButton = box->button(QDialogButtonBox::Ok))
                        okButton->click();
            }
        });
        // Must be started before the click below, which blocks until the dialog is closed.
        poll.start(20);
        // Going through the label's parent limits the search to the text colour row.
        indexed<QLabel>(k.content(), "colorLabel", 0)->parentWidget()->findChild<QPushButton *>(
            QStringLiteral("textColorBtn"))->click();
        OBSDataAutoRelease stored = k.group();
        // Opaque red: alpha 0xFF in the top byte, red 0xFF in the lowest. The cast keeps the low
        // 32 bits, so a sign-extended value would compare equal too.
        QCOMPARE(static_cast<uint32_t>(obs_data_get_int(stored, "text-color")), 0xFF0000FFu);
        QVERIFY(obs_data_get_bool(stored, "text-color-change"));
        if (reload) {
            // Waits with the event loop running, since the old content may be deleted later and
            // not within the reload.
            QTRY_VERIFY(oldContent.isNull());
        } else {
            QCOMPARE(indexed<QLabel>(k.content(), "colorLabel", 0)->text(), QStringLiteral("#ff0000"));
        }
    }

    void familyWeightRowStoresFamilyAndFirstStyle()
    {
        QFontDatabase fonts;
        const QStringList families = fonts.families();
        // The group starts with the first family and the test picks the second; with just one
        // there would be no change to store.
        QVERIFY2(families.size() >= 2, "needs two font families (the set-up installs DejaVu and Nanum)");
        OBSDataAutoRelease group = makeGroup([&](obs_data_t *g) {
            obs_data_set_string(g, "font-family", families[0].toUtf8());
            obs_data_set_string(g, "font-weight", "kept-weight");
        });
        KindView k(TVC_PROPERTY_FONT_FAMILY_WEIGHT, group);
        auto *familyBox = k.child<QComboBox>(QStringLiteral("FontCheckedFamilyBox"));
        // The family list is filled through the event loop. The wait matters because a box that is
        // not editable can only select a text already in its list.
        QTRY_COMPARE(familyBox->count(), families.size());
        familyBox->setCurrentText(families[1]);
        OBSDataAutoRelease stored = k.group();
        QCOMPARE(QString(obs_data_get_string(stored, "font-family")), families[1]);
        // The old weight belongs to the previous family, so a change of family replaces it with
        // the first style of the new one.
        QCOMPARE(QString(obs_data_get_string(stored, "font-weight")), fonts.styles(families[1]).value(0));
        auto *weightBox = k.child<QComboBox>(QStringLiteral("FontCheckedWidgetBox"));
        QCOMPARE(weightBox->count(), fonts.styles(families[1]).size());
    }

    void familyNotInstalledStaysShownWithWeights()
    {
        const QString missing = QStringLiteral("No Such Family Talvo");
        OBSDataAutoRelease group = makeGroup([&](obs_data_t *g) {
            obs_data_set_string(g, "font-family", missing.toUtf8());
            obs_data_set_string(g, "font-weight", "");
        });
        KindView k(TVC_PROPERTY_FONT_FAMILY_WEIGHT, group);
        auto *familyBox = k.child<QComboBox>(QStringLiteral("FontCheckedFamilyBox"));
        // The missing family is added as one extra entry: with 2 installed families the box holds
        // 3.
        QTRY_COMPARE(familyBox->count(), QFontDatabase().families().size() + 1);
        QCOMPARE(familyBox->currentText(), missing);
        auto *weightBox = k.child<QComboBox>(QStringLiteral("FontCheckedWidgetBox"));
        QVERIFY(weightBox->count() > 0);
        QVERIFY(!weightBox->currentText().isEmpty());
        OBSDataAutoRelease stored = k.group();
        // Filling the boxes must not write back: the stored family stays the missing one until the
        // user picks another.
        QCOMPARE(QString(obs_data_get_string(stored, "font-family")), missing);
    }
};

// The tests create widgets, which need a QApplication and not just a QCoreApplication. The moc
// file is included below because the Q_OBJECT class is defined in this source file.
TVC_TEST_MAIN_APP(QApplication, tst_properties_textmotion)
#include "tst_properties_textmotion.moc"
