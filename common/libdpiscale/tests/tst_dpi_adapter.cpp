/*
 * Drives a view's DPI adapter through its first show, injected DPI messages, and saving and
 * restoring geometry, on two simulated monitors. Rules are recorded in a short-lived TVCDpiHelper,
 * reach the adapter when that helper goes out of scope, and are applied at the factor of the
 * view's monitor, which is its DPI divided by 96. Tests then compare widget state, the calls the
 * view has logged and, in places, captured log text. The monitor list is shared global state:
 * init() sets it before a test and cleanup() empties it afterwards. The geometry tests read and
 * build the saved byte stream with their own structure, so the layout is checked independently of
 * the adapter.
 */
#include "TestEnvironment.h"

#include "DpiTestView.h"
#include "LogCapture.h"
#include "TVCDpiHelper.h"
#include "dpi-first-show.h"
#include "dpi-screens.h"

#include "Monitors.h"
#include "TestWindowWait.h"

#include <QDataStream>
#include <QDockWidget>
#include <QLabel>
#include <QVBoxLayout>

using tvc::platform::MonitorDesc;

namespace {

// The primary monitor at 96 DPI with a panel, a second one right of it at 144.
QList<MonitorDesc> twoMonitors(int primaryWidth = 1600)
{
    // Full rectangle, free area, DPI and primary flag. The panel takes the lowest 40 pixels (900 -
    // 860). Only the primary's width varies; the second monitor keeps its left edge at 1600.
    return {MonitorDesc{QRect(0, 0, primaryWidth, 900), QRect(0, 0, primaryWidth, 860), 96, true},
            MonitorDesc{QRect(1600, 0, 1280, 1024), QRect(1600, 0, 1280, 1024), 144, false}};
}

// A failing QVERIFY returns from this helper only, so the calling test still runs its next lines.
void showAndWait(QWidget &widget)
{
    widget.show();
    QVERIFY(tvc::test::waitForWindowExposed(&widget));
}

// Mirror of the saved stream, with the fields in stream order. A full record takes 4 + 2 + 2 + 16
// + 16 + 4 + 1 + 1 + 4 + 16 = 66 bytes, so changing a type or the order here changes the format
// under test.
struct SavedGeometry {
    quint32 magic = 0;
    quint16 major = 0;
    quint16 minor = 0;
    QRect frame;
    QRect normal;
    qint32 index = 0;
    quint8 maximized = 0;
    quint8 fullScreen = 0;
    // Present only from major 2 on, and the rectangle after it only from major 3 on; writeSaved()
    // leaves them out for lower versions.
    qint32 monitorWidth = 0;
    QRect geometry;
};

// Reads all fields whatever the major number says, so it suits complete major 3 records only.
SavedGeometry readSaved(const QByteArray &data)
{
    SavedGeometry saved;
    QDataStream stream(data);
    // Pins the encoding, so a newer Qt default cannot alter the bytes. A QRect becomes four 32-bit
    // numbers: left, top, right, bottom.
    stream.setVersion(QDataStream::Qt_4_0);
    stream >> saved.magic >> saved.major >> saved.minor >> saved.frame >> saved.normal >> saved.index
        >> saved.maximized >> saved.fullScreen >> saved.monitorWidth >> saved.geometry;
    return saved;
}

// Builds records the adapter itself would not write, such as old versions or wrong magic numbers.
// Major 1 gives 46 bytes, major 2 gives 50 and major 3 gives 66.
QByteArray writeSaved(const SavedGeometry &saved)
{
    QByteArray data;
    QDataStream stream(&data, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_4_0);
    stream << saved.magic << saved.major << saved.minor << saved.frame << saved.normal << saved.index
           << saved.maximized << saved.fullScreen;
    if (saved.major > 1)
        stream << saved.monitorWidth;
    if (saved.major > 2)
        stream << saved.geometry;
    return data;
}

// A dock that can float, with its own adapter.
class DpiTestDock : public QDockWidget, public TVCWidgetDpiAdapter {
public:
    explicit DpiTestDock(QWidget *parent) : QDockWidget(parent) { init(this); }
    // The method is const but has to return a mutable widget, hence the cast. The const
    // saveGeometry() below relies on it.
    QWidget *selfWidget() const override { return const_cast<DpiTestDock *>(this); }
    // QWidget's function of this name is not virtual, so a call through a QWidget pointer would
    // reach Qt's version instead of the adapter's.
    QByteArray saveGeometry() const override { return TVCWidgetDpiAdapter::saveGeometry(selfWidget()); }
    bool restoreGeometry(const QByteArray &geometry) override
    {
        return TVCWidgetDpiAdapter::restoreGeometry(selfWidget(), geometry);
    }

protected:
    bool event(QEvent *e) override
    {
        // The adapter sees the event first and gets QDockWidget's own handling as a callable.
        // Calling QDockWidget::event() directly here would bypass the adapter.
        return TVCWidgetDpiAdapter::event(this, e, [this](QEvent *ev) { return QDockWidget::event(ev); });
    }
};

} // namespace

