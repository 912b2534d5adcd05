// Hotkey rows with libobs started on X11: keysyms and mouse buttons become combinations, rows
// bind, clear and save through libobs, rebuild from libobs's own changes, and source labels
// follow their source.
#include "OBSSourceLabel.h"
#include "TVCApp.h"
#include "TVCHotkeyEdit.h"
#include "TVCHotkeyLabel.h"
#include "TVCHotkeyWidget.h"
#include "TestEnvironment.h"
#include "TestWait.h"
#include "TestWindowWait.h"

#include <QDir>
#include <QKeyEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>

#include <obs.hpp>
#include <util/dstr.hpp>

#include <thread>

// Xlib last: its macros would clash with Qt's names.
#include "X11ServerKeyboard.h"
#include <X11/keysym.h>

namespace {

// Puts the keysym in the event's native virtual key, with scan code and native modifiers left at
// 0. sendEvent delivers directly, so the edit has handled the press when this returns and callers
// can check it without spinning the event loop.
void sendKey(QWidget *target, int key, quint32 keysym, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
             bool autoRepeat = false)
{
    QKeyEvent event(QEvent::KeyPress, key, modifiers, 0, keysym, 0, QString(), autoRepeat);
    QCoreApplication::sendEvent(target, &event);
}

// Sends a press only, with no release after it, so whatever a test sees was caused by the press.
void sendMouse(QWidget *target, Qt::MouseButton button, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const QPointF pos(5, 5);
    QMouseEvent event(QEvent::MouseButtonPress, pos, target->mapToGlobal(pos.toPoint()), button,
                      Qt::MouseButtons(button), modifiers);
    QCoreApplication::sendEvent(target, &event);
}

// Takes a plain int so that the data tables can pass key codes from their int columns as well as
// OBS_KEY_ names.
obs_key_combination_t combo(uint32_t modifiers, int key)
{
    return {modifiers, static_cast<obs_key_t>(key)};
}

// Lets libobs itself spell the combination, so an expected text follows its names instead of a
// copy kept here.
QString comboText(obs_key_combination_t combination)
{
    DStr text;
    obs_key_combination_to_str(combination, text);
    const dstr *str = text;
    // The array of a dstr that was never written is null, hence the fallback to an empty text.
    return QString::fromUtf8(str->array ? str->array : "");
}

// Registering a hotkey takes a callback; these tests look at bindings and never at a hotkey
// firing.
void noHotkey(void *, obs_hotkey_id, obs_hotkey_t *, bool) {}

// The clear button beside edit in its row.
QPushButton *clearButtonOf(TVCHotkeyEdit *edit)
{
    // Relies on the widget's layout holding one nested layout per row. Items that are not layouts
    // are skipped, and an edit found in no row gives null.
    QLayout *rows = edit->parentWidget()->layout();
    for (int i = 0; i < rows->count(); ++i) {
        QLayout *row = rows->itemAt(i)->layout();
        // The button is taken to be the second item of the row; another widget put in that place
        // makes the cast return null and the callers' checks fail.
        if (row && row->indexOf(edit) >= 0)
            return qobject_cast<QPushButton *>(row->itemAt(1)->widget());
    }
    return nullptr;
}

} // namespace

// The tests share one running libobs and the two hotkeys registered at the start, so bindings that
// one test saves or loads are still in libobs for the next. Each test therefore passes its widget
// the combinations it starts from instead of relying on what libobs holds.
class tst_hotkey_widgets : public QObject {
    Q_OBJECT

private:
    // Both ids are set once in initTestCase. The widgets under test belong to ownId; otherId
    // exists to show that a change to a foreign hotkey leaves them alone.
    obs_hotkey_id ownId = OBS_INVALID_HOTKEY_ID;
    obs_hotkey_id otherId = OBS_INVALID_HOTKEY_ID;

private slots:
    void initTestCase()
    {
        // Keysyms and the server keyboard have meaning only on X11. A failure in initTestCase
        // stops Qt Test from running the other tests, so none of them starts without the platform
        // or libobs.
        QVERIFY(QGuiApplication::platformName() == QLatin1String("xcb"));
        QVERIFY(TVCApp::StartupOBS("en-US", nullptr));
        ownId = obs_hotkey_register_frontend("test.own", "Own", noHotkey, nullptr);
        otherId = obs_hotkey_register_frontend("test.other", "Other", noHotkey, nullptr);
        // QSignalSpy stores signal arguments as QVariant, so the pointer type must be known to the
        // meta-type system before clearButtonClicked is spied on.
        qRegisterMetaType<QPushButton *>();
    }

