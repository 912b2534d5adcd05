// SetAeroEnabled on the program's real top-level windows under X11, read back from the server.
#include "TestEnvironment.h"
#include "platform-helpers.h"

#include <QWidget>
#include <qpa/qplatformnativeinterface.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// Reads the window's bypass hint back from the X server; -1 stands for a property that is absent
// or not a single 32-bit cardinal. winId() makes a native window for a widget without one, so this
// is called only for shown widgets.
long bypassHint(QWidget *widget)
{
    auto *display = static_cast<Display *>(
        QGuiApplication::platformNativeInterface()->nativeResourceForIntegration("display"));
    const Atom hint = XInternAtom(display, "_NET_WM_BYPASS_COMPOSITOR", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char *data = nullptr;
    long value = -1;
    // Xlib returns format 32 items as C longs, whatever the width of long, hence the cast below.
    if (XGetWindowProperty(display, static_cast<Window>(widget->winId()), hint, 0, 1, False, XA_CARDINAL,
                           &type, &format, &count, &remaining, &data) == Success &&
        type == XA_CARDINAL && format == 32 && count == 1)
        value = *reinterpret_cast<long *>(data);
    if (data)
        XFree(data);
    return value;
}

} // namespace

class tst_aero_enabled : public QObject {
    Q_OBJECT

private slots:
    void topLevelWindowsGetTheHint()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QWidget main;
        QWidget child(&main);
        QWidget second;
        main.show();
        second.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QVERIFY(QTest::qWaitForWindowExposed(&second));
        // Exists before the first call, so that call could reach it.
        QWidget neverShown;

        SetAeroEnabled(false);
        QCOMPARE(bypassHint(&main), 1L);
        QCOMPARE(bypassHint(&second), 1L);
        // No native window is made for a widget that has none.
        QVERIFY(!neverShown.testAttribute(Qt::WA_WState_Created));

        SetAeroEnabled(true);
        // Switching back must remove the property: a hint left at 0 would read as 0, not -1.
        QCOMPARE(bypassHint(&main), -1L);
        QCOMPARE(bypassHint(&second), -1L);
    }
};

TVC_TEST_MAIN(tst_aero_enabled)

#include "tst_aero_enabled.moc"