// Qt Test runs the private slots as tests, with init() and cleanup() around each test and each
// data row. A slot ending in _data only supplies rows for its namesake.
class TestDpiAdapter : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void firstShowAppliesTheRulesAtTheMonitorsFactor();
    void dpiMessageWritesBackTheRectangle();
    void dpiMessageBeforeFirstShowOnlyPassesThrough();
    void sameFactorAndRepeatedShowsAreFiltered();
    void dpiEventDuringAChangeIsNotProcessed();
    void recordsApplyParentsFirst();
    void widgetDestroyedDuringAChangeIsSkipped();
    void rulesForADyingParentAreDropped();
    void minimizedViewTakesTheFactorAtTheNextMessage();
    void dynamicUpdatesReapplyTheRules();
    void dockedDockFollowsItsHolder();
    void sheetsSetBeforeTheFirstShowMatchIt_data();
    void sheetsSetBeforeTheFirstShowMatchIt();

    void savedGeometryIs66BytesInQtsLayout();
    void restoreChecksTheMonitorWidth_data();
    void restoreChecksTheMonitorWidth();
    void restoreRefusesBadData_data();
    void restoreRefusesBadData();
    void restoreKeepsTheNormalGeometryOfAMaximizedView();
    void defaultSizeFollowsTheViewsLimits();
};

void TestDpiAdapter::init()
{
    // Set anew for each run because restoreChecksTheMonitorWidth() replaces the list in mid-test.
    tvc::platform::setTestMonitors(twoMonitors());
}

void TestDpiAdapter::cleanup()
{
    tvc::platform::setTestMonitors({});
}

void TestDpiAdapter::firstShowAppliesTheRulesAtTheMonitorsFactor()
{
    DpiTestView view;
    auto *layout = new QVBoxLayout(&view);
    layout->setSpacing(6);
    auto *label = new QLabel("x", &view);
    layout->addWidget(label);
    QStringList order;
    view.notifyFirstShow([&order]() { order << "first show"; });
    view.notifyDpiChangedBefore([&order](bool firstShow) { order << QString("before %1").arg(firstShow); });
    {
        // The helper hands its rules over on destruction, so this block has to close before the
        // view is shown.
        TVCDpiHelper helper;
        helper.setInitSize(&view, QSize(500, 400));
        helper.setMinimumSize(label, QSize(20, 10));
        helper.setContentsMargins(label, QMargins(2, 2, 2, 2));
        // Only the value after the mark is scaled, 4 * 1.5 = 6. The resulting sheet contains
        // neither the mark nor the blanks around it.
        helper.setStyleSheet(label, "QLabel { margin: /*hdpi*/ 4px; }");
        helper.notifyDpiChanged(label, [&order](double dpi, double oldDpi, bool firstShow) {
            order << QString("listener %1 %2 %3").arg(dpi).arg(oldDpi).arg(firstShow);
        });
    }
    // Left edge 1700 lies on the second monitor, which starts at 1600, so the expected factor is
    // 144 / 96 = 1.5.
    view.setGeometry(1700, 100, 300, 200);
    // Zero stands for "not shown yet"; the listener below also receives it as the old factor.
    QCOMPARE(view.getDpi(), 0.0);
    showAndWait(view);

    QCOMPARE(view.getDpi(), 1.5);
    // Fixes the sequence: the first-show callback, then the before-change callback, then the
    // widget listeners.
    QCOMPARE(order, (QStringList{"first show", "before 1", "listener 1.5 0 1"}));
    QCOMPARE(view.dpiCalls.size(), 1);
    QCOMPARE(view.dpiCalls.first().firstShow, true);
    QCOMPARE(label->minimumSize(), QSize(30, 15));
    QCOMPARE(label->contentsMargins(), QMargins(3, 3, 3, 3));
    QCOMPARE(label->styleSheet(), QStringLiteral("QLabel { margin:6px; }"));
    // No rule names the layout. Its spacing is scaled along with the view, 6 * 1.5 = 9.
    QCOMPARE(layout->spacing(), 9);
    // The recorded initial size, 500 x 400 times 1.5, wins over the 300 x 200 given to
    // setGeometry().
    QCOMPARE(view.size(), QSize(750, 600));
}

