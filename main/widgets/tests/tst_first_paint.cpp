/*
 * Checks when work handed to runAfterFirstPaint gets to run: once the view's window is exposed,
 * after a bounded wait if no expose comes, and without an expose when there is no window. The
 * tests record runs in locals captured by reference and then spin the event loop, so a call made
 * too early shows up before the spin.
 */
#include "TestEnvironment.h"

#include "FirstPaint.h"

#include <QWidget>
#include <QWindow>

#include <memory>

class TestFirstPaint : public QObject {
    Q_OBJECT

private slots:
    void workWaitsForTheFirstExpose()
    {
        QWidget view;
        view.resize(200, 100);
        view.show();
        // The window system's expose has not been handled yet.
        QVERIFY(!view.windowHandle()->isExposed());
        QStringList ran;
        QObject context;
        auto gone = std::make_unique<QObject>();
        tvc::widgets::runAfterFirstPaint(&view, &context, [&]() {
            ran << QStringLiteral("painted");
            QVERIFY(view.windowHandle()->isExposed());
        });
        tvc::widgets::runAfterFirstPaint(&view, gone.get(), [&]() { ran << QStringLiteral("dropped"); });
        // The context dies before the expose, which must cancel its work: "dropped" may not appear
        // in any later comparison.
        gone.reset();
        QCOMPARE(ran, QStringList());
        QTRY_COMPARE(ran, QStringList({QStringLiteral("painted")}));

        // Once painted, work is queued at once.
        tvc::widgets::runAfterFirstPaint(&view, &context, [&]() { ran << QStringLiteral("later"); });
        // Still one entry: even on a painted view the work waits for the event loop.
        QCOMPARE(ran.size(), 1);
        QTRY_COMPARE(ran.size(), 2);
        QCOMPARE(ran.last(), QStringLiteral("later"));
    }

    void aWindowNeverExposedIsWaitedForAWhile()
    {
        // Made but never mapped, like a window that another covers whole: no expose comes.
        QWidget unmapped;
        unmapped.resize(200, 100);
        // winId() creates the native window without showing it, so windowHandle() is set.
        unmapped.winId();
        QVERIFY(unmapped.windowHandle());
        bool ran = false;
        tvc::widgets::runAfterFirstPaint(&unmapped, &unmapped, [&]() { ran = true; });
        QVERIFY(!ran);
        QTRY_VERIFY_WITH_TIMEOUT(ran, 10 * tvc::widgets::kFirstPaintPatienceMs);
        QVERIFY(!unmapped.windowHandle()->isExposed());
    }

    void noWindowMeansNoWait()
    {
        QWidget hidden;
        bool ran = false;
        tvc::widgets::runAfterFirstPaint(&hidden, &hidden, [&]() { ran = true; });
        // A null view must be accepted as well.
        tvc::widgets::runAfterFirstPaint(nullptr, &hidden, []() {});
        QTRY_VERIFY(ran);
    }
};

TVC_TEST_MAIN(TestFirstPaint)
#include "tst_first_paint.moc"
