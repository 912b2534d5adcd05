/*
 * Drives TVCPropertiesView and its WidgetInfo records through real libobs sources and through
 * property lists built on the spot. An edit goes from a widget through its record into the view's
 * settings; with a source behind the view those are a copy, and the changed keys reach the source
 * through its update call, at once or when handed over. SourceView sets up that path and counts
 * the updates, while typeView leaves the source out and writes straight into the settings the test
 * holds. Rebuilds replace rows and records, so tests look widgets up again afterwards. The libobs
 * core, its video and the modules must be up before a source is created.
 */
#include "TVCFrameRatePropertyWidget.h"
#include "TVCPropertiesView.h"
#include "WidgetInfo.h"
#include "SpinBoxIgnoreScroll.h"
#include "TVCComboBox.h"

#include "ObsStockModule.h"
#include "ObsTestVideo.h"
#include "TestEnvironment.h"
#include "TVCApp.h"
#include "TVCColorDialogView.h"
#include "obs-ext.h"
#include "TestPaths.h"
#include "TestWindowWait.h"

#include <obs-module.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QComboBox>
#include <QStackedWidget>

#include <cstring>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>

namespace {

// A view over a source, counting the update calls.
struct SourceView {
    // Members are destroyed from the last to the first, so the view goes while the settings and
    // the source it points to are still held. Keep it last.
    OBSSourceAutoRelease source;
    OBSDataAutoRelease settings;
    int updates = 0;
    std::unique_ptr<TVCPropertiesView> view;

    // A null initial leaves the source with its defaults. The update callback captures this, so
    // the object has to stay where it was built.
    SourceView(const char *id, const char *name, obs_data_t *initial = nullptr, bool refresh = true)
    {
        source = obs_source_create(id, name, initial, nullptr);
        // This is the source's own settings object with a reference added, not a snapshot: reading
        // it later in a test shows what the source has by then.
        settings = obs_source_get_settings(source);
        // The list callback asks the source for a new property list at every call, which is how a
        // rebuild picks up rows that have been hidden or shown since.
        view = std::make_unique<TVCPropertiesView>(
            OBSData(settings.Get()), source.Get(),
            [](void *obj) { return obs_source_properties(static_cast<obs_source_t *>(obj)); },
            [this](void *obj, obs_data_t *data) {
                // Counted before the source is called, so the number tells how often the view
                // asked for an update, whatever the source then does with it.
                updates++;
                obs_source_update(static_cast<obs_source_t *>(obj), data);
            },
            0, -1, false, true, false, refresh);
    }
};

// Searches all levels below root and compares the whole text, case included. With several matches
// the first in child order wins, so a text that occurs twice needs another way to find its widget.
template<typename T> T *findByText(QWidget *root, const QString &text)
{
    // Nothing matching gives null, which tests use both ways: to prove a row is gone and, with
    // QVERIFY, to stop before a null pointer is used.
    for (T *w : root->findChildren<T *>())
        if (w->text() == text)
            return w;
    return nullptr;
}

// A type-variant view over a list the test builds.
std::unique_ptr<TVCPropertiesView> typeView(obs_data_t *settings, std::function<obs_properties_t *()> make)
{
    // The maker is copied into the callback because the view calls it again at a rebuild, long
    // after this function has returned. Its pointer argument is ignored, as there is no source to
    // ask.
    return std::make_unique<TVCPropertiesView>(OBSData(settings), "tvc_test_type",
                                               [make](void *) { return make(); });
}

// A free-text editable list "files" holding the entries; one may be stored hidden, one selected.
std::unique_ptr<TVCPropertiesView> editableListView(obs_data_t *settings, std::initializer_list<const char *> entries,
                                                    int hidden, int selected)
{
    // An index of -1 for hidden or selected matches no entry. With the entries 0, 1, 2, hidden 1
    // and selected 2, the first is plain, the second hidden and the third selected.
    OBSDataArrayAutoRelease array = obs_data_array_create();
    int i = 0;
    for (const char *entry : entries) {
        OBSDataAutoRelease item = obs_data_create();
        obs_data_set_string(item, "value", entry);
        obs_data_set_bool(item, "hidden", i == hidden);
        obs_data_set_bool(item, "selected", i == selected);
        // The array takes its own reference, so the item's can be dropped at the end of each pass.
        obs_data_array_push_back(array, item);
        i++;
    }
    // The array has to be in the settings before the view is made, since the rows are filled while
    // it is being built.
    obs_data_set_array(settings, "files", array);
    return typeView(settings, [] {
        obs_properties_t *props = obs_properties_create();
        obs_properties_add_editable_list(props, "files", "Files", OBS_EDITABLE_LIST_TYPE_STRINGS, nullptr, nullptr);
        return props;
    });
}

// The fraction is kept as given, not reduced: the tests compare numerator and denominator one by
// one.
media_frames_per_second fps(uint32_t n, uint32_t d)
{
    return media_frames_per_second{n, d};
}

} // namespace