void TestDpiAdapter::dpiMessageWritesBackTheRectangle()
{
    DpiTestView view;
    view.setGeometry(100, 100, 400, 300);
    showAndWait(view);
    QCOMPARE(view.getDpi(), 1.0);

    // Scaled about the top-left: (100, 100) 800 x 600, written back as right 900, bottom 700.
    QVERIFY(!tvc::platform::injectDpiChange(&view, 192));
    // The false result above means that the message went on to Qt; 192 / 96 gives the factor 2.0.
    QCOMPARE(view.getDpi(), 2.0);
    QCOMPARE(view.writtenBack.size(), 1);
    QCOMPARE(view.writtenBack.last(), QRect(100, 100, 800, 600));
    QCOMPARE(view.dpiCalls.last().suggested, QRect(100, 100, 800, 600));
    QCOMPARE(view.dpiCalls.last().oldDpi, 1.0);
    // The placement may arrive after the injected message has returned, so this polls while events
    // are processed.
    QTRY_COMPARE(view.geometry(), QRect(100, 100, 800, 600));

    // The view's answer replaces the suggestion.
    view.suggestedHook = [](const QRect &) { return QRect(50, 60, 300, 200); };
    // Going from 2.0 to 1.0 would halve 800 x 600, but the hook's rectangle is the one written
    // back.
    QVERIFY(!tvc::platform::injectDpiChange(&view, 96));
    QCOMPARE(view.writtenBack.last(), QRect(50, 60, 300, 200));
    QTRY_COMPARE(view.geometry(), QRect(50, 60, 300, 200));

    // A view that keeps the message from Qt consumes it: nothing is placed.
    view.qtProcessesDpiChange = false;
    view.suggestedHook = nullptr;
    QVERIFY(tvc::platform::injectDpiChange(&view, 144));
    // Consuming the message stops the placement only; the new factor is still taken.
    QCOMPARE(view.getDpi(), 1.5);
    // Leaves time for a late placement to show up. A polling comparison would succeed at once here
    // and prove nothing.
    QTest::qWait(20);
    QCOMPARE(view.geometry(), QRect(50, 60, 300, 200));
}

void TestDpiAdapter::dpiMessageBeforeFirstShowOnlyPassesThrough()
{
    DpiTestView view;
    view.setGeometry(100, 100, 400, 300);
    // Creates the native window without showing it, so that there is a window for the message.
    view.winId();
    QVERIFY(!tvc::platform::injectDpiChange(&view, 144));
    QCOMPARE(view.writtenBack.size(), 1);
    // 400 x 300 grows by 1.5 to 600 x 450 even though the adapter's own state stays untouched.
    QCOMPARE(view.writtenBack.first(), QRect(100, 100, 600, 450));
    QCOMPARE(view.getDpi(), 0.0);
    QVERIFY(view.dpiCalls.isEmpty());
}

void TestDpiAdapter::sameFactorAndRepeatedShowsAreFiltered()
{
    DpiTestView view;
    view.setGeometry(100, 100, 400, 300);
    showAndWait(view);
    tvc::test::LogCapture capture;
    // 96 DPI is the factor 1.0 the view already has, so the single call counted below is the one
    // from the first show.
    tvc::platform::injectDpiChange(&view, 96);
    QCOMPARE(view.dpiCalls.size(), 1);
    QVERIFY(capture.contains("filter dpi change event, dpi = 1.000000, first show: false, dynamic update: false, "
                             "class name: QDialog",
                             "dpi-adapter"));
    // Hiding and showing again must not count as another first show.
    view.hide();
    showAndWait(view);
    QCOMPARE(view.dpiCalls.size(), 1);
}

