// Keys held on the X server, pressed there through XTest as a real keyboard would.
#include "TestEnvironment.h"

#include "KeyboardState.h"

#include "X11ServerKeyboard.h"
#include <X11/keysym.h>

class TestKeyboardState : public QObject {
    Q_OBJECT

private slots:
    void heldKeysAreSeen()
    {
        tvc::test::ServerKeyboard keyboard;
        QVERIFY2(keyboard.isValid(), "no X display with XTest");
        Display *display = XOpenDisplay(nullptr);
        QVERIFY(display);
        const auto altF4 = [display]() {
            return tvc::platform::keysHeldDown(display, {{XK_Alt_L, XK_Alt_R}, {XK_F4}});
        };

        QVERIFY(!altF4());
        keyboard.key(XK_F4, true);
        QVERIFY(!altF4()); // F4 alone
        keyboard.key(XK_Alt_R, true);
        QVERIFY(altF4()); // either Alt key counts
        keyboard.key(XK_Alt_R, false);
        keyboard.key(XK_Alt_L, true);
        QVERIFY(altF4());
        keyboard.key(XK_F4, false);
        QVERIFY(!altF4());
        QVERIFY(tvc::platform::keysHeldDown(display, {{XK_Alt_L}}));
        keyboard.key(XK_Alt_L, false);
        QVERIFY(!tvc::platform::keysHeldDown(display, {{XK_Alt_L}}));

        // Nothing to ask, or no one to ask.
        QVERIFY(!tvc::platform::keysHeldDown(display, {}));
        QVERIFY(!tvc::platform::keysHeldDown(nullptr, {{XK_F4}}));
        XCloseDisplay(display);
    }
};

TVC_TEST_GUILESS_MAIN(TestKeyboardState)

#include "tst_keyboard_state.moc"