// Qt Test runs the private slots in the order they stand here, with initTestCase first and
// cleanupTestCase last. A slot ending in _data supplies the rows for the slot named without that
// ending. QVERIFY and QCOMPARE return from the slot they stand in when they fail, so a check
// before a pointer is used also guards the lines after it.
class tst_properties_view : public QObject {
    Q_OBJECT

private slots:
    // The order matters: the core first, then video, then the modules. When a check fails here Qt
    // Test skips the tests themselves, so a missing module shows up once and not as a failure in
    // every test.
    void initTestCase()
    {
        QVERIFY(TVCApp::StartupOBS("en-US", nullptr));
        QCOMPARE(tvc::test::resetTestVideo(64, 64), OBS_VIDEO_SUCCESS);
        obs_module_t *module = nullptr;
        // Opening a module just loads its library; its source types are registered by
        // obs_init_module, so both calls are needed before a tvc_test source can be created.
        QCOMPARE(obs_open_module(&module, tvc::test::treePathUtf8(TVC_TEST_PROPS_MODULE), nullptr), MODULE_SUCCESS);
        QVERIFY(obs_init_module(module));
        // The stock modules supply types used further down: color_source comes from image-source,
        // clut_filter from obs-filters and ffmpeg_source from obs-ffmpeg.
        QVERIFY(tvc::test::loadStockModule("image-source"));
        QVERIFY(tvc::test::loadStockModule("obs-filters"));
        QVERIFY(tvc::test::loadStockModule("obs-ffmpeg"));
    }

    // By now each test has let go of its views and sources at the end of its own scope, so none is
    // left over when libobs goes down.
    void cleanupTestCase() { tvc::test::shutdownObs(); }

    void everyKindBuildsItsRows()
    {
        SourceView s("tvc_test_all_kinds", "all kinds");
        QWidget *content = s.view->GetContentWidget();
        QVERIFY(content);
        QVERIFY(findByText<QCheckBox>(content, QStringLiteral("Toggle")));
        QVERIFY(content->findChild<QListWidget *>(QStringLiteral("editableList")));
        QVERIFY(content->findChild<TVCFrameRatePropertyWidget *>());
        // The bool group's radios (the text-motion group adds its own pair).
        QList<QRadioButton *> radios;
        // A radio that is not found is appended as null, so the single check below covers all
        // three texts.
        for (const char *text : {"First", "Second", "Third"})
            radios.append(findByText<QRadioButton>(content, QString::fromLatin1(text)));
        QVERIFY(!radios.contains(nullptr));
        // A disabled choice still gets its button, greyed out, instead of being dropped from the
        // group.
        QVERIFY(!radios.at(2)->isEnabled());
    }

    void boxThatHidesARowRefreshesOnceKeepingScrollAndFocus()
    {
        SourceView s("tvc_test_all_kinds", "toggle");
        // The height is kept small on purpose: the rows must be taller than the area, or there
        // would be no scroll range to test.
        s.view->resize(400, 200);
        s.view->show();
        // Not activated: the X focus is shared with the other tests' windows, and the window's
        // focus widget is what an activation gives the keyboard to.
        QVERIFY(tvc::test::waitForWindowExposed(s.view.get()));
        // The bar belongs to the scroll area and not to the content, so this pointer stays good
        // across the rebuild.
        QScrollBar *bar = s.view->verticalScrollBar();
        QVERIFY(bar->maximum() > 30);
        bar->setValue(30);
        // Establishes that the row is there first; otherwise its absence after the click would
        // prove nothing.
        QVERIFY(findByText<QLabel>(s.view->GetContentWidget(), QStringLiteral("Hidden by toggle")));

        QSignalSpy refreshed(s.view.get(), &TVCPropertiesView::PropertiesRefreshed);
        QSignalSpy changed(s.view.get(), &TVCPropertiesView::Changed);
        QCheckBox *toggle = findByText<QCheckBox>(s.view->GetContentWidget(), QStringLiteral("Toggle"));
        toggle->click();
        // The refresh comes from the event loop after click() has returned; a refresh made inside
        // the click would leave nothing to wait for.
        QVERIFY(refreshed.wait());
        // wait() returns at the first signal. Turning the event loop further gives a second queued
        // refresh the chance to arrive, so the count of 1 means once and not just once so far.
        QTest::qWait(0);
        QCoreApplication::processEvents();
        QCOMPARE(refreshed.count(), 1);
        QCOMPARE(changed.count(), 1);
        QVERIFY(obs_data_get_bool(s.settings, "toggle"));
        QVERIFY(!findByText<QLabel>(s.view->GetContentWidget(), QStringLiteral("Hidden by toggle")));
        // The rebuilt content has a different height and starts anew, so the position has to be
        // put back by the view itself.
        QCOMPARE(bar->value(), 30);
        QCheckBox *rebuilt = findByText<QCheckBox>(s.view->GetContentWidget(), QStringLiteral("Toggle"));
        // The old pointer is compared but never followed: the box that was clicked belongs to the
        // replaced content.
        QVERIFY(rebuilt && rebuilt != toggle);
        // Retried because the focus may be handed to the new box a turn of the event loop later.
        // It must land on the box with the same meaning, not on the first row.
        QTRY_COMPARE(s.view->focusWidget(), static_cast<QWidget *>(rebuilt));
    }