void TestDpiAdapter::dpiEventDuringAChangeIsNotProcessed()
{
    DpiTestView view;
    view.setGeometry(100, 100, 400, 300);
    showAndWait(view);
    int nested = 0;
    // Installed after the first show, so only the injected change below runs it. The counter
    // limits it to one nested message; otherwise a nested change that did get processed would
    // recurse.
    view.onDpiChangedHook = [&view, &nested]() {
        if (nested++ == 0)
            tvc::platform::injectDpiChange(&view, 192);
    };
    tvc::test::LogCapture capture;
    tvc::platform::injectDpiChange(&view, 144);
    // The outer 144 DPI stands and the nested 192 DPI leaves no trace in the factor.
    QCOMPARE(view.getDpi(), 1.5);
    QCOMPARE(view.dpiCalls.size(), 2); // the first show and the outer change
    QVERIFY(capture.contains("dpi change event, dpi is in changing, dpi = 2.000000", "dpi-adapter"));
}

void TestDpiAdapter::recordsApplyParentsFirst()
{
    DpiTestView view;
    auto *container = new QWidget(&view);
    auto *label = new QLabel(container);
    QStringList order;
    {
        // The label's rule is handed over before those of its ancestors, so the expected order can
        // come only from the widget tree and not from the order of recording.
        TVCDpiHelper helper;
        helper.notifyDpiChanged(label, [&order]() { order << "label"; });
    }
    {
        TVCDpiHelper helper;
        helper.notifyDpiChanged(container, [&order]() { order << "container"; });
        helper.notifyDpiChanged(&view, [&order]() { order << "view"; });
    }
    showAndWait(view);
    QCOMPARE(order, (QStringList{"view", "container", "label"}));
}

void TestDpiAdapter::widgetDestroyedDuringAChangeIsSkipped()
{
    DpiTestView view;
    auto *container = new QWidget(&view);
    // Becomes null when the label dies, which lets the test confirm the deletion and makes the
    // second run of the container's listener a harmless delete of null.
    QPointer<QLabel> label = new QLabel(container);
    int labelCalls = 0;
    {
        TVCDpiHelper helper;
        // Parents are applied first, so the label disappears while its own style sheet and
        // listener are still due.
        helper.notifyDpiChanged(container, [&label]() { delete label.data(); });
        helper.setStyleSheet(label, "QLabel { color: red; }");
        helper.notifyDpiChanged(label, [&labelCalls]() { ++labelCalls; });
    }
    showAndWait(view);
    QVERIFY(!label);
    QCOMPARE(labelCalls, 0);
    // Runs all records once more, to show that nothing left over from the label is used in a later
    // change.
    tvc::platform::injectDpiChange(&view, 144);
    QCOMPARE(view.getDpi(), 1.5);
}

namespace {

// A child whose own helper, as a view's member does, names its parent and hands the rules over
// from its destructor: by then the parent has raised destroyed().
class ParentNamingChild : public QWidget {
public:
    ParentNamingChild(QWidget *parent, int *calls) : QWidget(parent)
    {
        // The rule is for the parent, not for this child, which is what makes the moment of
        // handover matter.
        m_helper.notifyDpiChanged(parent, [calls]() { ++*calls; });
    }

private:
    // Sole copy of the helper, so the rules are handed over when this member is destroyed, before
    // the child's QWidget part is torn down.
    TVCDpiHelper m_helper;
};

} // namespace

void TestDpiAdapter::rulesForADyingParentAreDropped()
{
    DpiTestView view;
    int calls = 0;
    auto *container = new QWidget(&view);
    // Owned by the container, so deleting the container destroys this child and triggers its
    // handover.
    new ParentNamingChild(container, &calls);
    delete container;
    // Later records and changes never reach the container's memory.
    auto *label = new QLabel(&view);
    {
        TVCDpiHelper helper;
        helper.notifyDpiChanged(label, []() {});
    }
    showAndWait(view);
    tvc::platform::injectDpiChange(&view, 144);
    QCOMPARE(view.getDpi(), 1.5);
    // Neither the show nor the DPI change may run the listener recorded for the deleted container.
    QCOMPARE(calls, 0);
}

