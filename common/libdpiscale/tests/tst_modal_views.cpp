/*
 * Exercises a process-wide stack of open dialogs and menus, together with the stored main view,
 * the closing flag, style refreshing and a check whether a rectangle lies on a screen. Callers
 * push a window when it opens and pop it when it closes; one call empties the stack and closes the
 * dialogs that implement ICloseWidget. This state outlives a single test, so cleanup puts it back
 * after each one. Two helpers make the effects observable: a dialog that logs its closing and a
 * style that logs the widgets it polishes.
 */
#include "TestEnvironment.h"

#include "dpi-modal-views.h"

#include "ICloseWidget.h"
#include "Monitors.h"

#include <QProxyStyle>
#include <QTimer>

#include "TVCDialogView.h"

namespace {

// A dialog that records the order in which the close-all reaches it.
class ClosingDialog : public QDialog, public tvc::ICloseWidget {
public:
    ClosingDialog(QStringList *order, const QString &name, QWidget *parent = nullptr)
        : QDialog(parent), m_order(order), m_name(name)
    {
    }
    void closeNoButton() override
    {
        // Logged before done(0), which makes the running exec() return 0 once control is back in
        // its loop.
        m_order->append(m_name);
        done(0);
    }

private:
    QStringList *m_order;
    QString m_name;
};

// Keeps the widgets rather than a count, so tests can check which were polished and in what order.
// The using declaration keeps the other polish overloads visible, which the override would hide.
class PolishCounter : public QProxyStyle {
public:
    void polish(QWidget *widget) override
    {
        polished.append(widget);
        QProxyStyle::polish(widget);
    }
    using QProxyStyle::polish;
    QList<QWidget *> polished;
};

} // namespace

class TestModalViews : public QObject {
    Q_OBJECT

private slots:
    void cleanup();

    void pushingAndPopping();
    void goneEntriesStayUntilPopped();
    void closeAllClosesTheNewestFirst();
    void mainViewAndClosingFlag();
    void toplevelViewIsTheNearestDialogView();
    void flushStyleRecursiveHonoursTheDepth_data();
    void flushStyleRecursiveHonoursTheDepth();
    void visibleInSomeScreen_data();
    void visibleInSomeScreen();
};

void TestModalViews::cleanup()
{
    // A failed check leaves its test early with entries still stacked; closing all empties the
    // stack for the next test.
    tvc::notifyCloseModalViews();
    tvc::setMainView(nullptr);
    tvc::setAppClosing(false);
}

void TestModalViews::pushingAndPopping()
{
    QDialog a;
    QDialog b;
    QMenu menu;
    QVERIFY(!tvc::hasDialogModalView());
    QCOMPARE(tvc::getLastDialogModalView(), QPointer<QDialog>());

    // Menus are not dialogs.
    tvc::pushModalView(QPointer<QMenu>(&menu));
    QVERIFY(!tvc::hasDialogModalView());

    tvc::pushModalView(QPointer<QDialog>(&a));
    // A second push of the same dialog adds a second entry, and each pop removes one: the dialogs
    // go from a, a, b to a, b, then a, then none. The menu stays stacked all the while and is not
    // counted.
    tvc::pushModalView(QPointer<QDialog>(&a));
    tvc::pushModalView(QPointer<QDialog>(&b));
    QCOMPARE(tvc::getLastDialogModalView().data(), &b);
    tvc::popModalView(QPointer<QDialog>(&a));
    QCOMPARE(tvc::getLastDialogModalView().data(), &b);
    tvc::popModalView(QPointer<QDialog>(&b));
    QVERIFY(tvc::hasDialogModalView());
    QCOMPARE(tvc::getLastDialogModalView().data(), &a);
    tvc::popModalView(QPointer<QDialog>(&b)); // not on the stack
    QCOMPARE(tvc::getLastDialogModalView().data(), &a);
    tvc::popModalView(QPointer<QDialog>(&a));
    QVERIFY(!tvc::hasDialogModalView());
    tvc::popModalView(QPointer<QMenu>(&menu));
}

