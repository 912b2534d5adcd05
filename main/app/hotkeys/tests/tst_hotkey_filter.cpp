// The hotkey event filter on real widgets, with libobs started and real frontend hotkeys bound:
// injected presses fire them, the focus modes swallow or pass events, and the background rule
// decides whether keys pressed on the X server (outside the program) reach libobs.
#include "TVCApp.h"
#include "TVCEventFilter.h"
#include "TestEnvironment.h"
#include "TestWait.h"
#include "interaction-flags.h"
#include "user-dirs.h"
#include "TestWindowWait.h"

#include <QDialog>
#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QWidget>
#include <private/qguiapplication_p.h>

#include <obs.h>

#include <atomic>

// Xlib last: its macros would clash with Qt's names.
#include "X11ServerKeyboard.h"
#include <X11/keysym.h>

namespace {

struct HotkeyRecord {
    std::atomic<int> presses{0};
    std::atomic<int> releases{0};
};

void onHotkey(void *data, obs_hotkey_id, obs_hotkey_t *, bool pressed)
{
    auto *record = static_cast<HotkeyRecord *>(data);
    ++(pressed ? record->presses : record->releases);
}

// Counts what gets past the filters.
template <typename Base>
class CountingWidget : public Base {
public:
    int keyPresses = 0;
    int keyReleases = 0;
    int mousePresses = 0;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        ++keyPresses;
        Base::keyPressEvent(event);
    }
    void keyReleaseEvent(QKeyEvent *event) override
    {
        ++keyReleases;
        Base::keyReleaseEvent(event);
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        ++mousePresses;
        Base::mousePressEvent(event);
    }
};

bool sendKey(QObject *target, QEvent::Type type, int key, quint32 keysym,
             Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent event(type, key, modifiers, 0, keysym, 0);
    QCoreApplication::sendEvent(target, &event);
    return event.isAccepted();
}

void sendMouse(QWidget *target, QEvent::Type type, Qt::MouseButton button,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const QPointF pos(5, 5);
    QMouseEvent event(type, pos, target->mapToGlobal(pos.toPoint()), button,
                      type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton, modifiers);
    QCoreApplication::sendEvent(target, &event);
}

// libobs's hotkey thread polls the server every few milliseconds: what must happen gets a
// generous wait, what must not happen a few dozen polls.
const int kHappensWaitMs = 10000;
const int kNeverWaitMs = 300;

} // namespace

class tst_hotkey_filter : public QObject {
    Q_OBJECT

private:
    TVCApp *app = nullptr;
    HotkeyRecord ctrlF5;    // bound to Ctrl+F5
    HotkeyRecord escape;    // bound to Escape
    HotkeyRecord f6;        // bound to F6, pressed on the server
    HotkeyRecord mouse;     // rebound per mouse button
    obs_hotkey_id mouseId = OBS_INVALID_HOTKEY_ID;

    static void bind(obs_hotkey_id id, uint32_t modifiers, obs_key_t key)
    {
        obs_key_combination_t combination{modifiers, key};
        obs_hotkey_load_bindings(id, &combination, 1);
    }

    void setFocusType(const char *type)
    {
        config_set_string(app->GlobalConfig(), "General", "HotkeyFocusType", type);
        app->UpdateHotkeyFocusSetting(true);
    }

    // Ctrl+F5 pressed and released in a plain widget; true when the hotkey fired once more.
    bool ctrlF5Fires(QWidget *widget)
    {
        const int before = ctrlF5.presses;
        sendKey(widget, QEvent::KeyPress, Qt::Key_F5, XK_F5, Qt::ControlModifier);
        sendKey(widget, QEvent::KeyRelease, Qt::Key_F5, XK_F5, Qt::ControlModifier);
        // Injected presses run the callback at once, on this thread.
        const bool fired = ctrlF5.presses == before + 1;
        // The hotkey thread releases the binding once it sees the key up on the server.
        tvc::test::waitFor([this] { return ctrlF5.releases == ctrlF5.presses; }, kHappensWaitMs);
        return fired;
    }