void TestDpiAdapter::minimizedViewTakesTheFactorAtTheNextMessage()
{
    DpiTestView view;
    view.setGeometry(100, 100, 400, 300);
    auto *label = new QLabel(&view);
    int styleSheets = 0;
    int available = 0;
    {
        TVCDpiHelper helper;
        // Counts how often the sheet is built; the counter is the test's measure of style sheet
        // work.
        helper.setDynamicStyleSheet(label, [&styleSheets](double, bool) {
            ++styleSheets;
            return QString("QLabel { color: red; }");
        });
        helper.notifyScreenAvailableGeometryChanged(label, [&available](const QRect &) { ++available; });
    }
    showAndWait(view);
    QCOMPARE(styleSheets, 1);
    view.showMinimized();
    QVERIFY(view.isMinimized());

    tvc::test::LogCapture capture;
    // Passes the second monitor while the view is minimized. This alone moves the factor to 1.5
    // and builds the sheet a second time, before a DPI message arrives.
    TVCDpiHelper::checkStatusChanged(static_cast<QWidget *>(&view), tvc::platform::monitors().at(1));
    QVERIFY(capture.contains("check dpi changed, dpi = 1.500000, minimized dpi changed: true", "dpi-adapter"));
    QCOMPARE(view.getDpi(), 1.5);
    QCOMPARE(styleSheets, 2);

    // The message is consumed, without style sheet work; the free-area hooks run.
    QVERIFY(tvc::platform::injectDpiChange(&view, 144));
    QCOMPARE(styleSheets, 2);
    QCOMPARE(available, 1);
    QCOMPARE(view.availableCalls.size(), 1);

    // The flag is gone: the next message is an ordinary change.
    QVERIFY(!tvc::platform::injectDpiChange(&view, 192));
    // 192 / 96 = 2.0, and the sheet is built a third time, so only a single message was swallowed.
    QCOMPARE(view.getDpi(), 2.0);
    QCOMPARE(styleSheets, 3);
}

void TestDpiAdapter::dynamicUpdatesReapplyTheRules()
{
    DpiTestView view;
    view.setGeometry(1700, 100, 300, 200);
    auto *label = new QLabel(&view);
    // Not in a block of its own: the rule stays with the helper until the assignment below.
    TVCDpiHelper helper;
    helper.setMinimumWidth(label, 10);
    // Before the first show: applied once at a given factor, the state stays "not shown".
    TVCDpiHelper::dpiDynamicUpdateBeforeFirstShow(2.0, label);
    QCOMPARE(label->minimumWidth(), 0); // the helper has not handed over yet
    // Assigning an empty helper drops the last copy of the old rules, which hands them over.
    helper = TVCDpiHelper();
    TVCDpiHelper::dpiDynamicUpdateBeforeFirstShow(2.0, &view);
    QCOMPARE(label->minimumWidth(), 20);
    QCOMPARE(view.getDpi(), 2.0);
    showAndWait(view);
    // The earlier 2.0 does not hold back the first show. The width is computed from the recorded
    // 10, giving 15, not from the 20 already applied.
    QCOMPARE(view.getDpi(), 1.5);
    QCOMPARE(label->minimumWidth(), 15);

    // A rule recorded after the show waits for a dynamic update.
    {
        TVCDpiHelper later;
        later.setMinimumWidth(label, 40);
    }
    // Handover alone applies nothing once the view has been shown; the update below yields 40 *
    // 1.5 = 60.
    QCOMPARE(label->minimumWidth(), 15);
    TVCDpiHelper::dpiDynamicUpdate(label);
    QCOMPARE(label->minimumWidth(), 60);
}