    // The source's deferred update reads its own settings on the graphics thread: the view edits a
    // copy and hands over only what changed, at each edit or, for a deferring list, when asked.
    void editsReachTheSourceOnlyThroughItsUpdate()
    {
        for (const char *id : {"tvc_test_deferring", "tvc_test_all_kinds"}) {
            SourceView s(id, id);
            // Compared by address: two objects with equal values would pass any comparison of
            // their content.
            QVERIFY(s.view->GetSettings() != s.settings.Get());
            const char *name = obs_property_name(s.view->records.front()->Property());
            // A value the source keeps for itself, written after the view was made.
            obs_data_set_string(s.settings, "kept_by_source", "source");
            const int before = s.updates;
            // The test relies on the first check box belonging to the first record, whose property
            // name was taken above.
            QCheckBox *box = s.view->GetContentWidget()->findChildren<QCheckBox *>().first();
            box->click();
            const bool deferring = std::strcmp(id, "tvc_test_deferring") == 0;
            QCOMPARE(s.view->DeferUpdate(), deferring);
            QVERIFY(obs_data_get_bool(s.view->GetSettings(), name));
            // For the deferring list the copy now says true and the source still false, with no
            // update made and the change pending. For the other list both say true after one
            // update, and nothing is pending.
            QCOMPARE(obs_data_get_bool(s.settings, name), !deferring);
            QCOMPARE(s.updates - before, deferring ? 0 : 1);
            QCOMPARE(s.view->HasPendingChanges(), deferring);
            // With nothing pending this changes nothing, so both kinds can share the checks below.
            // The key written behind the view's back keeps its value, which it would lose if the
            // whole copy were handed over.
            s.view->HandOverChanges();
            QVERIFY(obs_data_get_bool(s.settings, name));
            QVERIFY(!s.view->HasPendingChanges());
            QCOMPARE(QString(obs_data_get_string(s.settings, "kept_by_source")), QStringLiteral("source"));

            // A rebuild reads the source again and keeps an edit not handed over yet.
            obs_data_set_int(s.settings, "kept_by_source", 7);
            // The second click turns the box off again, and the refresh then has to merge two
            // sides: the source's new number and the copy's unsent false.
            box = s.view->GetContentWidget()->findChildren<QCheckBox *>().first();
            box->click();
            s.view->RefreshProperties();
            QCOMPARE(obs_data_get_int(s.view->GetSettings(), "kept_by_source"), 7);
            QVERIFY(!obs_data_get_bool(s.view->GetSettings(), name));
            // The deferring source still has the true handed over before, while the other got the
            // false with the click. The value is therefore true exactly when the list defers.
            QCOMPARE(obs_data_get_bool(s.settings, name), deferring);
            // Drops the mark without handing anything over, so the deferring view no longer
            // reports the unsent false.
            s.view->ForgetPendingChanges();
            QVERIFY(!s.view->HasPendingChanges());
        }
    }

    // Nested objects are copied, not shared: an edit of the copy's object leaves the source's alone.
    // A rebuild reads an object that has only a default again (libobs frees a replaced default
    // object twice, which the copy's reading must not meet).
    void copyOwnsItsObjects()
    {
        {
            // In a block of its own so that this view and source are gone before the second part
            // starts.
            SourceView font("tvc_test_all_kinds", "font");
            OBSDataAutoRelease kept = obs_data_create();
            obs_data_set_int(kept, "size", 12);
            // Set as a default alone, with no user value on top: a copy that walked through user
            // values only would miss it.
            obs_data_set_default_obj(font.settings, "default_only", kept);
            // Two refreshes are needed. The first brings the default object into the copy, the
            // second finds one already there and so reaches the replacing case.
            font.view->RefreshProperties();
            font.view->RefreshProperties();
            OBSDataAutoRelease read = obs_data_get_obj(font.view->GetSettings(), "default_only");
            QCOMPARE(obs_data_get_int(read, "size"), 12);
        }
        OBSDataAutoRelease initial = obs_data_create();
        OBSDataAutoRelease nested = obs_data_create();
        obs_data_set_int(nested, "value", 1);
        obs_data_set_obj(initial, "nested", nested);
        SourceView s("tvc_test_all_kinds", "nested", initial);
        // obs_data_get_obj adds a reference for its caller, hence the releasing holders. They also
        // keep both objects alive for the comparison of addresses.
        OBSDataAutoRelease mine = obs_data_get_obj(s.view->GetSettings(), "nested");
        OBSDataAutoRelease theirs = obs_data_get_obj(s.settings, "nested");
        QVERIFY(mine && theirs && mine.Get() != theirs.Get());
        // Changed directly in the copy, with no widget and no record involved. HandOverChanges
        // still has to notice that the nested object differs.
        obs_data_set_int(mine, "value", 2);
        QCOMPARE(obs_data_get_int(theirs, "value"), 1);
        s.view->HandOverChanges();
        // Looked up again instead of reusing the earlier pointer, since handing over may put
        // another object under the key.
        OBSDataAutoRelease handed = obs_data_get_obj(s.settings, "nested");
        QCOMPARE(obs_data_get_int(handed, "value"), 2);
        // Handing over copies as well. If the object were shared from here on, the next edit would
        // reach the source without an update.
        QVERIFY(handed.Get() != mine.Get());
    }

    // Each row names two kinds, the earlier one first in the columns, and the height expected
    // between them. For the pair 1 and 3 both orders are listed and give 15, and 5016 gives 20 on
    // either side.
    void rowSpacing_data()
    {
        QTest::addColumn<int>("previous");
        QTest::addColumn<int>("next");
        QTest::addColumn<int>("height");
        QTest::newRow("bool after bool") << 1 << 1 << 10;
        QTest::newRow("left bool after bool") << 1 << 5017 << 10;
        QTest::newRow("bool after int") << 3 << 1 << 15;
        QTest::newRow("int after bool") << 1 << 3 << 15;
        QTest::newRow("field pair") << 3 << 7 << 10;
        QTest::newRow("image group in the field set") << 5014 << 12 << 10;
        QTest::newRow("separator after") << 3 << 5016 << 20;
        QTest::newRow("separator before") << 5016 << 1 << 20;
        QTest::newRow("text with button") << 1 << 5023 << 20;
        QTest::newRow("loose previous") << 5001 << 3 << 10;
        QTest::newRow("text motion previous") << 5006 << 3 << 15;
        QTest::newRow("group previous") << 13 << 1 << 10;
    }