    // F6 pressed and released on the server while no window of ours has the focus; true when
    // the hotkey fired. expected only sets how long to wait.
    bool backgroundF6Fires(tvc::test::ServerKeyboard &keyboard, bool expected)
    {
        const int before = f6.presses;
        keyboard.key(XK_F6, true);
        const bool fired = tvc::test::waitFor([&] { return f6.presses > before; },
                                              expected ? kHappensWaitMs : kNeverWaitMs);
        keyboard.key(XK_F6, false);
        tvc::test::waitFor([this] { return f6.releases == f6.presses; }, kHappensWaitMs);
        return fired;
    }

private slots:
    void initTestCase()
    {
        app = App();
        QVERIFY(QGuiApplication::platformName() == QLatin1String("xcb"));
        QVERIFY(TVCApp::StartupOBS("en-US", nullptr));

        const obs_hotkey_id ctrlF5Id = obs_hotkey_register_frontend("test.ctrlF5", "Ctrl+F5", onHotkey, &ctrlF5);
        const obs_hotkey_id escapeId = obs_hotkey_register_frontend("test.escape", "Escape", onHotkey, &escape);
        const obs_hotkey_id f6Id = obs_hotkey_register_frontend("test.f6", "F6", onHotkey, &f6);
        mouseId = obs_hotkey_register_frontend("test.mouse", "Mouse", onHotkey, &mouse);
        QCOMPARE(obs_key_from_virtual_key(XK_F5), OBS_KEY_F5);
        bind(ctrlF5Id, INTERACT_CONTROL_KEY, OBS_KEY_F5);
        bind(escapeId, 0, OBS_KEY_ESCAPE);
        bind(f6Id, 0, OBS_KEY_F6);
    }

    void modifierFlags_data()
    {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<uint>("flags");
        QTest::newRow("none") << int(Qt::NoModifier) << 0u;
        QTest::newRow("shift") << int(Qt::ShiftModifier) << 0x2u;
        QTest::newRow("control") << int(Qt::ControlModifier) << 0x4u;
        QTest::newRow("alt") << int(Qt::AltModifier) << 0x8u;
        QTest::newRow("meta") << int(Qt::MetaModifier) << 0x80u;
        QTest::newRow("all, keypad ignored")
            << int(Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier |
                   Qt::KeypadModifier)
            << 0x8Eu;
    }
    void modifierFlags()
    {
        QFETCH(int, modifiers);
        QFETCH(uint, flags);
        QCOMPARE(QtModifiersToInteractionFlags(Qt::KeyboardModifiers(modifiers)), flags);
    }

    void withoutGlobalConfigNothingChanges()
    {
        QVERIFY(!app->GlobalConfig());
        QSignalSpy enabled(app, &TVCApp::HotKeyEnabled);
        app->DisableHotkeys();
        app->UpdateHotkeyFocusSetting(true);
        QCOMPARE(enabled.count(), 1);
        QCOMPARE(enabled.at(0).at(0).toBool(), false);
        QVERIFY(!app->HotkeysEnabledInFocus());

        QVERIFY(MakeUserDirs());
        QVERIFY(app->InitGlobalConfig());
        app->UpdateHotkeyFocusSetting(true);
        QCOMPARE(enabled.count(), 2);
        QCOMPARE(enabled.at(1).at(0).toBool(), true);
        QVERIFY(app->HotkeysEnabledInFocus());
    }

    void injectedKeyFiresTheHotkeyAndIsSwallowed()
    {
        CountingWidget<QWidget> widget;
        widget.installEventFilter(CreateHotkeyEventFilter(&widget));
        QVERIFY(ctrlF5Fires(&widget));
        QCOMPARE(widget.keyPresses, 0);
        QCOMPARE(widget.keyReleases, 0);

        // Without Control the binding does not match; a bare modifier is injected as well.
        const int before = ctrlF5.presses;
        sendKey(&widget, QEvent::KeyPress, Qt::Key_F5, XK_F5);
        sendKey(&widget, QEvent::KeyPress, Qt::Key_Control, XK_Control_L, Qt::ControlModifier);
        QCOMPARE(ctrlF5.presses.load(), before);
        QCOMPARE(widget.keyPresses, 0);
    }