void TestModalViews::goneEntriesStayUntilPopped()
{
    QDialog kept;
    auto *gone = new QDialog;
    tvc::pushModalView(QPointer<QDialog>(&kept));
    tvc::pushModalView(QPointer<QDialog>(gone));
    // Deleting the dialog clears the stacked QPointer but keeps its entry, so a dialog is still
    // reported while the last one is null. Popping a null pointer is what removes it.
    delete gone;
    QVERIFY(tvc::hasDialogModalView());
    QVERIFY(tvc::getLastDialogModalView().isNull());
    tvc::popModalView(QPointer<QDialog>());
    QCOMPARE(tvc::getLastDialogModalView().data(), &kept);
    tvc::popModalView(QPointer<QDialog>(&kept));
    QVERIFY(!tvc::hasDialogModalView());
}

void TestModalViews::closeAllClosesTheNewestFirst()
{
    QWidget window;
    QStringList order;
    auto *outer = new ClosingDialog(&order, "outer", &window);
    auto *inner = new ClosingDialog(&order, "inner", outer);
    auto *plain = new QDialog(&window);
    auto *menu = new QMenu(&window);
    QPointer<QDialog> gone = new QDialog;
    tvc::pushModalView(QPointer<QMenu>(menu));
    tvc::pushModalView(gone);
    tvc::pushModalView(QPointer<QDialog>(plain));
    // Leaves a null entry between the menu and plain, which closing all has to pass over.
    delete gone.data();

    int innerResult = -1;
    QTimer::singleShot(0, inner, [&]() {
        // Queued before inner->exec(), so it fires inside the innermost loop, when both dialogs
        // are running and stacked.
        QTimer::singleShot(0, [&]() {
            order.append("close all");
            tvc::notifyCloseModalViews();
        });
        tvc::pushModalView(QPointer<QDialog>(inner));
        innerResult = inner->exec();
        order.append("inner returned");
    });
    tvc::pushModalView(QPointer<QDialog>(outer));
    const int outerResult = outer->exec();
    order.append("outer returned");

    // Both dialogs are closed before either exec() returns; the loops then unwind from the inside,
    // since outer's loop is still waiting below inner's.
    QCOMPARE(order, (QStringList{"close all", "inner", "outer", "inner returned", "outer returned"}));
    QCOMPARE(innerResult, 0);
    QCOMPARE(outerResult, 0);
    QVERIFY(!tvc::hasDialogModalView());
    // Unparented, so that a parent going away cannot take a running dialog with it.
    QVERIFY(!outer->parent());
    QVERIFY(!inner->parent());
    QVERIFY(!plain->parent());
    QVERIFY(!menu->parent());
    // No parent owns them any more, so they are deleted by hand. Deleting outer first would also
    // destroy inner if it were still its child.
    delete outer;
    delete inner;
    delete plain;
    delete menu;
}

void TestModalViews::mainViewAndClosingFlag()
{
    QVERIFY(!tvc::isAppClosing());
    tvc::setAppClosing(true);
    QVERIFY(tvc::isAppClosing());

    auto *main = new QWidget;
    tvc::setMainView(main);
    QCOMPARE(tvc::getMainView().data(), main);
    QWidget outside;
    // A widget outside any dialog view, or none at all, falls back to the main view; once that is
    // deleted the answer is nullptr.
    QCOMPARE(tvc::getToplevelView(&outside), main);
    QCOMPARE(tvc::getToplevelView(nullptr), main);
    delete main;
    QVERIFY(tvc::getMainView().isNull());
    QCOMPARE(tvc::getToplevelView(&outside), nullptr);
}