    void rowSpacing()
    {
        QFETCH(int, previous);
        QFETCH(int, next);
        QFETCH(int, height);
        OBSDataAutoRelease settings = obs_data_create();
        // An empty list is enough: the height depends on the two kinds passed in, and the spacers
        // go into the test's own form.
        auto view = typeView(settings, [] { return obs_properties_create(); });
        QFormLayout form;
        // 0 stands for no row yet. It is set here because building the view uses the same field.
        view->previousKind = 0;
        view->AddRowSpacing(previous, &form);
        // The first call has no row above it, so it adds no gap and just remembers its kind.
        QCOMPARE(form.count(), 0);
        view->AddRowSpacing(next, &form);
        QCOMPARE(form.count(), 1);
        // For 3 followed by 5016 the first call leaves the form empty and the second puts in one
        // spacer of 20.
        QCOMPARE(form.itemAt(0)->spacerItem()->sizeHint().height(), height);
        // Remembered for the next row, so the calls must come in the order of the rows.
        QCOMPARE(view->previousKind, next);
    }

    void labelRules()
    {
        SourceView s("tvc_test_all_kinds", "labels");
        // The positions are read from the content's own layout, so the content must keep a form
        // layout directly on it.
        auto *form = qobject_cast<QFormLayout *>(s.view->GetContentWidget()->layout());
        QVERIFY(form);
        QCheckBox *spanning = findByText<QCheckBox>(s.view->GetContentWidget(), QStringLiteral("Spans the row"));
        int row = -1;
        QFormLayout::ItemRole role;
        form->getWidgetPosition(spanning, &row, &role);
        // A spanning row takes both columns. A box merely placed in the field column would report
        // FieldRole and stay indented.
        QCOMPARE(role, QFormLayout::SpanningRole);
        QLabel *intLabel = findByText<QLabel>(s.view->GetContentWidget(), QStringLiteral("Text"));
        QVERIFY(intLabel);
        QCOMPARE(intLabel->objectName(), QStringLiteral("formLabel"));
        // Widths 0 and -1 set no limit.
        QCOMPARE(intLabel->maximumWidth(), QWIDGETSIZE_MAX);
        // The 0 and -1 are the two numbers SourceView passes after its callbacks. A width set by
        // mistake would show here as a fixed or minimum size.
        QCOMPARE(intLabel->minimumWidth(), 0);

        // The settings' flag takes the label column from every row.
        OBSDataAutoRelease flagged = obs_data_create();
        // The flag sits on the settings object and not under a key, and it has to be there before
        // the source and the view are made, because the rows are laid out at the first build.
        obs_data_set_flags(flagged, TVC_DATA_FLAG_NO_LABEL);
        SourceView t("tvc_test_all_kinds", "no labels", flagged);
        QVERIFY(!findByText<QLabel>(t.view->GetContentWidget(), QStringLiteral("Text")));
        QLineEdit *text = nullptr;
        // Several rows use the same object name, so the plain text edit is picked by what it
        // lacks: no tool tip, no password mode, not read-only. The last match is kept.
        for (QLineEdit *edit : t.view->GetContentWidget()->findChildren<QLineEdit *>(QStringLiteral("lineedit")))
            if (edit->toolTip().isEmpty() && edit->echoMode() == QLineEdit::Normal && !edit->isReadOnly())
                text = edit;
        QVERIFY(text);
        auto *tForm = qobject_cast<QFormLayout *>(t.view->GetContentWidget()->layout());
        tForm->getWidgetPosition(text, &row, &role);
        QCOMPARE(role, QFormLayout::SpanningRole);
    }

    void listWithAMissingValueStoresTheShownItem()
    {
        SourceView s("tvc_test_all_kinds", "list");
        // Nobody has touched the box yet. Building the view stored "one", so the source holds what
        // the user sees instead of no value.
        QCOMPARE(QString(obs_data_get_string(s.settings, "list")), QStringLiteral("one"));
        auto *combo = s.view->GetContentWidget()->findChild<QComboBox *>(QStringLiteral("combobox"));
        QVERIFY(combo);
        QCOMPARE(combo->itemData(1, Qt::ToolTipRole).toString(), QStringLiteral("the second"));
        // Setting the index from code counts as a choice like a user's: the value is in the
        // source's settings when the call returns.
        combo->setCurrentIndex(1);
        QCOMPARE(QString(obs_data_get_string(s.settings, "list")), QStringLiteral("two"));
        // Writes the visible text beside the value, under the key with _selected_name added: the
        // list holds "two" and its name entry "Two".
        s.view->StoreListSelectedNames();
        QCOMPARE(QString(obs_data_get_string(s.settings, "list_selected_name")), QStringLiteral("Two"));
    }

