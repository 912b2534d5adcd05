// The compositor-bypass hint set on and removed from real X windows (read back from the server),
// and a missing X library looked up only once.
#include "TestEnvironment.h"

#include "DesktopComposition.h"
#include "X11BypassHint.h"

class TestDesktopComposition : public QObject {
    Q_OBJECT

private slots:
    void hintIsSetAndRemoved()
    {
        Display *display = XOpenDisplay(nullptr);
        QVERIFY2(display, "no X display");
        const Window root = DefaultRootWindow(display);
        const Window first = XCreateSimpleWindow(display, root, 0, 0, 40, 40, 0, 0, 0);
        const Window second = XCreateSimpleWindow(display, root, 0, 0, 40, 40, 0, 0, 0);
        // The reset also starts the lookup count afresh, so the two calls below must add up to
        // exactly one lookup.
        tvc::platform::resetCompositorLibraryForTesting("libX11.so.6");

        QVERIFY(tvc::platform::setCompositorBypass(display, {first, second}, true));
        QCOMPARE(tvc::test::bypassCompositorHint(display, first), 1L);
        QCOMPARE(tvc::test::bypassCompositorHint(display, second), 1L);
        // Only the first window is named here; the second must keep its hint, which shows that
        // removal works per window.
        QVERIFY(tvc::platform::setCompositorBypass(display, {first}, false));
        // The helper's -1 stands for a removed hint, which differs from a hint left at 0.
        QCOMPARE(tvc::test::bypassCompositorHint(display, first), -1L);
        QCOMPARE(tvc::test::bypassCompositorHint(display, second), 1L);
        QCOMPARE(tvc::platform::compositorLibraryLookups(), 1);

        XDestroyWindow(display, first);
        XDestroyWindow(display, second);
        XCloseDisplay(display);
    }

    void missingLibraryIsTriedOnce()
    {
        tvc::platform::resetCompositorLibraryForTesting("libtvc-no-such-x11.so.6");
        // This is no X display. The call has to fail before any X function gets the pointer, since
        // Xlib would read it as a Display.
        int dummy = 0;
        // Runs on, off, on: a failed lookup is remembered for both directions.
        for (int i = 0; i < 3; ++i)
            QVERIFY(!tvc::platform::setCompositorBypass(&dummy, {1}, i % 2 == 0));
        QCOMPARE(tvc::platform::compositorLibraryLookups(), 1);

        // A library without the functions counts as missing too.
        tvc::platform::resetCompositorLibraryForTesting("libm.so.6");
        // libm can be loaded but has no X functions, so this fails at the symbols and not at the
        // loading.
        QVERIFY(!tvc::platform::setCompositorBypass(&dummy, {1}, true));
        QVERIFY(!tvc::platform::setCompositorBypass(&dummy, {1}, true));
        QCOMPARE(tvc::platform::compositorLibraryLookups(), 1);
        // Leaves no libm name behind for later calls in this process.
        tvc::platform::resetCompositorLibraryForTesting(nullptr);
    }
};

TVC_TEST_GUILESS_MAIN(TestDesktopComposition)

#include "tst_desktop_composition.moc"