void TestDpiAdapter::dockedDockFollowsItsHolder()
{
    DpiTestView holder;
    holder.setGeometry(1700, 100, 400, 300);
    auto *dock = new DpiTestDock(&holder);
    auto *label = new QLabel(dock);
    {
        TVCDpiHelper helper;
        helper.setMinimumWidth(label, 10);
    }
    // Guards the premise: a floating dock would be a window of its own and would not depend on the
    // holder.
    QVERIFY(!dock->isFloating());
    showAndWait(holder);
    // The dock's first show comes from its holder, at the holder's factor.
    QCOMPARE(holder.getDpi(), 1.5);
    QCOMPARE(dock->getDpi(), 1.5);
    QCOMPARE(label->minimumWidth(), 15);
    QCOMPARE(TVCDpiHelper::getDpi(label), 1.5);

    // Only the holder gets the message, yet the dock moves to 2.0 and its label to 10 * 2 = 20.
    tvc::platform::injectDpiChange(&holder, 192);
    QCOMPARE(dock->getDpi(), 2.0);
    QCOMPARE(label->minimumWidth(), 20);
}

// Counts the style changes a widget receives.
class StyleChangeCounter : public QObject {
public:
    int count = 0;
    // Returning false lets the event go on to the widget, so counting does not disturb the
    // styling.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::StyleChange)
            ++count;
        return false;
    }
};

void TestDpiAdapter::sheetsSetBeforeTheFirstShowMatchIt_data()
{
    QTest::addColumn<QPoint>("shownAt");
    QTest::addColumn<QString>("margin");
    QTest::addColumn<QString>("padding");
    // Whether the show has to style the label again, read from the number of style change events.
    QTest::addColumn<bool>("setAgain");
    // Styled at the second monitor's 1.5 and shown there: the show sets nothing again.
    QTest::newRow("same monitor") << QPoint(1700, 100) << "6px" << "3px" << false;
    // Moved to the primary monitor before the show: the show styles at its factor.
    QTest::newRow("moved meanwhile") << QPoint(100, 100) << "4px" << "2px" << true;
}

// Styles a view ahead of its first show, then checks that the show repeats this work only when the
// factor has changed in between.
void TestDpiAdapter::sheetsSetBeforeTheFirstShowMatchIt()
{
    QFETCH(QPoint, shownAt);
    QFETCH(QString, margin);
    QFETCH(QString, padding);
    QFETCH(bool, setAgain);

    DpiTestView view;
    // Both rows start on the second monitor; only the later move to shownAt sets them apart.
    view.setGeometry(1700, 100, 400, 300);
    auto *label = new QLabel("x", &view);
    auto *dock = new DpiTestDock(&view);
    auto *dockLabel = new QLabel("y", dock);
    QList<bool> dynamicCalls;
    {
        TVCDpiHelper helper;
        helper.setStyleSheet(label, "QLabel { margin: /*hdpi*/ 4px; }");
        helper.setStyleSheet(dockLabel, "QLabel { padding: /*hdpi*/ 2px; }");
        helper.setDynamicStyleSheet(&view, [&dynamicCalls](double, bool firstShow) {
            dynamicCalls << firstShow;
            return QStringLiteral("QDialog { border: none; }");
        });
    }
    QVERIFY(!dock->isFloating());

    tvc::dpi::applyFirstShowStyleSheets(&view);
    QCOMPARE(view.getDpi(), 0.0); // still not shown for the adapter
    QCOMPARE(label->styleSheet(), QStringLiteral("QLabel { margin:6px; }"));
    QVERIFY(dockLabel->styleSheet().isEmpty()); // the dock's own first show styles it
    QCOMPARE(view.styleSheet(), QStringLiteral("QDialog { border:none; }"));
    // Called once, and already told that it is a first show although the view is still hidden.
    QCOMPARE(dynamicCalls, QList<bool>{true});

    // Installed after the early styling, so it counts only what the show itself sets.
    StyleChangeCounter counter;
    label->installEventFilter(&counter);
    view.move(shownAt);
    showAndWait(view);
    QCOMPARE(label->styleSheet(), QStringLiteral("QLabel { margin:%1; }").arg(margin));
    QCOMPARE(dockLabel->styleSheet(), QStringLiteral("QLabel { padding:%1; }").arg(padding));
    // On the same monitor the sheet is already right at 4 * 1.5 = 6, so no style change may reach
    // the label.
    QCOMPARE(counter.count > 0, setAgain);
    QCOMPARE(view.dpiCalls.size(), 1);
    QVERIFY(view.dpiCalls.first().firstShow);

    // A view already shown is left alone.
    label->setStyleSheet(QString());
    tvc::dpi::applyFirstShowStyleSheets(&view);
    QVERIFY(label->styleSheet().isEmpty());
}

