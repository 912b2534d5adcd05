// The dialogs that must be ended by their buttons refuse a close made while Alt and F4 are held
// on the X server; keys are pressed there through XTest, as a real keyboard would.
#include "TestEnvironment.h"

#include "TVCApp.h"
#include "TVCContactView.h"
#include "TVCUpdateView.h"

#include "X11ServerKeyboard.h"
#include "TestWindowWait.h"
#include <X11/keysym.h>

#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Lets go of every key it pressed, also when a check fails half-way.
class HeldKeys {
public:
    explicit HeldKeys(tvc::test::ServerKeyboard &keyboard) : m_keyboard(keyboard) {}
    ~HeldKeys()
    {
        for (const KeySym key : m_held)
            m_keyboard.key(key, false);
    }
    HeldKeys(const HeldKeys &) = delete;
    HeldKeys &operator=(const HeldKeys &) = delete;
    void press(KeySym key)
    {
        m_keyboard.key(key, true);
        m_held.append(key);
    }
    void release(KeySym key)
    {
        m_keyboard.key(key, false);
        m_held.removeAll(key);
    }

private:
    tvc::test::ServerKeyboard &m_keyboard;
    QList<KeySym> m_held;
};

using ViewFactory = std::function<QDialog *()>;

} // namespace

Q_DECLARE_METATYPE(ViewFactory)

class TestAltF4Guard : public QObject {
    Q_OBJECT

private slots:
    void closeWhileAltF4Held_data()
    {
        QTest::addColumn<ViewFactory>("makeView");
        QTest::newRow("update") << ViewFactory([] {
            return new TVCUpdateView(false, false, QStringLiteral("9.1.0"), QString(), QString());
        });
        QTest::newRow("contact") << ViewFactory([] { return new TVCContactView; });
    }

    void closeWhileAltF4Held()
    {
        QFETCH(ViewFactory, makeView);
        tvc::test::ServerKeyboard keyboard;
        QVERIFY2(keyboard.isValid(), "no X display with XTest");
        std::unique_ptr<QDialog> view(makeView());
        view->show();
        QVERIFY(tvc::test::waitForWindowExposed(view.get()));

        HeldKeys keys(keyboard);
        keys.press(XK_Alt_L);
        keys.press(XK_F4);
        QVERIFY(!view->close());
        QVERIFY(view->isVisible());

        // F4 alone is no reason to stay.
        keys.release(XK_Alt_L);
        // The guard also follows the program's own key events: the release must have arrived.
        QTRY_VERIFY_WITH_TIMEOUT(view->close(), 20000);
        QVERIFY(!view->isVisible());
        keys.release(XK_F4);

        // Nothing held: the title bar's close, or the close of all views at exit.
        view->show();
        QVERIFY(tvc::test::waitForWindowExposed(view.get()));
        QVERIFY(view->close());
    }
};

TVC_TEST_MAIN_STUDIO(TestAltF4Guard)
#include "tst_alt_f4_guard.moc"
