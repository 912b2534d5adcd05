// SetAeroEnabled on the program's real top-level windows under X11, read back from the server.
#include "TestEnvironment.h"
#include "platform-helpers.h"
#include "TestWindowWait.h"

#include <QWidget>
#include <qpa/qplatformnativeinterface.h>

// After Qt: the X11 headers define macros that Qt's headers use as names.
#include "X11BypassHint.h"

namespace {

long bypassHint(QWidget *widget)
{
    auto *display = static_cast<Display *>(
        QGuiApplication::platformNativeInterface()->nativeResourceForIntegration("display"));
    return tvc::test::bypassCompositorHint(display, static_cast<Window>(widget->winId()));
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
        QVERIFY(tvc::test::waitForWindowExposed(&main));
        QVERIFY(tvc::test::waitForWindowExposed(&second));
        QWidget neverShown;

        SetAeroEnabled(false);
        QCOMPARE(bypassHint(&main), 1L);
        QCOMPARE(bypassHint(&second), 1L);
        // No native window is made for a widget that has none.
        QVERIFY(!neverShown.testAttribute(Qt::WA_WState_Created));

        SetAeroEnabled(true);
        QCOMPARE(bypassHint(&main), -1L);
        QCOMPARE(bypassHint(&second), -1L);
    }
};

TVC_TEST_MAIN(tst_aero_enabled)

#include "tst_aero_enabled.moc"