    void keysymsBecomeCombinations_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<uint>("keysym");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<uint>("flags");
        QTest::addColumn<int>("obsKey");
        QTest::addColumn<QString>("text");
        // As on X11, a modifier's own press arrives without its bit; the event adds it.
        QTest::newRow("shift alone") << int(Qt::Key_Shift) << uint(XK_Shift_L) << int(Qt::NoModifier) << 0x2u
                                     << int(OBS_KEY_NONE) << "Shift";
        QTest::newRow("ctrl+F5") << int(Qt::Key_F5) << uint(XK_F5) << int(Qt::ControlModifier) << 0x4u
                                 << int(OBS_KEY_F5) << "Control + F5";
        QTest::newRow("a") << int(Qt::Key_A) << uint(XK_a) << int(Qt::NoModifier) << 0u << int(OBS_KEY_A) << "A";
        // 0x88 is 0x80 for Meta plus 0x8 for Alt; the keypad modifier leaves no bit of its own.
        QTest::newRow("alt+meta+home, keypad dropped")
            << int(Qt::Key_Home) << uint(XK_Home) << int(Qt::AltModifier | Qt::MetaModifier | Qt::KeypadModifier)
            << 0x88u << int(OBS_KEY_HOME) << "Super + Alt + Home";
        // Qt reports the plain Key_7 here, while the keysym names the keypad key, so the result
        // must be "Numpad 7" and not the 7 of the main row.
        QTest::newRow("keypad 7") << int(Qt::Key_7) << uint(XK_KP_7) << int(Qt::KeypadModifier) << 0u
                                  << int(OBS_KEY_NUM7) << "Numpad 7";
    }
    void keysymsBecomeCombinations()
    {
        QFETCH(int, key);
        QFETCH(uint, keysym);
        QFETCH(int, modifiers);
        QFETCH(uint, flags);
        QFETCH(int, obsKey);
        QFETCH(QString, text);

        TVCHotkeyEdit edit({0, OBS_KEY_NONE});
        QVERIFY(edit.text().isEmpty());
        QVERIFY(!edit.changed);
        QSignalSpy changed(&edit, &TVCHotkeyEdit::KeyChanged);
        sendKey(&edit, key, keysym, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(edit.key.modifiers, flags);
        QCOMPARE(int(edit.key.key), obsKey);
        QVERIFY(edit.changed);
        QCOMPARE(edit.text(), text);

        // The same combination again and auto-repeats change nothing.
        sendKey(&edit, key, keysym, Qt::KeyboardModifiers(modifiers));
        // The repeat uses a different key on purpose: a repeated press of the same key would
        // already be ignored as the same combination and would prove nothing about auto-repeat.
        sendKey(&edit, Qt::Key_B, XK_b, Qt::NoModifier, true);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(edit.text(), text);

        // Returns to the combination given to the constructor, which is empty here, so both the
        // text and the changed flag go back to their first state.
        edit.ResetKey();
        QVERIFY(!edit.changed);
        QVERIFY(edit.text().isEmpty());
    }

    void layoutChangeFromAnotherThreadRedraws()
    {
        TVCHotkeyEdit edit(combo(0x4, OBS_KEY_F5));
        QCOMPARE(edit.text(), QStringLiteral("Control + F5"));
        // Plants a wrong text without touching the key, so only a redraw from the stored
        // combination can bring the right one back.
        edit.setText(QStringLiteral("stale"));
        std::thread layoutThread([] {
            calldata_t data;
            calldata_init(&data);
            // libobs runs the signal's callbacks on the emitting thread, whereas a widget may be
            // touched only on the GUI thread, so the redraw has to cross over.
            signal_handler_signal(obs_get_signal_handler(), "hotkey_layout_change", &data);
            calldata_free(&data);
        });
        layoutThread.join();
        // The callbacks have returned after the join, but the redraw may still be queued; waiting
        // gives it time to run.
        QVERIFY(tvc::test::waitFor([&] { return edit.text() == QLatin1String("Control + F5"); }));
        // A redraw is not a user's edit and must not mark the row as changed.
        QVERIFY(!edit.changed);
    }

    void realKeyPressOnTheServer()
    {
        tvc::test::ServerKeyboard keyboard;
        QVERIFY(keyboard.isValid());
        TVCHotkeyEdit edit({0, OBS_KEY_NONE});
        edit.show();
        edit.activateWindow();
        // The server sends key events to the focused window, so pressing before the edit is active
        // would lose them.
        QVERIFY(tvc::test::waitForWindowActive(&edit));
        QSignalSpy changed(&edit, &TVCHotkeyEdit::KeyChanged);

        // Control goes down first so that F7 arrives with the Control modifier. The press of
        // Control alone already binds once, which is why the wait below looks for F7 and not for
        // the first change.
        keyboard.key(XK_Control_L, true);
        keyboard.key(XK_F7, true);
        keyboard.key(XK_F7, false);
        keyboard.key(XK_Control_L, false);
        QVERIFY(tvc::test::waitFor([&] { return edit.key.key == OBS_KEY_F7; }));
        QCOMPARE(edit.key.modifiers, 0x4u);
        QCOMPARE(edit.text(), QStringLiteral("Control + F7"));

        // A modifier pressed and released alone binds itself.
        keyboard.key(XK_Shift_L, true);
        keyboard.key(XK_Shift_L, false);
        // The key was F7 after the previous wait, so reading no key here can only mean that Shift
        // alone has replaced it.
        QVERIFY(tvc::test::waitFor([&] { return edit.key.key == OBS_KEY_NONE; }));
        QCOMPARE(edit.key.modifiers, 0x2u);
        QCOMPARE(edit.text(), QStringLiteral("Shift"));
        // Control alone, Control + F7, Shift: releases change nothing.
        QCOMPARE(changed.count(), 3);
    }

    void mouseButtons_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("obsKey");
        // -1 is this table's own mark for a button that must not bind.
        QTest::newRow("left") << int(Qt::LeftButton) << -1;
        QTest::newRow("right") << int(Qt::RightButton) << -1;
        QTest::newRow("middle") << int(Qt::MiddleButton) << 435;
        // Extra buttons continue from the middle one: extra n gives 435 + n, so extra 5 is 440 and
        // extra 24 is 459.
        QTest::newRow("extra 1") << int(Qt::ExtraButton1) << 436;
        QTest::newRow("extra 5") << int(Qt::ExtraButton5) << 440;
        QTest::newRow("extra 24") << int(Qt::ExtraButton24) << 459;
    }
    void mouseButtons()
    {
        QFETCH(int, button);
        QFETCH(int, obsKey);
        TVCHotkeyEdit edit({0, OBS_KEY_NONE});
        QSignalSpy changed(&edit, &TVCHotkeyEdit::KeyChanged);
        sendMouse(&edit, Qt::MouseButton(button), Qt::ShiftModifier);
        // Left and right stay ordinary clicks even with Shift held, so nothing may change; the
        // binding checks below do not apply to them.
        if (obsKey < 0) {
            QCOMPARE(changed.count(), 0);
            QVERIFY(!edit.changed);
            QVERIFY(edit.text().isEmpty());
            return;
        }
        QCOMPARE(changed.count(), 1);
        QCOMPARE(int(edit.key.key), obsKey);
        QCOMPARE(edit.key.modifiers, 0x2u);
        QCOMPARE(edit.text(), comboText(combo(0x2, obsKey)));
        // Guards the comparison above, which would also pass if both texts were empty.
        QVERIFY(!edit.text().isEmpty());
    }

    void emptyRowBindsAndClears()
    {
        // An empty list of bindings still makes one empty row, so there is an edit to press a key
        // in.
        TVCHotkeyWidget widget(ownId, "test.own", {});
        QCOMPARE(widget.edits.size(), size_t(1));
        TVCHotkeyEdit *edit = widget.edits[0];
        QPushButton *clear = clearButtonOf(edit);
        QVERIFY(clear);
        QVERIFY(!clear->isEnabled());
        QCOMPARE(clear->property("uistep").toString(), QStringLiteral("test.own"));
        QCOMPARE(clear->size(), QSize(24, 24));
        QCOMPARE(clear->toolTip(), QStringLiteral("Clear"));
        QVERIFY(clear->text().isEmpty());
        QVERIFY(!widget.Changed());

        QSignalSpy widgetChanged(&widget, &TVCHotkeyWidget::KeyChanged);
        sendKey(edit, Qt::Key_F5, XK_F5);
        QVERIFY(clear->isEnabled());
        // The edit's own change is passed on by the widget exactly once.
        QCOMPARE(widgetChanged.count(), 1);
        QVERIFY(widget.Changed());

        QSignalSpy clicked(&widget, &TVCHotkeyWidget::clearButtonClicked);
        QTest::mouseClick(clear, Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(clicked.at(0).at(0).value<QPushButton *>(), clear);
        QVERIFY(!clear->isEnabled());
        QVERIFY(obs_key_combination_is_empty(edit->key));
        // The row started empty and is empty again, yet it counts as changed: the flag records
        // that the row was edited, not that its key differs from the original.
        QVERIFY(edit->changed);
        QVERIFY(widget.Changed());
    }

    void disableClearHoldsForLaterBindings()
    {
        TVCHotkeyWidget widget(ownId, "test.own", {combo(0, OBS_KEY_F5)});
        QPushButton *clear = clearButtonOf(widget.edits[0]);
        QVERIFY(clear->isEnabled());
        // The setting has to outlast this call. Binding a key normally enables the button, and a
        // row made with a combination starts with it enabled; both must now leave it disabled.
        widget.disableClear();
        QVERIFY(!clear->isEnabled());
        sendKey(widget.edits[0], Qt::Key_F6, XK_F6);
        QCOMPARE(widget.edits[0]->key.key, OBS_KEY_F6);
        QVERIFY(!clear->isEnabled());
        widget.AppendBindingRow(combo(0, OBS_KEY_F8));
        QVERIFY(!clearButtonOf(widget.edits[1])->isEnabled());
    }

    void rowsAreIndependent()
    {
        TVCHotkeyWidget widget(ownId, "test.own", {combo(0, OBS_KEY_F5), combo(0x4, OBS_KEY_A)});
        QCOMPARE(widget.edits.size(), size_t(2));
        QPushButton *first = clearButtonOf(widget.edits[0]);
        QPushButton *second = clearButtonOf(widget.edits[1]);
        QVERIFY(first && second && first != second);
        // The texts of the rows are joined with no separator, so F5 and Control + A read as
        // "F5Control + A".
        QCOMPARE(widget.KeySequenceText(), QStringLiteral("F5Control + A"));

        QTest::mouseClick(first, Qt::LeftButton);
        QVERIFY(!first->isEnabled());
        QVERIFY(second->isEnabled());
        QCOMPARE(widget.edits[1]->key.key, OBS_KEY_A);
        QVERIFY(!widget.edits[1]->changed);

        // The vector starts with an unrelated key to show that GetCombinations replaces its
        // contents. The cleared first row is left out, so only A remains.
        std::vector<obs_key_combination_t> combinations{combo(0, OBS_KEY_Z)};
        widget.GetCombinations(combinations);
        QCOMPARE(combinations.size(), size_t(1));
        QCOMPARE(combinations[0].key, OBS_KEY_A);

        // A row inserted in front takes the first place in both the list and the layout.
        widget.AppendBindingRow(combo(0, OBS_KEY_F9), 0);
        // The rows are now F9, the cleared one and Control + A; the empty row adds nothing to the
        // text.
        QCOMPARE(widget.KeySequenceText(), QStringLiteral("F9Control + A"));
        QCOMPARE(clearButtonOf(widget.edits[0])->isEnabled(), true);
    }

    // A removal counts as a change only if the row held a binding and the caller asked for
    // notification. Dropping an empty row loses nothing, so it stays silent even when notification
    // is on.
    void removingARow_data()
    {
        QTest::addColumn<bool>("bound");
        QTest::addColumn<bool>("notify");
        QTest::addColumn<bool>("marksChanged");
        QTest::newRow("bound, notified") << true << true << true;
        QTest::newRow("bound, silent") << true << false << false;
        QTest::newRow("empty, notified") << false << true << false;
    }
    void removingARow()
    {
        QFETCH(bool, bound);
        QFETCH(bool, notify);
        QFETCH(bool, marksChanged);
        TVCHotkeyWidget widget(ownId, "test.own", {combo(0, OBS_KEY_F1), bound ? combo(0, OBS_KEY_F2) : combo(0, 0)});
        QSignalSpy changed(&widget, &TVCHotkeyWidget::KeyChanged);
        // A QPointer turns null when its object is destroyed. No event loop runs between the
        // removal and the checks, so the edit and its button must be gone by the time RemoveEditAt
        // returns.
        QPointer<TVCHotkeyEdit> removed = widget.edits[1];
        QPointer<QPushButton> button = clearButtonOf(removed);
        widget.RemoveEditAt(1, notify);
        QCOMPARE(widget.edits.size(), size_t(1));
        QVERIFY(!removed);
        QVERIFY(!button);
        // The row's nested layout must go too, or an empty one would stay behind in the widget.
        QCOMPARE(widget.layout()->count(), 1);
        // The remaining row was never edited, so the widget has to remember the removal by itself.
        QCOMPARE(widget.Changed(), marksChanged);
        QCOMPARE(changed.count(), marksChanged ? 1 : 0);
    }

    void saveWritesLibobsWithoutRebuilding()
    {
        TVCHotkeyWidget widget(ownId, "test.own", {});
        TVCHotkeyEdit *edit = widget.edits[0];
        sendKey(edit, Qt::Key_F5, XK_F5, Qt::ShiftModifier);
        // An empty row gives Save something to skip: two rows, but one saved combination.
        widget.AppendBindingRow(combo(0, OBS_KEY_NONE));
        std::vector<obs_key_combination_t> saved;
        widget.Save(saved);
        QCOMPARE(saved.size(), size_t(1));
        QVERIFY(!widget.Changed());
        // What was saved becomes the new original, so the row no longer counts as changed.
        QCOMPARE(edit->original.key, OBS_KEY_F5);

        // The widget's own write does not rebuild its rows.
        QCOMPARE(widget.edits.size(), size_t(2));
        // A rebuild from libobs would leave one row with a new edit; keeping both rows and the
        // same edit shows that none took place.
        QCOMPARE(widget.edits[0].data(), edit);
        // libobs holds the binding as the profile will store it.
        OBSDataArrayAutoRelease bindings = obs_hotkey_save(ownId);
        QCOMPARE(obs_data_array_count(bindings), size_t(1));
        OBSDataAutoRelease binding = obs_data_array_item(bindings, 0);
        QCOMPARE(obs_data_get_string(binding, "key"), "OBS_KEY_F5");
        QVERIFY(obs_data_get_bool(binding, "shift"));
        // An item missing from obs_data reads as false, so this holds whether "control" is stored
        // as false or left out.
        QVERIFY(!obs_data_get_bool(binding, "control"));
    }

    void rebuildsOnlyForItsOwnId()
    {
        TVCHotkeyWidget widget(ownId, "test.own", {combo(0, OBS_KEY_F1)});
        QPointer<TVCHotkeyEdit> first = widget.edits[0];

        const obs_key_combination_t other = combo(0, OBS_KEY_F11);
        // The cast is needed because the libobs function takes a non-const array.
        obs_hotkey_load_bindings(otherId, const_cast<obs_key_combination_t *>(&other), 1);
        // Gives a rebuild that might have been queued the chance to run; without this turn the
        // check that the edit survives would prove little.
        QCoreApplication::processEvents();
        QVERIFY(first);
        QCOMPARE(widget.edits.size(), size_t(1));

        // libobs's change arrives from another thread and is rebuilt on this one.
        obs_key_combination_t two[] = {combo(0, OBS_KEY_F2), combo(0x4, OBS_KEY_F3)};
        std::thread writer([&] { obs_hotkey_load_bindings(ownId, two, 2); });
        // The thread reads the local array by reference, and a joinable std::thread must be joined
        // before it is destroyed.
        writer.join();
        // The old edit being destroyed is the sign that the rows were rebuilt; the checks on the
        // new rows are valid only after that.
        QVERIFY(tvc::test::waitFor([&] { return !first; }));
        QCOMPARE(widget.edits.size(), size_t(2));
        QCOMPARE(widget.KeySequenceText(), QStringLiteral("F2Control + F3"));
        QVERIFY(!widget.Changed());
        QVERIFY(clearButtonOf(widget.edits[1])->isEnabled());

        // Loading no bindings must bring the widget back to a single empty row, as when it is
        // built from an empty list.
        obs_hotkey_load_bindings(ownId, nullptr, 0);
        QVERIFY(tvc::test::waitFor([&] { return widget.edits.size() == 1; }));
        QVERIFY(widget.edits[0]->text().isEmpty());
        QVERIFY(!clearButtonOf(widget.edits[0])->isEnabled());
    }

    void labelHandsToolTipAndHighlightsItsPartner()
    {
        TVCHotkeyWidget widget(ownId, "test.own", {combo(0, OBS_KEY_F1), combo(0, OBS_KEY_F2)});
        TVCHotkeyLabel label(QStringLiteral("Own"));
        TVCHotkeyLabel partner(QStringLiteral("Partner"));
        // The link is set in both directions: the label reaches the edits for its tool tip, and
        // the widget reaches the label when the pointer enters it.
        label.widget = &widget;
        widget.label = &label;

        label.setToolTip(QStringLiteral("tip"));
        QCOMPARE(label.toolTip(), QStringLiteral("tip"));
        for (TVCHotkeyEdit *edit : {widget.edits[0].data(), widget.edits[1].data()})
            QCOMPARE(edit->toolTip(), QStringLiteral("tip"));
        // A row added after the tool tip was set must take it over as well.
        widget.AppendBindingRow(combo(0, OBS_KEY_F3));
        QCOMPARE(widget.edits[2]->toolTip(), QStringLiteral("tip"));

        // Without a partner nothing is highlighted.
        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(&widget, &enter);
        // An invalid property means that it was never set, which is stricter than being false.
        QVERIFY(!label.property("hotkeyPairHover").isValid());

        label.pairPartner = &partner;
        QCoreApplication::sendEvent(&widget, &enter);
        QCOMPARE(label.property("hotkeyPairHover").toBool(), true);
        QCOMPARE(partner.property("hotkeyPairHover").toBool(), true);
        QEvent leave(QEvent::Leave);
        // The enter went to the widget and the leave goes to the label: either of them switches
        // the highlight of both partners.
        QCoreApplication::sendEvent(&label, &leave);
        QCOMPARE(label.property("hotkeyPairHover").toBool(), false);
        QCOMPARE(partner.property("hotkeyPairHover").toBool(), false);
    }

    void sourceLabelFollowsItsSource()
    {
        obs_scene_t *scene = obs_scene_create("Label scene");
        // Borrowed from the scene without a new reference, so the one release of the scene further
        // down ends the source too.
        obs_source_t *source = obs_scene_get_source(scene);
        OBSSourceLabel label(source);
        QCOMPARE(label.text(), QStringLiteral("Label scene"));

        QStringList renamed;
        // The name is copied inside the slot because a spy would keep only the bare pointer, which
        // need not stay valid after the signal.
        connect(&label, &OBSSourceLabel::Renamed, this, [&](const char *name) { renamed << QString::fromUtf8(name); });
        QSignalSpy removed(&label, &OBSSourceLabel::Removed);
        obs_source_set_name(source, "Renamed scene");
        QCOMPARE(label.text(), QStringLiteral("Renamed scene"));
        QCOMPARE(renamed, QStringList{QStringLiteral("Renamed scene")});

        // Removing only marks the source and signals it; the scene's reference keeps it alive, so
        // its handler can still be fetched below.
        obs_source_remove(source);
        QCOMPARE(removed.count(), 1);

        // While Destroyed runs, the source's handler still exists but no longer reaches the label.
        signal_handler_t *handler = obs_source_get_signal_handler(source);
        // Atomic because libobs may destroy the source on its own thread, and the direct
        // connection runs the lambda on the thread that emits Destroyed.
        std::atomic<int> destroyed{0};
        connect(
            &label, &OBSSourceLabel::Destroyed, this,
            [&] {
                calldata_t data;
                calldata_init(&data);
                calldata_set_string(&data, "new_name", "too late");
                // Sends a rename and a remove by hand at the last possible moment; if the label
                // were still connected, its text and the two counts below would change.
                signal_handler_signal(handler, "rename", &data);
                signal_handler_signal(handler, "remove", &data);
                calldata_free(&data);
                ++destroyed;
            },
            Qt::DirectConnection);
        obs_scene_release(scene);
        // Destruction is deferred to a queue in libobs, so the release alone does not mean that
        // the source is gone.
        obs_wait_for_destroy_queue();
        QVERIFY(tvc::test::waitFor([&] { return destroyed == 1; }));
        QCOMPARE(label.text(), QStringLiteral("Renamed scene"));
        QCOMPARE(renamed.size(), 1);
        QCOMPARE(removed.count(), 1);
    }
};

TVC_TEST_MAIN_STUDIO(tst_hotkey_widgets)

#include "tst_hotkey_widgets.moc"