    void textLimitsPasswordAndMediaInput()
    {
        SourceView s("tvc_test_all_kinds", "texts");
        QLineEdit *limited = nullptr;
        for (QLineEdit *edit : s.view->GetContentWidget()->findChildren<QLineEdit *>())
            if (edit->placeholderText() == QLatin1String("five at most"))
                limited = edit;
        QVERIFY(limited);
        // Seven letters are typed into a field that takes five. The last two must be refused by
        // the widget itself, so that the text shown and the text stored stay the same.
        QTest::keyClicks(limited, QStringLiteral("abcdefg"));
        QCOMPARE(QString(obs_data_get_string(s.settings, "limited")), QStringLiteral("abcde"));
        QCOMPARE(limited->text(), QStringLiteral("abcde"));

        // Found by the translated text, the same lookup the button uses, so the test does not
        // depend on the wording.
        QPushButton *show = findByText<QPushButton>(s.view->GetContentWidget(), LookupText("Show"));
        QVERIFY(show);
        QLineEdit *password = nullptr;
        // Has to be found before the button is clicked: the echo mode is what identifies it, and
        // the click changes that mode.
        for (QLineEdit *edit : s.view->GetContentWidget()->findChildren<QLineEdit *>())
            if (edit->echoMode() == QLineEdit::Password)
                password = edit;
        QVERIFY(password);
        show->click();
        QCOMPARE(password->echoMode(), QLineEdit::Normal);
        QCOMPARE(show->text(), LookupText("Hide"));

        OBSDataAutoRelease media = obs_data_create();
        // ffmpeg_source shows its input row for streams and hides it for local files, so the flag
        // must be off for the row to be there.
        obs_data_set_bool(media, "is_local_file", false);
        SourceView m("ffmpeg_source", "media", media);
        QLineEdit *input = nullptr;
        // Goes through the records because a property's name is known there, while a line edit
        // does not tell which property it edits.
        for (const auto &record : m.view->records)
            if (std::strcmp(obs_property_name(record->Property()), "input") == 0)
                input = qobject_cast<QLineEdit *>(record->ControlWidget());
        QVERIFY(input);
        QTest::keyClicks(input, QStringLiteral("  rtmp://host   live  "));
        // The two blanks at each end are cut and the three in the middle become one.
        QCOMPARE(QString(obs_data_get_string(m.view->GetSettings(), "input")), QStringLiteral("rtmp://host live"));
        // The same text of another source is stored as typed.
        QLineEdit *plain = nullptr;
        for (const auto &record : s.view->records)
            if (std::strcmp(obs_property_name(record->Property()), "text") == 0)
                plain = qobject_cast<QLineEdit *>(record->ControlWidget());
        QTest::keyClicks(plain, QStringLiteral("  a   b "));
        QCOMPARE(QString(obs_data_get_string(s.settings, "text")), QStringLiteral("  a   b "));
    }

    void intSliderAndSpinStayEqual()
    {
        SourceView s("tvc_test_all_kinds", "ints");
        QSpinBox *spin = nullptr;
        // The spin box is the control widget of its record, and the slider is held apart by the
        // view, so the two are found in different ways.
        for (const auto &record : s.view->records)
            if (std::strcmp(obs_property_name(record->Property()), "int_slider") == 0)
                spin = qobject_cast<QSpinBox *>(record->ControlWidget());
        QVERIFY(spin);
        auto *slider = s.view->colorFilterSlider.data();
        QVERIFY(slider);
        // Both directions are tried, 40 from the slider and 70 from the spin box. Setting a Qt
        // control to the value it already has emits no change, which ends the echo between the
        // two.
        qobject_cast<QSlider *>(slider)->setValue(40);
        QCOMPARE(spin->value(), 40);
        QCOMPARE(obs_data_get_int(s.settings, "int_slider"), 40);
        spin->setValue(70);
        QCOMPARE(qobject_cast<QSlider *>(slider)->value(), 70);
        QCOMPARE(obs_data_get_int(s.settings, "int_slider"), 70);
    }

    void boolGroupClickRebuildsOnlyWhenAsked()
    {
        SourceView s("tvc_test_all_kinds", "radio");
        QSignalSpy refreshed(s.view.get(), &TVCPropertiesView::PropertiesRefreshed);
        findByText<QRadioButton>(s.view->GetContentWidget(), QStringLiteral("First"))->click();
        QCOMPARE(obs_data_get_int(s.settings, "radio"), 0);
        // A queued refresh would run here, so the count of 0 below means that none was asked for,
        // not that it is still on its way.
        QCoreApplication::processEvents();
        QCOMPARE(refreshed.count(), 0);
        // This choice does ask for a rebuild. The value is stored at once, but the rows are
        // replaced from the event loop, since the button is still handling its own click.
        findByText<QRadioButton>(s.view->GetContentWidget(), QStringLiteral("Second"))->click();
        QCOMPARE(obs_data_get_int(s.settings, "radio"), 1);
        QVERIFY(refreshed.wait());
        QCoreApplication::processEvents();
        QCOMPARE(refreshed.count(), 1);
        // Looked up again because the radios are new. The mark on this one comes from the stored
        // 1, not from the click.
        QVERIFY(findByText<QRadioButton>(s.view->GetContentWidget(), QStringLiteral("Second"))->isChecked());
    }