    void escapeClosesTheDialogAndOnlyItsReleaseIsInjected()
    {
        CountingWidget<QDialog> dialog;
        dialog.installEventFilter(CreateHotkeyEventFilter(&dialog));
        dialog.show();
        QVERIFY(tvc::test::waitForWindowExposed(&dialog));

        sendKey(&dialog, QEvent::KeyPress, Qt::Key_Escape, XK_Escape);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(dialog.keyPresses, 1);
        QCOMPARE(escape.presses.load(), 0);

        sendKey(&dialog, QEvent::KeyRelease, Qt::Key_Escape, XK_Escape);
        QCOMPARE(dialog.keyReleases, 0);

        // Outside a dialog, Escape is a hotkey key like any other.
        CountingWidget<QWidget> widget;
        widget.installEventFilter(CreateHotkeyEventFilter(&widget));
        sendKey(&widget, QEvent::KeyPress, Qt::Key_Escape, XK_Escape);
        QCOMPARE(escape.presses.load(), 1);
        QCOMPARE(widget.keyPresses, 0);
        sendKey(&widget, QEvent::KeyRelease, Qt::Key_Escape, XK_Escape);
    }

    void mouseButtonKeys_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("key");
        QTest::newRow("middle") << int(Qt::MiddleButton) << 435;
        QTest::newRow("back") << int(Qt::BackButton) << 436;
        QTest::newRow("forward") << int(Qt::ForwardButton) << 437;
        QTest::newRow("extra 24") << int(Qt::ExtraButton24) << 459;
    }
    void mouseButtonKeys()
    {
        QFETCH(int, button);
        QFETCH(int, key);
        bind(mouseId, INTERACT_SHIFT_KEY, static_cast<obs_key_t>(key));
        CountingWidget<QWidget> widget;
        widget.installEventFilter(CreateHotkeyEventFilter(&widget));

        const int before = mouse.presses;
        sendMouse(&widget, QEvent::MouseButtonPress, Qt::MouseButton(button), Qt::ShiftModifier);
        QCOMPARE(mouse.presses.load(), before + 1);
        QCOMPARE(widget.mousePresses, 0);
        sendMouse(&widget, QEvent::MouseButtonRelease, Qt::MouseButton(button), Qt::ShiftModifier);
        QVERIFY(tvc::test::waitFor([this] { return mouse.releases == mouse.presses; }, kHappensWaitMs));
    }

    void leftAndRightClicksAreNeverSwallowed_data()
    {
        QTest::addColumn<QString>("focusType");
        QTest::addColumn<bool>("disabled");
        QTest::newRow("never disable") << "NeverDisableHotkeys" << false;
        QTest::newRow("disabled in focus") << "DisableHotkeysInFocus" << false;
        QTest::newRow("all disabled") << "NeverDisableHotkeys" << true;
    }
    void leftAndRightClicksAreNeverSwallowed()
    {
        QFETCH(QString, focusType);
        QFETCH(bool, disabled);
        setFocusType(focusType.toUtf8().constData());
        if (disabled)
            app->DisableHotkeys();

        CountingWidget<QWidget> widget;
        widget.installEventFilter(CreateHotkeyEventFilter(&widget));
        sendMouse(&widget, QEvent::MouseButtonPress, Qt::LeftButton);
        sendMouse(&widget, QEvent::MouseButtonPress, Qt::RightButton);
        QCOMPARE(widget.mousePresses, 2);
        setFocusType("NeverDisableHotkeys");
    }

    void disabledInFocusSwallowsKeysWhileTheBackgroundStillWorks()
    {
        tvc::test::ServerKeyboard keyboard;
        QVERIFY(keyboard.isValid());
        QCOMPARE(app->applicationState(), Qt::ApplicationInactive);

        QSignalSpy enabled(app, &TVCApp::HotKeyEnabled);
        // The setting is compared without regard to case.
        setFocusType("disablehotkeysinfocus");
        QCOMPARE(enabled.count(), 1);
        QVERIFY(!app->HotkeysEnabledInFocus());

        CountingWidget<QWidget> widget;
        widget.installEventFilter(CreateHotkeyEventFilter(&widget));
        QVERIFY(!ctrlF5Fires(&widget));
        QCOMPARE(widget.keyPresses, 0);
        QCOMPARE(widget.keyReleases, 0);
        // Extra mouse buttons are swallowed too, without a hotkey.
        const int mouseBefore = mouse.presses;
        sendMouse(&widget, QEvent::MouseButtonPress, Qt::ExtraButton24, Qt::ShiftModifier);
        QCOMPARE(mouse.presses.load(), mouseBefore);
        QCOMPARE(widget.mousePresses, 0);

        QVERIFY(backgroundF6Fires(keyboard, true));

        setFocusType("DisableHotkeysOutOfFocus");
        QVERIFY(ctrlF5Fires(&widget));
        QVERIFY(!backgroundF6Fires(keyboard, false));
        setFocusType("NeverDisableHotkeys");
    }

    void activeProgramTakesFocusedKeysOnlyFromItsWindows()
    {
        // While the program is active its windows inject their presses; the keyboard is not
        // polled as well, which would press a binding a second time.
        tvc::test::ServerKeyboard keyboard;
        QVERIFY(keyboard.isValid());
        setFocusType("NeverDisableHotkeys");
        CountingWidget<QWidget> widget;
        widget.installEventFilter(CreateHotkeyEventFilter(&widget));

        QGuiApplicationPrivate::setApplicationState(Qt::ApplicationActive, true);
        app->UpdateHotkeyFocusSetting(true);
        QVERIFY(!backgroundF6Fires(keyboard, false));
        const int before = f6.presses;
        keyboard.key(XK_F6, true);
        sendKey(&widget, QEvent::KeyPress, Qt::Key_F6, XK_F6);
        tvc::test::spin(kNeverWaitMs);
        QCOMPARE(f6.presses.load(), before + 1);
        keyboard.key(XK_F6, false);
        sendKey(&widget, QEvent::KeyRelease, Qt::Key_F6, XK_F6);
        QVERIFY(tvc::test::waitFor([this] { return f6.releases == f6.presses; }, kHappensWaitMs));
        QCOMPARE(widget.keyPresses, 0);

        QGuiApplicationPrivate::setApplicationState(Qt::ApplicationInactive, true);
        app->UpdateHotkeyFocusSetting(true);
        QVERIFY(backgroundF6Fires(keyboard, true));
    }

    void disableHotkeysUntilTheSettingIsAppliedAgain()
    {
        tvc::test::ServerKeyboard keyboard;
        QVERIFY(keyboard.isValid());
        CountingWidget<QWidget> widget;
        widget.installEventFilter(CreateHotkeyEventFilter(&widget));
        QVERIFY(backgroundF6Fires(keyboard, true));

        QSignalSpy enabled(app, &TVCApp::HotKeyEnabled);
        app->DisableHotkeys();
        QCOMPARE(enabled.count(), 1);
        QCOMPARE(enabled.at(0).at(0).toBool(), false);
        QVERIFY(!ctrlF5Fires(&widget));
        QCOMPARE(widget.keyPresses, 0);
        QVERIFY(!backgroundF6Fires(keyboard, false));

        app->UpdateHotkeyFocusSetting(true);
        QCOMPARE(enabled.count(), 2);
        QCOMPARE(enabled.at(1).at(0).toBool(), true);
        QVERIFY(ctrlF5Fires(&widget));
        QVERIFY(backgroundF6Fires(keyboard, true));
    }
};

TVC_TEST_MAIN_STUDIO(tst_hotkey_filter)

#include "tst_hotkey_filter.moc"