void TestDpiAdapter::savedGeometryIs66BytesInQtsLayout()
{
    DpiTestView view;
    view.setGeometry(100, 120, 400, 300);
    showAndWait(view);
    // The argument goes only into the last field; the frame and normal rectangles still come from
    // the view.
    const QByteArray data = view.saveGeometryOf(QRect(1, 2, 3, 4));
    QCOMPARE(data.size(), 66);
    // Big-endian, as QDataStream writes by default: the magic number, then major 3 and minor 0 in
    // two bytes each.
    QCOMPARE(data.left(8), QByteArray::fromHex("01d9d0cb00030000"));
    const SavedGeometry saved = readSaved(data);
    QCOMPARE(saved.frame, view.frameGeometry());
    QCOMPARE(saved.normal, QRect(100, 120, 400, 300));
    QCOMPARE(saved.index, 0);
    QCOMPARE(saved.maximized, quint8(0));
    QCOMPARE(saved.fullScreen, quint8(0));
    QCOMPARE(saved.monitorWidth, 1600);
    QCOMPARE(saved.geometry, QRect(1, 2, 3, 4));
    // Right and bottom are inclusive, as Qt writes rectangles.
    QCOMPARE(data.mid(40, 4), QByteArray::fromHex("00000000"));
    // The last rectangle starts at byte 50, so its right and bottom sit at 58 and 62: 1 + 3 - 1 =
    // 3 and 2 + 4 - 1 = 5.
    QCOMPARE(data.mid(50, 4), QByteArray::fromHex("00000001"));
    QCOMPARE(data.mid(58, 8), QByteArray::fromHex("0000000300000005"));

    // Moved onto the 144-DPI monitor, the view takes its factor and the suggested size.
    view.setGeometry(1700, 50, 300, 200);
    QTRY_COMPARE(view.getDpi(), 1.5);
    QTRY_COMPARE(view.geometry(), QRect(1700, 50, 450, 300));
    const SavedGeometry moved = readSaved(view.saveGeometry());
    QCOMPARE(moved.index, 1);
    QCOMPARE(moved.monitorWidth, 1280);
    QCOMPARE(moved.geometry, QRect(1700, 50, 450, 300));
}

void TestDpiAdapter::restoreChecksTheMonitorWidth_data()
{
    QTest::addColumn<int>("newWidth");
    QTest::addColumn<bool>("restored");
    QTest::newRow("same monitor") << 1600 << true;
    // 1920 / 1600 = 1.2 passes while 1.3 in the next row is refused. The rows do not pin the exact
    // limit between them.
    QTest::newRow("20% wider") << 1920 << true;
    QTest::newRow("30% wider") << 2080 << false;
    QTest::newRow("20% narrower") << 1280 << true;
    QTest::newRow("30% narrower") << 1120 << false;
}

void TestDpiAdapter::restoreChecksTheMonitorWidth()
{
    QFETCH(int, newWidth);
    QFETCH(bool, restored);
    QByteArray data;
    {
        DpiTestView saving;
        saving.setGeometry(100, 120, 400, 300);
        // Saved while the primary is 1600 wide and without showing the view; the record has to
        // exist before the monitors are replaced.
        data = saving.saveGeometry();
    }
    tvc::platform::setTestMonitors(twoMonitors(newWidth));
    DpiTestView view;
    view.setGeometry(10, 30, 200, 100);
    QCOMPARE(view.restoreGeometry(data), restored);
    // A refused record must leave the view where it was.
    QCOMPARE(view.geometry(), restored ? QRect(100, 120, 400, 300) : QRect(10, 30, 200, 100));
}