    void colourFilterHidesItsFirstPath()
    {
        OBSSourceAutoRelease colour = obs_source_create("color_source", "filtered", nullptr, nullptr);
        OBSSourceAutoRelease filter = obs_source_create("clut_filter", "lut", nullptr, nullptr);
        obs_source_filter_add(colour, filter);
        // The view is declared after these holders and so is destroyed before the settings and the
        // two sources it was built over.
        OBSDataAutoRelease settings = obs_source_get_settings(filter);
        // Built over the filter's own calls, as the filters window does.
        TVCPropertiesView view(nullptr, settings, filter.Get(), obs_source_properties, obs_source_update, 0, -1, false,
                               true, true);
        QVERIFY(view.colorFilterMode);
        // The browse button is part of a path row, so its absence shows that the row was not
        // built. The records must still not be empty, or a view with no rows at all would pass
        // too.
        QVERIFY(!view.GetContentWidget()->findChild<QPushButton *>(QStringLiteral("browse")));
        QVERIFY(!view.records.empty());
        view.OnColorFilterOriginalPressed(false);
        // The next refresh of the same view shows its paths again only once the flag is reset.
        view.RefreshProperties();
        QVERIFY(!view.GetContentWidget()->findChild<QPushButton *>(QStringLiteral("browse")));
        // Undoes the attachment while both sources are still held here.
        obs_source_filter_remove(colour, filter);
    }

    void colourDialogOpenWhileTheListIsReloaded()
    {
        SourceView s("tvc_test_all_kinds", "colour");
        // The colour is stored with alpha in the top byte and red in the lowest, so 0x80102030
        // means alpha 0x80, blue 0x10, green 0x20 and red 0x30.
        obs_data_set_int(s.settings, "color_alpha", 0x80102030);
        // The value was written behind the view's back, so its copy must read the source again
        // before the dialog opens on it.
        s.view->RefreshProperties();
        for (const char *name : {"color", "color_alpha"}) {
            // Turns null by itself when the old content is deleted, which is how the test learns
            // that no one kept it alive.
            QPointer<QWidget> oldContent = s.view->GetContentWidget();
            bool reloaded = false;
            // While the dialog runs, the source asks for a reload: the record and the widgets
            // under the dialog go; the choice still lands.
            QTimer poll;
            // The dialog runs its own event loop inside ControlChanged, so the test can act on it
            // just from a timer that fires there.
            connect(&poll, &QTimer::timeout, this, [&]() {
                for (QWidget *top : QApplication::topLevelWidgets()) {
                    auto *dialog = qobject_cast<TVCColorDialogView *>(top);
                    if (!dialog || !dialog->isVisible())
                        continue;
                    // Stopped before anything else, so that a later tick cannot reload or click a
                    // second time.
                    poll.stop();
                    // The order is the point of the test: reload first, choose second. The colour
                    // is accepted when the record that opened the dialog has already left the
                    // view.
                    s.view->ReloadProperties();
                    reloaded = true;
                    dialog->setCurrentColor(QColor(10, 20, 30, 0x40));
                    for (QDialogButtonBox *box : dialog->findChildren<QDialogButtonBox *>())
                        if (QPushButton *ok = box->button(QDialogButtonBox::Ok))
                            ok->click();
                }
            });
            // Started before the dialog opens, because the call below does not return until the
            // dialog is closed.
            poll.start(20);
            // What the swatch's button runs: the dialog opens from inside the record.
            WidgetInfo *record = nullptr;
            for (const auto &r : s.view->records)
                if (std::strcmp(obs_property_name(r->Property()), name) == 0)
                    record = r.get();
            QVERIFY(record);
            // After this call the pointer may be stale, since the reload replaced the records.
            // Nothing below touches it again.
            record->ControlChanged();
            // Without this a dialog that never appeared would go unnoticed here.
            QVERIFY(reloaded);
            QCoreApplication::processEvents();
            // The old content goes through a deferred delete, so it may take a few turns of the
            // event loop.
            QTRY_VERIFY(oldContent.isNull());
            const uint32_t value = static_cast<uint32_t>(obs_data_get_int(s.settings, name));
            // Red 10, green 20 and blue 30 are 0x0A, 0x14 and 0x1E. With red in the lowest byte
            // they make 0x1E140A.
            QCOMPARE(value & 0xFFFFFF, 0x1E140Au);
            // The stock colour with alpha keeps the chosen alpha; the plain colour is opaque.
            QCOMPARE(value >> 24, std::strcmp(name, "color") == 0 ? 0xFFu : 0x40u);
        }
    }

    void frameRateMatching_data()
    {
        QTest::addColumn<uint>("num");
        QTest::addColumn<uint>("den");
        QTest::addColumn<uint>("minNum");
        QTest::addColumn<uint>("minDen");
        QTest::addColumn<uint>("maxNum");
        QTest::addColumn<uint>("maxDen");
        QTest::addColumn<bool>("inRange");
        QTest::addColumn<bool>("matched");
        // The last two columns differ where they need to: inRange is the strict comparison,
        // matched allows a small tolerance at the ends.
        QTest::newRow("inside") << 30u << 1u << 1u << 1u << 60u << 1u << true << true;
        QTest::newRow("ntsc inside its own range") << 30000u << 1001u << 30000u << 1001u << 30000u << 1001u << true << true;
        // 30000/1001 is about 29.970, so 30 misses it by 0.03. The tolerance must stay well below
        // that, or the two rates could not be told apart.
        QTest::newRow("30 is not 29.97") << 30u << 1u << 30000u << 1001u << 30000u << 1001u << false << false;
        // 3000001/100000 is 30.00001, just past a range that holds 30 alone: out of range, but
        // near enough to match.
        QTest::newRow("within tolerance of an end") << 3000001u << 100000u << 30u << 1u << 30u << 1u << false << true;
        QTest::newRow("zero numerator") << 0u << 1u << 1u << 1u << 60u << 1u << false << false;
        // A zero in either half makes the fraction no rate at all, and it must be turned down
        // before any division.
        QTest::newRow("zero denominator") << 30u << 0u << 1u << 1u << 60u << 1u << false << false;
    }