void TestModalViews::toplevelViewIsTheNearestDialogView()
{
    QWidget main;
    tvc::setMainView(&main);
    auto *outer = new TVCDialogView(&main);
    auto *inner = new TVCDialogView(outer);
    auto *deep = new QWidget(inner->content());
    // The search goes up from the widget itself and stops at the first dialog view, so outer and
    // main are not reached from deep.
    QCOMPARE(tvc::getToplevelView(deep), inner);
    QCOMPARE(tvc::getToplevelView(inner), inner);
    QCOMPARE(tvc::getToplevelView(outer->content()), outer);
    QCOMPARE(tvc::getToplevelView(&main), &main);
}

void TestModalViews::flushStyleRecursiveHonoursTheDepth_data()
{
    QTest::addColumn<int>("depth");
    QTest::addColumn<int>("polished");
    // The widgets form a chain of four. Direct children are included at depth 0, so each further
    // step adds one widget, and -1 sets no limit.
    QTest::newRow("depth 0: widget and children") << 0 << 2;
    QTest::newRow("depth 1") << 1 << 3;
    QTest::newRow("whole subtree") << -1 << 4;
}

void TestModalViews::flushStyleRecursiveHonoursTheDepth()
{
    QFETCH(int, depth);
    QFETCH(int, polished);
    auto *style = new PolishCounter;
    QWidget root;
    auto *child = new QWidget(&root);
    auto *grandchild = new QWidget(child);
    auto *greatGrandchild = new QWidget(grandchild);
    for (QWidget *w : {&root, child, grandchild, greatGrandchild})
        w->setStyle(style);
    // Installing the style can polish widgets by itself, so the log is emptied before the call
    // under test.
    style->polished.clear();

    tvc::flushStyleRecursive(&root, "isCurrent", true, depth);
    QCOMPARE(style->polished.size(), polished);
    QCOMPARE(style->polished.first(), &root);
    QCOMPARE(root.property("isCurrent").toBool(), true);
    QVERIFY(!child->property("isCurrent").isValid());

    style->polished.clear();
    tvc::flushStyle(child, "useFor", QStringLiteral("ok"));
    QCOMPARE(style->polished, (QList<QWidget *>{child}));
    QCOMPARE(child->property("useFor").toString(), QStringLiteral("ok"));
    // setStyle does not take ownership, so the widgets let go of the style before it is deleted.
    for (QWidget *w : {&root, child, grandchild, greatGrandchild})
        w->setStyle(nullptr);
    delete style;
}

void TestModalViews::visibleInSomeScreen_data()
{
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<bool>("visible");
    QTest::newRow("first") << QRect(10, 10, 100, 100) << true;
    QTest::newRow("across") << QRect(950, 10, 300, 100) << true;
    // The monitors cover x 0 to 999 and 1200 to 2199, so 1010 to 1109 falls between them. The next
    // row, at y 770, is on the first monitor but below its 760 pixel high work area, so lying on
    // the monitor is not enough.
    QTest::newRow("in the gap") << QRect(1010, 10, 100, 100) << false;
    QTest::newRow("on a panel") << QRect(10, 770, 100, 20) << false;
    QTest::newRow("far away") << QRect(-5000, 10, 100, 100) << false;
}

void TestModalViews::visibleInSomeScreen()
{
    QFETCH(QRect, rect);
    QFETCH(bool, visible);
    tvc::platform::setTestMonitors(
        {tvc::platform::MonitorDesc{QRect(0, 0, 1000, 800), QRect(0, 0, 1000, 760), 96, true},
         tvc::platform::MonitorDesc{QRect(1200, 0, 1000, 800), QRect(1200, 0, 1000, 800), 96, false}});
    QCOMPARE(tvc::isVisibleInSomeScreen(rect), visible);
    // cleanup does not touch the monitor list, so it is emptied here.
    tvc::platform::setTestMonitors({});
}

TVC_TEST_MAIN(TestModalViews)
#include "tst_modal_views.moc"