void TestDpiAdapter::restoreRefusesBadData_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("restored");

    // Fields not set here stay zero: first monitor, neither maximized nor full screen.
    SavedGeometry good;
    good.magic = 0x1D9D0CB;
    good.major = 3;
    good.frame = QRect(100, 120, 400, 300);
    good.normal = good.frame;
    good.monitorWidth = 1600;
    good.geometry = good.frame;
    QTest::newRow("good") << writeSaved(good) << true;
    // Shorter than the four-byte magic number. The next row stops at byte 30, inside the normal
    // rectangle.
    QTest::newRow("three bytes") << writeSaved(good).left(3) << false;
    QTest::newRow("cut off") << writeSaved(good).left(30) << false;

    SavedGeometry bad = good;
    bad.magic = 0x1D9D0CC;
    QTest::newRow("magic") << writeSaved(bad) << false;
    bad = good;
    bad.major = 4;
    QTest::newRow("major 4") << writeSaved(bad) << false;

    // Without a monitor width, a frame more than 1.5 monitors wide is refused unless maximized.
    SavedGeometry old = good;
    // writeSaved() now omits the monitor width, so the frame has to be judged against the present
    // monitor: 1.5 * 1600 = 2400, and 2401 is too wide.
    old.major = 1;
    old.frame = QRect(0, 0, 2401, 300);
    QTest::newRow("old, wide frame") << writeSaved(old) << false;
    old.maximized = 2;
    QTest::newRow("old, wide frame, maximized") << writeSaved(old) << true;
    // Cleared again, or the next row would pass for being maximized. At exactly 2400 the frame is
    // still accepted.
    old.maximized = 0;
    old.frame = QRect(0, 0, 2400, 300);
    QTest::newRow("old, 1.5 monitors") << writeSaved(old) << true;

    // An index of no monitor means the primary one.
    SavedGeometry lost = good;
    lost.index = 7;
    QTest::newRow("unknown monitor") << writeSaved(lost) << true;
}

void TestDpiAdapter::restoreRefusesBadData()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, restored);
    DpiTestView view;
    view.setGeometry(10, 30, 200, 100);
    QCOMPARE(view.restoreGeometry(data), restored);
    // Only refused rows compare the geometry; for accepted ones the return value is the whole
    // check.
    if (!restored)
        QCOMPARE(view.geometry(), QRect(10, 30, 200, 100));
}

void TestDpiAdapter::restoreKeepsTheNormalGeometryOfAMaximizedView()
{
    SavedGeometry saved;
    saved.magic = 0x1D9D0CB;
    saved.major = 3;
    saved.frame = QRect(0, 0, 1600, 860);
    // Above the free area's top: moved down by a title bar.
    saved.normal = QRect(200, 5, 500, 400);
    saved.maximized = 2;
    saved.monitorWidth = 1600;
    saved.geometry = saved.frame;

    DpiTestView view;
    view.setGeometry(10, 30, 200, 100);
    QVERIFY(view.restoreGeometry(writeSaved(saved)));
    QVERIFY(view.windowState() & Qt::WindowMaximized);
    // The top moves from 5 to 20, while the left edge and the size stay as saved.
    QCOMPARE(view.normalGeometry(), QRect(200, 20, 500, 400));
}

void TestDpiAdapter::defaultSizeFollowsTheViewsLimits()
{
    DpiTestView view;
    {
        TVCDpiHelper helper;
        // These limits overrule the requested size: 2000 x 500 becomes 300 x 600. For the second
        // rectangle below, a top of 500 would end past the area, so it moves up to 860 - 600 =
        // 260.
        helper.setMaximumWidth(&view, 300);
        helper.setMinimumHeight(&view, 600);
    }
    // Before the first show the factor is the one the view would get (1.0 here), not 0.
    QCOMPARE(view.showAsDefaultSize(QRect(0, 0, 2000, 500), QRect(0, 0, 1600, 860)), QRect(1, 0, 300, 600));
    // Moved into the area, right and bottom edges first.
    QCOMPARE(view.showAsDefaultSize(QRect(1500, 500, 2000, 500), QRect(0, 0, 1600, 860)), QRect(1, 260, 300, 600));

    DpiTestView plain;
    QCOMPARE(plain.showAsDefaultSize(QRect(10, 20, 200, 100), QRect(0, 0, 1600, 860)), QRect(10, 20, 200, 100));
    // Too large in both directions: one pixel stays free at the left and right, 1600 - 2 = 1598,
    // while the height takes the full 860.
    QCOMPARE(plain.showAsDefaultSize(QRect(10, 20, 2000, 1000), QRect(0, 0, 1600, 860)), QRect(1, 0, 1598, 860));
}

TVC_TEST_MAIN(TestDpiAdapter)
#include "tst_dpi_adapter.moc"