    void frameRateMatching()
    {
        QFETCH(uint, num);
        QFETCH(uint, den);
        QFETCH(uint, minNum);
        QFETCH(uint, minDen);
        QFETCH(uint, maxNum);
        QFETCH(uint, maxDen);
        QFETCH(bool, inRange);
        QFETCH(bool, matched);
        // The lower end comes first, then the upper one. Equal ends make a range of a single rate.
        const frame_rate_range_t range{fps(minNum, minDen), fps(maxNum, maxDen)};
        QCOMPARE(RateInRange(fps(num, den), range), inRange);
        // The same fraction goes to both functions, so a row shows where strict and tolerant
        // matching part. The first half of the result says whether a range was found.
        QCOMPARE(MatchRateToRanges(fps(num, den), {range}, false).first, matched);
    }

    void frameRateSimpleListMergesRangeEnds()
    {
        std::vector<std::pair<QString, media_frames_per_second>> list;
        const frame_rate_ranges_t ranges{{fps(1, 1), fps(60, 1)}};
        // Given in falling order, 60 then 30, as the merge places a missing end by its size.
        for (auto rate : {fps(60, 1), fps(30, 1)})
            list.push_back({QString(), rate});
        MergeRangeEnds(list, ranges);
        // 60 is present within 0.01; 1 goes to the end (falling order).
        QCOMPARE(int(list.size()), 3);
        QCOMPARE(list.back().second.numerator, 1u);
    }

    void frameRateEditor()
    {
        OBSDataAutoRelease settings = obs_data_create();
        // The null option marks this as a plain rate. A named option is stored through the same
        // call with the name filled in.
        obs_data_set_frames_per_second(settings, "fps", fps(30, 1), nullptr);
        auto make = [] {
            obs_properties_t *props = obs_properties_create();
            obs_property_t *p = obs_properties_add_frame_rate(props, "fps", "Frame rate");
            obs_property_frame_rate_option_add(p, "auto", "Automatic");
            obs_property_frame_rate_fps_range_add(p, fps(1, 1), fps(60, 1));
            // A second range with the single rate 29.97, so that the range box has something to
            // switch to.
            obs_property_frame_rate_fps_range_add(p, fps(30000, 1001), fps(30000, 1001));
            return props;
        };
        auto view = typeView(settings, make);
        auto *editor = view->GetContentWidget()->findChild<TVCFrameRatePropertyWidget *>();
        QVERIFY(editor);
        // 30/1 is one of the listed rates, so the editor opens in the simple mode.
        QCOMPARE(editor->modeCombo->currentIndex(), 0);
        QCOMPARE(editor->simpleCombo->currentText(), QStringLiteral("30"));
        QStringList offered;
        // Starts at 1: the entry at index 0 is not one of the offered rates.
        for (int i = 1; i < editor->simpleCombo->count(); i++)
            offered << editor->simpleCombo->itemText(i);
        // The usual rates that fit a range, falling. 1 is there as the lower end of the first
        // range, and 29.97 appears once although it is both ends of the second.
        QCOMPARE(offered, QStringList({"60", "59.94", "50", "48", "30", "29.97", "25", "24", "23.976", "1"}));

        QSignalSpy changed(view.get(), &TVCPropertiesView::Changed);
        // Rational shows the stored rate and writes nothing.
        editor->modeCombo->setCurrentIndex(1);
        QCOMPARE(editor->numeratorSpin->value(), 30);
        QCOMPARE(editor->denominatorSpin->value(), 1);
        QCOMPARE(changed.count(), 0);
        editor->rangeCombo->setCurrentIndex(1);
        // The window is never shown, so isVisible() would be false for every child. isVisibleTo
        // asks whether the label would show along with the editor.
        QVERIFY(editor->minRateLabel->isVisibleTo(editor));
        QCOMPARE(editor->minRateLabel->text(), QStringLiteral("Min FPS: 30000/1001"));

        // Half a fraction is not written; the label turns red.
        editor->denominatorSpin->setValue(0);
        media_frames_per_second stored{};
        QVERIFY(obs_data_get_frames_per_second(settings, "fps", &stored, nullptr));
        // 30/0 is what a user passes through while typing. The settings keep 30/1 and no change is
        // announced, so a source never sees the half-made fraction.
        QCOMPARE(stored.numerator, 30u);
        QCOMPARE(stored.denominator, 1u);
        QCOMPARE(changed.count(), 0);
        QVERIFY(editor->rowLabel->styleSheet().contains(QStringLiteral("red")));
        editor->denominatorSpin->setValue(2);
        QVERIFY(obs_data_get_frames_per_second(settings, "fps", &stored, nullptr));
        // 30/2 is valid again and is written at once. It is the first change announced since the
        // spy was set, and its label reads 15.
        QCOMPARE(stored.denominator, 2u);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(editor->fpsLabel->text(), QStringLiteral("FPS: 15"));

        // A named option stores 0/0 with its name.
        editor->modeCombo->setCurrentIndex(3);
        const char *option = nullptr;
        // Just the name is asked for; the rate may be left out with a null.
        obs_data_get_frames_per_second(settings, "fps", nullptr, &option);
        QCOMPARE(QString(option), QStringLiteral("auto"));
        QCOMPARE(editor->modeStack->currentIndex(), 2);
    }

    void editableListMoves_data()
    {
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<bool>("up");
        QTest::addColumn<QString>("order");
        // a and b already stand at the top and cannot rise, so they keep their places and their
        // order. d changes places with c, which gives abdce.
        QTest::newRow("up, block at the top stays") << QList<int>{0, 1, 3} << true << "abdce";
        QTest::newRow("up, middle") << QList<int>{2} << true << "acbde";
        // The mirror case: d and e rest at the bottom while b drops below c, giving acbde. Moving
        // the rows in the wrong order would let selected entries pass one another.
        QTest::newRow("down, block at the bottom stays") << QList<int>{1, 3, 4} << false << "acbde";
        // Nothing is selected, so the order must come back as it was.
        QTest::newRow("down, nothing selected") << QList<int>{} << false << "abcde";
    }

    void editableListMoves()
    {
        QFETCH(QList<int>, selected);
        QFETCH(bool, up);
        QFETCH(QString, order);
        OBSDataAutoRelease settings = obs_data_create();
        auto view = editableListView(settings, {"a", "b", "c", "d", "e"}, -1, -1);
        auto *list = view->GetContentWidget()->findChild<QListWidget *>(QStringLiteral("editableList"));
        QVERIFY(list);
        for (int row : selected)
            list->item(row)->setSelected(true);
        QSignalSpy changed(view.get(), &TVCPropertiesView::Changed);
        // Calls the record's own handlers, so the test does not need to find the buttons.
        WidgetInfo *record = view->records.front().get();
        if (up)
            record->EditListUp();
        else
            record->EditListDown();
        // One move announces one change however many rows it shifts, and the row without a
        // selection announces one too.
        QCOMPARE(changed.count(), 1);
        OBSDataArrayAutoRelease written = obs_data_get_array(settings, "files");
        QString got;
        int selectedCount = 0;
        for (size_t i = 0; i < obs_data_array_count(written); i++) {
            OBSDataAutoRelease item = obs_data_array_item(written, i);
            got += QString::fromUtf8(obs_data_get_string(item, "value"));
            // The selection is stored with the entries and must travel with them. The flag adds 1
            // to the count when it is set.
            selectedCount += obs_data_get_bool(item, "selected");
        }
        QCOMPARE(got, order);
        QCOMPARE(selectedCount, selected.size());
    }

    void deletingAllOwnBackgroundsClearsTheWholeItem()
    {
        OBSDataAutoRelease settings = obs_data_create();
        auto view = typeView(settings, [] {
            obs_properties_t *props = obs_properties_create();
            tvc_properties_add_kind(props, "background", "Background", TVC_PROPERTY_VB_RESOURCE);
            obs_properties_add_bool(props, "flag", "Flag");
            return props;
        });
        // A record made by hand on the first property, with no widget, is enough here: the method
        // under test works on the settings.
        auto record = std::make_shared<WidgetInfo>(view.get(), obs_properties_first(view->propertyList), nullptr);
        for (const char *key : {"file_path", "image_file_path", "thumbnail_file_path"})
            obs_data_set_string(settings, key, "/tmp/own.png");
        obs_data_set_string(settings, "item_id", "mine");
        QSignalSpy reload(view.get(), &TVCPropertiesView::reloadOldSettings);
        // The ids are those of the deleted pictures. The one in use is not among them, so the
        // settings stay and no reload is asked for.
        record->VirtualBackgroundMyResourceDeleteAll({QStringLiteral("other")});
        QCOMPARE(reload.count(), 0);
        QCOMPARE(QString(obs_data_get_string(settings, "item_id")), QStringLiteral("mine"));
        // Now the used id is in the list. All four keys must go together, since a path left behind
        // would still point at the deleted picture.
        record->VirtualBackgroundMyResourceDeleteAll({QStringLiteral("other"), QStringLiteral("mine")});
        QCOMPARE(reload.count(), 1);
        for (const char *key : {"item_id", "file_path", "image_file_path", "thumbnail_file_path"})
            QCOMPARE(QString(obs_data_get_string(settings, key)), QString());
    }

    void editableListKeepsHiddenEntriesAndSelection()
    {
        OBSDataAutoRelease settings = obs_data_create();
        auto view = editableListView(settings, {"0", "1", "2"}, 1, 2);
        auto *list = view->GetContentWidget()->findChild<QListWidget *>(QStringLiteral("editableList"));
        QVERIFY(list->item(1)->isHidden());
        QVERIFY(list->item(2)->isSelected());
        // Removes the selected entry "2". The list is written back from its rows, so the hidden
        // row "1" must be kept with its flag although nobody can see it.
        view->records.front()->EditListRemove();
        OBSDataArrayAutoRelease written = obs_data_get_array(settings, "files");
        QCOMPARE(obs_data_array_count(written), size_t(2));
        // Index 1 is the hidden entry: "0" and "1" are left, in their old order.
        OBSDataAutoRelease hidden = obs_data_array_item(written, 1);
        QVERIFY(obs_data_get_bool(hidden, "hidden"));
    }
};

// A QApplication is needed because the tests create widgets. The class is declared in a .cpp, so
// its moc output has to be included below it.
TVC_TEST_MAIN_APP(QApplication, tst_properties_view)
#include "tst_properties_view.moc"
