/*
 * Checks the arithmetic and bookkeeping of TVCDpiHelper, largely without DPI messages. The static
 * update functions run on plain widgets and must compute from remembered base values, so that a
 * series of factors never accumulates rounding. The later tests follow recorded rules: copies of a
 * helper share them, the last copy hands them to the adapter above the widget, and a widget
 * without one waits until an ancestor is inserted under a view. Adapter records are inspected
 * through findInfo(), and log text shows which path was taken. The monitor list is global state
 * that init() sets for each test and cleanup() empties.
 */
#include "TestEnvironment.h"

#include "DpiTestView.h"
#include "LogCapture.h"
#include "TVCDpiHelper.h"
#include "dpi-screens.h"

#include "Monitors.h"

#include <QBoxLayout>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMetaType>
#include <QSpacerItem>

#include <memory>

using tvc::platform::MonitorDesc;

namespace {

// A primary monitor at 144 DPI beside one at 96.
QList<MonitorDesc> twoMonitors()
{
    // The primary has the factor 1.5 and the second monitor 1.0, so falling back to the primary
    // gives a different result from an unscaled one.
    return {MonitorDesc{QRect(0, 0, 1600, 900), QRect(0, 0, 1600, 860), 144, true},
            MonitorDesc{QRect(1600, 0, 1280, 1024), QRect(1600, 0, 1280, 1024), 96, false}};
}

// The lookup reports through its flag when it had to make the record itself. That case is returned
// as null, so a test can tell "never handed over" from a real record.
TVCWidgetDpiAdapter::WidgetDpiAdapterInfoPtr findInfo(const TVCWidgetDpiAdapter &adapter, QWidget *widget)
{
    bool created = false;
    auto info = adapter.getWidgetDpiAdapterInfo(widget, created);
    return created ? nullptr : info;
}

// A spacer is no QObject and cannot hold properties, so its base size is kept on the layout under
// a name containing its address. The format has to match the helper's exactly.
QByteArray spacerName(QSpacerItem *spacer)
{
    char name[128];
    std::snprintf(name, sizeof(name), "__hdpi_original_spacer_%p", static_cast<void *>(spacer));
    return name;
}

} // namespace

class TestDpiHelper : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void calculateRoundsHalvesUp_data();
    void calculateRoundsHalvesUp();
    void calculateOtherForms();

    void boxLayoutReturnsToItsBaseValues();
    void gridAndFormLayoutsReturnToTheirBaseValues();
    void spacersAndDynamicMarks();
    void storedBaseValuesOfAnotherTypeAreConverted();
    void sizeLimitsHonourDynamicMarks_data();
    void sizeLimitsHonourDynamicMarks();
    void childWindowsAreLeftToTheirAdapters();
    void mainWindowLayoutIsSkippedQuietly();

    void dpiOfWidgetFollowsItsMonitor();

    void rulesAreHandedOverWhenTheLastCopyGoes();
    void namesAndListenersAreMerged();
    void widgetWithoutAdapterIsHandedOverAtInsertion();
    void pendingWidgetDestroyedIsNeverTouched();
    void retriesReachAnAdapterOnce();
    void updateCssWithParentUsesTheParentsFactor();
};

void TestDpiHelper::init()
{
    tvc::platform::setTestMonitors(twoMonitors());
}

void TestDpiHelper::cleanup()
{
    tvc::platform::setTestMonitors({});
}

void TestDpiHelper::calculateRoundsHalvesUp_data()
{
    QTest::addColumn<double>("dpi");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("expected");
    QTest::newRow("4.5") << 1.5 << 3 << 5;
    QTest::newRow("-4.5") << 1.5 << -3 << -4;
    QTest::newRow("1.25") << 1.25 << 1 << 1;
    QTest::newRow("2.5") << 1.25 << 2 << 3;
    QTest::newRow("-2.5") << 1.25 << -2 << -2;
    QTest::newRow("-1.5") << 1.5 << -1 << -1;
    QTest::newRow("-3.75") << 1.25 << -3 << -4;
    QTest::newRow("5.25") << 1.75 << 3 << 5;
    QTest::newRow("zero") << 1.5 << 0 << 0;
    QTest::newRow("factor 1") << 1.0 << -7 << -7;
    QTest::newRow("factor 2") << 2.0 << 40 << 80;
}

void TestDpiHelper::calculateRoundsHalvesUp()
{
    QFETCH(double, dpi);
    QFETCH(int, value);
    QFETCH(int, expected);
    QCOMPARE(TVCDpiHelper::calculate(dpi, value), expected);
}

void TestDpiHelper::calculateOtherForms()
{
    QCOMPARE(TVCDpiHelper::calculate(1.5, 2.0), 3.0);
    // The floating-point form does not round.
    QCOMPARE(TVCDpiHelper::calculate(1.25, 3.0), 3.75);
    QCOMPARE(TVCDpiHelper::calculate(1.5, QSize(3, -3)), QSize(5, -4));
    // Each component follows the integer rule on its own: -1.5 becomes -1 and 10.5 becomes 11.
    QCOMPARE(TVCDpiHelper::calculate(1.5, QPoint(-1, 7)), QPoint(-1, 11));
    QCOMPARE(TVCDpiHelper::calculate(1.5, QMargins(1, 2, 3, -3)), QMargins(2, 3, 5, -4));
    // A widget without an adapter takes the primary monitor's factor.
    QWidget widget;
    QCOMPARE(TVCDpiHelper::calculate(&widget, 10), 15);
    QCOMPARE(TVCDpiHelper::calculate(&widget, QSize(10, 3)), QSize(15, 5));
}

void TestDpiHelper::boxLayoutReturnsToItsBaseValues()
{
    QWidget widget;
    auto *layout = new QVBoxLayout(&widget);
    layout->setSpacing(6);
    layout->setContentsMargins(4, 5, 6, 7);
    // A nested layout without a widget of its own, to show that scaling descends into sub-layouts.
    auto *inner = new QHBoxLayout;
    inner->setSpacing(3);
    inner->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(inner);

    TVCDpiHelper::updateLayout(&widget, 1.5);
    QCOMPARE(layout->spacing(), 9);
    // 4, 5, 6 and 7 times 1.5 are 6, 7.5, 9 and 10.5, with the halves rounded up to 8 and 11.
    QCOMPARE(layout->contentsMargins(), QMargins(6, 8, 9, 11));
    QCOMPARE(layout->property("__hdpi_original_spacing").toInt(), 6);
    QCOMPARE(layout->property("__hdpi_original_contentsMargins").value<QMargins>(), QMargins(4, 5, 6, 7));
    // The property has to hold a real QMargins and not a converted form.
    QCOMPARE(QMetaType::typeName(layout->property("__hdpi_original_contentsMargins").userType()), "QMargins");
    QCOMPARE(inner->spacing(), 5);

    // An extra step with rounding, 6 * 1.25 = 7.5 to 8. Returning to exactly 6 at factor 1.0 works
    // only if the base value is used.
    TVCDpiHelper::updateLayout(&widget, 1.25);
    TVCDpiHelper::updateLayout(&widget, 1.0);
    QCOMPARE(layout->spacing(), 6);
    QCOMPARE(layout->contentsMargins(), QMargins(4, 5, 6, 7));
    QCOMPARE(inner->spacing(), 3);
    // All-zero margins are never remembered.
    QVERIFY(!inner->property("__hdpi_original_contentsMargins").isValid());
    QCOMPARE(inner->contentsMargins(), QMargins());
}

void TestDpiHelper::gridAndFormLayoutsReturnToTheirBaseValues()
{
    QWidget gridOwner;
    auto *grid = new QGridLayout(&gridOwner);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(2);
    grid->addWidget(new QLabel("a"), 0, 0);
    grid->addWidget(new QLabel("b"), 1, 1);
    grid->setRowMinimumHeight(1, 20);
    grid->setColumnMinimumWidth(0, 30);

    QWidget formOwner;
    auto *form = new QFormLayout(&formOwner);
    form->setHorizontalSpacing(10);
    form->setVerticalSpacing(5);
    form->addRow("x", new QLabel("y"));

    // Two factors in a row. Scaling the current value would give 4 * 1.5 * 2 = 12; scaling the
    // base gives the expected 8.
    for (double dpi : {1.5, 2.0}) {
        TVCDpiHelper::updateLayout(&gridOwner, dpi);
        TVCDpiHelper::updateLayout(&formOwner, dpi);
    }
    QCOMPARE(grid->horizontalSpacing(), 8);
    QCOMPARE(grid->verticalSpacing(), 4);
    // A row without a minimum height stays at 0.
    QCOMPARE(grid->rowMinimumHeight(0), 0);
    QCOMPARE(grid->rowMinimumHeight(1), 40);
    QCOMPARE(grid->columnMinimumWidth(0), 60);
    // The name carries no row number: one property serves the grid, and here it holds the height
    // of row 1.
    QCOMPARE(grid->property("__hdpi_original_rowMinimumHeight").toInt(), 20);
    // The column's minimum width is stored under this name, which has to be used as it is spelled.
    QCOMPARE(grid->property("__hdpi_original_columnMinimumHeight").toInt(), 30);
    QCOMPARE(form->horizontalSpacing(), 20);
    QCOMPARE(form->verticalSpacing(), 10);

    TVCDpiHelper::updateLayout(&gridOwner, 1.0);
    TVCDpiHelper::updateLayout(&formOwner, 1.0);
    QCOMPARE(grid->horizontalSpacing(), 4);
    QCOMPARE(grid->verticalSpacing(), 2);
    QCOMPARE(grid->rowMinimumHeight(1), 20);
    QCOMPARE(grid->columnMinimumWidth(0), 30);
    QCOMPARE(form->horizontalSpacing(), 10);
    QCOMPARE(form->verticalSpacing(), 5);
}

void TestDpiHelper::spacersAndDynamicMarks()
{
    QWidget widget;
    auto *layout = new QHBoxLayout(&widget);
    layout->setContentsMargins(2, 2, 2, 2);
    auto *scaled = new QSpacerItem(10, 4, QSizePolicy::Fixed, QSizePolicy::Minimum);
    auto *owned = new QSpacerItem(7, 7, QSizePolicy::Fixed, QSizePolicy::Fixed);
    layout->addSpacerItem(scaled);
    layout->addSpacerItem(owned);
    // Marks the spacer as managed by the caller, so scaling leaves it at 7 x 7. The next line does
    // the same for the layout's margins.
    TVCDpiHelper::setDynamicSpacerItem(layout, owned, true);
    TVCDpiHelper::setDynamicContentsMargins(layout, true);

    TVCDpiHelper::updateLayout(&widget, 1.5);
    QCOMPARE(scaled->sizeHint(), QSize(15, 6));
    // QSpacerItem::changeSize() falls back to Minimum policies when none are passed, so the
    // original policy has to be handed along with the new size.
    QCOMPARE(scaled->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    QCOMPARE(owned->sizeHint(), QSize(7, 7));
    QCOMPARE(layout->contentsMargins(), QMargins(2, 2, 2, 2));
    TVCDpiHelper::updateLayout(&widget, 1.0);
    QCOMPARE(scaled->sizeHint(), QSize(10, 4));

    // A deleted spacer leaves an invalid size, so a spacer at its address is measured afresh.
    const QByteArray name = spacerName(scaled);
    TVCDpiHelper::dynamicDeleteSpacerItem(layout, scaled);
    // The spacer is also taken out of the layout, leaving only the one marked as dynamic.
    QCOMPARE(layout->count(), 1);
    QCOMPARE(layout->property(name.constData()).toSize(), QSize(-1, -1));
    layout->setProperty(name.constData(), QVariant::fromValue(QSize(-1, -1)));
    auto *fresh = new QSpacerItem(20, 2, QSizePolicy::Fixed, QSizePolicy::Fixed);
    layout->addSpacerItem(fresh);
    // Imitates a new spacer at a reused address by storing the invalid size under its own name.
    layout->setProperty(spacerName(fresh).constData(), QVariant::fromValue(QSize(-1, -1)));
    TVCDpiHelper::updateLayout(&widget, 2.0);
    // Measured from the spacer itself, 20 x 2, then doubled; the measured size replaces the
    // invalid one as the base.
    QCOMPARE(fresh->sizeHint(), QSize(40, 4));
    QCOMPARE(layout->property(spacerName(fresh).constData()).toSize(), QSize(20, 2));

    // Widget marks are written as properties.
    TVCDpiHelper::setDynamicContentsMargins(&widget, true);
    QCOMPARE(widget.property("__hdpi_original_dynamic_contentsMargins").toBool(), true);
    widget.setContentsMargins(1, 1, 1, 1);
    // The mark is set, so the call must leave the margins at 1. Once it is cleared, the same call
    // gives 4 * 2 = 8.
    TVCDpiHelper::updateContentMargins(&widget, QMargins(4, 4, 4, 4), 2.0);
    QCOMPARE(widget.contentsMargins(), QMargins(1, 1, 1, 1));
    TVCDpiHelper::setDynamicContentsMargins(&widget, false);
    TVCDpiHelper::updateContentMargins(&widget, QMargins(4, 4, 4, 4), 2.0);
    QCOMPARE(widget.contentsMargins(), QMargins(8, 8, 8, 8));
}

void TestDpiHelper::storedBaseValuesOfAnotherTypeAreConverted()
{
    QWidget widget;
    auto *layout = new QVBoxLayout(&widget);
    layout->setSpacing(3);
    layout->setContentsMargins(1, 1, 1, 1);
    // The stored value wins over the layout's real spacing of 3: the text "8" converts to 8, and 8
    // * 1.5 = 12.
    layout->setProperty("__hdpi_original_spacing", QStringLiteral("8"));
    // Text that cannot become margins reads as default margins, so zeros are applied instead of
    // the layout's own 1.
    layout->setProperty("__hdpi_original_contentsMargins", QStringLiteral("not margins"));
    TVCDpiHelper::updateLayout(&widget, 1.5);
    QCOMPARE(layout->spacing(), 12);
    QCOMPARE(layout->contentsMargins(), QMargins());

    // An unreadable mark reads as false.
    widget.setProperty("__hdpi_original_dynamic_minimumWidth", QRect(1, 2, 3, 4));
    // With the mark read as false the width is scaled as usual, 10 * 1.5 = 15.
    TVCDpiHelper::updateMinimumWidth(&widget, 10, 1.5);
    QCOMPARE(widget.minimumWidth(), 15);
}

// A marked direction keeps the value the widget had before; an unmarked one gets the scaled limit.
// Width and height are independent even though both arrive in one QSize.
void TestDpiHelper::sizeLimitsHonourDynamicMarks_data()
{
    QTest::addColumn<bool>("dynamicWidth");
    QTest::addColumn<bool>("dynamicHeight");
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<QSize>("maximum");
    QTest::newRow("no marks") << false << false << QSize(15, 30) << QSize(150, 300);
    QTest::newRow("width owned") << true << false << QSize(1, 30) << QSize(999, 300);
    QTest::newRow("height owned") << false << true << QSize(15, 2) << QSize(150, 998);
    QTest::newRow("both owned") << true << true << QSize(1, 2) << QSize(999, 998);
}

void TestDpiHelper::sizeLimitsHonourDynamicMarks()
{
    QFETCH(bool, dynamicWidth);
    QFETCH(bool, dynamicHeight);
    QFETCH(QSize, minimum);
    QFETCH(QSize, maximum);
    QWidget widget;
    // Distinct starting values that no scaling here produces, so an untouched limit can be
    // recognized.
    widget.setMinimumSize(1, 2);
    widget.setMaximumSize(999, 998);
    TVCDpiHelper::setDynamicMinimumWidth(&widget, dynamicWidth);
    TVCDpiHelper::setDynamicMaximumWidth(&widget, dynamicWidth);
    TVCDpiHelper::setDynamicMinimumHeight(&widget, dynamicHeight);
    TVCDpiHelper::setDynamicMaximumHeight(&widget, dynamicHeight);
    TVCDpiHelper::updateMinimumSize(&widget, QSize(10, 20), 1.5);
    TVCDpiHelper::updateMaximumSize(&widget, QSize(100, 200), 1.5);
    QCOMPARE(widget.minimumSize(), minimum);
    QCOMPARE(widget.maximumSize(), maximum);
}

void TestDpiHelper::childWindowsAreLeftToTheirAdapters()
{
    QWidget widget;
    auto *layout = new QVBoxLayout(&widget);
    layout->setSpacing(6);
    auto *child = new QWidget(&widget);
    auto *childLayout = new QVBoxLayout(child);
    childLayout->setSpacing(6);
    // The Qt::Window flag makes this a window despite its parent, so its layout keeps 6 while the
    // ordinary child's is doubled to 12.
    auto *window = new QWidget(&widget, Qt::Window);
    auto *windowLayout = new QVBoxLayout(window);
    windowLayout->setSpacing(6);
    TVCDpiHelper::updateLayout(&widget, 2.0);
    QCOMPARE(layout->spacing(), 12);
    QCOMPARE(childLayout->spacing(), 12);
    QCOMPARE(windowLayout->spacing(), 6);
}

namespace {
// Global because a Qt message handler is a plain function and cannot carry any context.
QStringList g_warnings;
void collectWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    // Debug and info output is normal here; only warnings and worse are collected.
    if (type != QtDebugMsg && type != QtInfoMsg)
        g_warnings.append(message);
}
} // namespace

void TestDpiHelper::mainWindowLayoutIsSkippedQuietly()
{
    QMainWindow window;
    auto *central = new QWidget(&window);
    auto *layout = new QHBoxLayout(central);
    layout->setSpacing(4);
    window.setCentralWidget(central);

    g_warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collectWarnings);
    TVCDpiHelper::updateLayout(&window, 1.5);
    // Put back before the first check, because a failing check returns at once and would leave the
    // collector installed for later tests.
    qInstallMessageHandler(previous);

    QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join(QLatin1Char('\n'))));
    // The central widget's own layout is still rescaled.
    QCOMPARE(layout->spacing(), 6);
}

void TestDpiHelper::dpiOfWidgetFollowsItsMonitor()
{
    const QList<tvc::platform::Monitor *> monitors = tvc::platform::monitors();
    QWidget loose;
    // Output parameter that receives the monitor the factor was taken from.
    TVCDpiHelper::Screen *screen = nullptr;
    QCOMPARE(TVCDpiHelper::getDpi(&loose, screen), 1.5);
    QCOMPARE(screen, monitors.at(0));

    DpiTestView view;
    auto *label = new QLabel(&view);
    // Geometry on the second monitor does not count while the view is hidden; the same call gives
    // 1.0 once it is shown.
    view.setGeometry(1700, 100, 300, 200);
    // Hidden: the primary monitor.
    QCOMPARE(TVCDpiHelper::getDpi(label, screen), 1.5);
    QCOMPARE(screen, monitors.at(0));
    view.show();
    QCOMPARE(TVCDpiHelper::getDpi(label, screen), 1.0);
    QCOMPARE(screen, monitors.at(1));
    QCOMPARE(TVCDpiHelper::getDpi(monitors.at(0)), 1.5);
}

void TestDpiHelper::rulesAreHandedOverWhenTheLastCopyGoes()
{
    DpiTestView view;
    auto *label = new QLabel(&view);
    auto helper = std::make_unique<TVCDpiHelper>();
    // The copy shares the recorded rules with the original, so either of them can add, read or
    // clear entries.
    TVCDpiHelper copy = *helper;
    // Sets the minimum and maximum in both directions. The next line replaces only the maximum
    // width, giving a minimum of 300 and a maximum of 400.
    helper->setFixedSize(label, QSize(300, 200));
    copy.setMaximumWidth(label, 400);
    // A size that was never set, or was cleared, comes back as an invalid QSize.
    QCOMPARE(copy.getInitSize(label), QSize());
    copy.setInitSize(label, QSize(50, 60));
    QCOMPARE(helper->getInitSize(label), QSize(50, 60));
    copy.clearInitSize(label);
    QCOMPARE(copy.getInitSize(label), QSize());
    copy.setContentsMargins(label, QMargins(1, 2, 3, 4));
    copy.setUpdateLayout(label, false);

    helper.reset();
    // One copy is still alive, so nothing has been handed over yet.
    QVERIFY(!findInfo(view, label));

    tvc::test::LogCapture capture;
    // Drops the last copy. The log capture has to exist beforehand, since the handover message is
    // written during this assignment.
    copy = TVCDpiHelper();
    auto info = findInfo(view, label);
    QVERIFY(info);
    QCOMPARE(info->minimumWidth.isSet, true);
    QCOMPARE(info->minimumWidth.value, 300);
    QCOMPARE(info->minimumHeight.value, 200);
    QCOMPARE(info->maximumWidth.value, 400);
    QCOMPARE(info->maximumHeight.value, 200);
    QCOMPARE(info->contentsMargins.isSet, true);
    QCOMPARE(info->contentsMargins.value, QMargins(1, 2, 3, 4));
    QCOMPARE(info->updateLayout.value, false);
    // The cleared initial size must not arrive as a set value.
    QCOMPARE(info->initSize.isSet, false);
    QVERIFY(capture.contains("widget dpi adapter listen. widget class name: QLabel, toplevel: QDialog", "dpi"));
}

void TestDpiHelper::namesAndListenersAreMerged()
{
    DpiTestView view;
    auto *label = new QLabel(&view);
    QList<QString> calls;
    {
        TVCDpiHelper helper;
        // Names are merged without duplicates and in the order they first appear. Enum values join
        // as their names, and the later helper's C is already present, so only D is added.
        helper.setCss(label, QList<QByteArray>{"A", "B"});
        helper.setCss(label, QList<QByteArray>{"B", "C"});
        helper.setCss(label, QList<TVCThemeManager::CssIndex>{TVCThemeManager::QPushButton, TVCThemeManager::Common});
        helper.setStyleSheet(label, "a:b;");
        helper.setDynamicStyleSheet(label, [](double dpi, bool first) {
            return QString("dyn %1 %2").arg(dpi).arg(first);
        });
        // Listeners taking from zero to three arguments are all stored in one three-argument form,
        // which the loop below calls directly.
        helper.notifyDpiChanged(label, [&calls](double dpi) { calls << QString("1:%1").arg(dpi); });
        helper.notifyDpiChanged(label, [&calls](double dpi, double old) { calls << QString("2:%1,%2").arg(dpi).arg(old); });
        helper.notifyDpiChanged(label, [&calls](double dpi, double old, bool first) {
            calls << QString("3:%1,%2,%3").arg(dpi).arg(old).arg(first);
        });
        helper.notifyDpiChanged(label, [&calls]() { calls << "0"; });
        helper.notifyScreenAvailableGeometryChanged(label, [&calls](const QRect &r) { calls << QString("g:%1").arg(r.width()); });
    }
    {
        // A later helper adds to the record: names once, the style sheet replaced.
        TVCDpiHelper helper;
        helper.setCss(label, QList<QByteArray>{"C", "D"});
        helper.setStyleSheet(label, "c:d;");
    }
    auto info = findInfo(view, label);
    QVERIFY(info);
    QCOMPARE(info->cssNames, (QList<QByteArray>{"A", "B", "C", "QPushButton", "Common", "D"}));
    QCOMPARE(info->styleSheet, QStringLiteral("c:d;"));
    // Replacing the plain style sheet leaves the dynamic one from the first helper in place.
    QCOMPARE(info->dynamicStyleSheet(1.5, true), QStringLiteral("dyn 1.5 1"));
    QCOMPARE(info->dpiChangedCallbacks.size(), 4);
    for (const auto &callback : info->dpiChangedCallbacks)
        callback(1.5, 1.0, true);
    QCOMPARE(calls, (QList<QString>{"1:1.5", "2:1.5,1", "3:1.5,1,1", "0"}));
    QCOMPARE(info->screenAvailableGeometryChangedCallbacks.size(), 1);
    info->screenAvailableGeometryChangedCallbacks.first()(QRect(0, 0, 7, 7));
    QCOMPARE(calls.last(), QStringLiteral("g:7"));
}

void TestDpiHelper::widgetWithoutAdapterIsHandedOverAtInsertion()
{
    DpiTestView view;
    // Has no parent, so there is no adapter above the label and its rules have to wait.
    auto *container = new QWidget;
    auto *label = new QLabel(container);
    tvc::test::LogCapture capture;
    {
        TVCDpiHelper helper;
        helper.setMinimumWidth(label, 50);
    }
    QVERIFY(capture.contains(
        "widget can't convert to dpi adapter, listen parent change event. widget class name: QLabel", "dpi"));
    QVERIFY(!findInfo(view, label));

    // The label itself is not reparented; inserting its ancestor is enough to complete the
    // handover.
    container->setParent(&view);
    auto info = findInfo(view, label);
    QVERIFY(info);
    QCOMPARE(info->minimumWidth.value, 50);
}

void TestDpiHelper::pendingWidgetDestroyedIsNeverTouched()
{
    DpiTestView view;
    tvc::test::LogCapture capture;
    // Destroyed before the helper's last copy goes: its rules are dropped.
    {
        TVCDpiHelper helper;
        auto *label = new QLabel(&view);
        helper.setMinimumWidth(label, 50);
        helper.notifyDpiChanged(label, []() {});
        // The helper still holds rules for this label when the block ends, and must drop them
        // without using the pointer.
        delete label;
    }
    // Destroyed while waiting for an adapter: the retry is skipped.
    auto *container = new QWidget;
    auto *waiting = new QLabel(container);
    {
        TVCDpiHelper helper;
        helper.setMinimumWidth(waiting, 60);
    }
    // The label had already failed its first handover and was waiting; the insertion below must
    // skip it.
    delete waiting;
    container->setParent(&view);
    QCOMPARE(capture.count("widget dpi adapter listen", "dpi"), 0);
    // The single message comes from the waiting label; the one deleted earlier never got as far as
    // a lookup.
    QCOMPARE(capture.count("widget can't convert to dpi adapter", "dpi"), 1);
}

void TestDpiHelper::retriesReachAnAdapterOnce()
{
    DpiTestView view;
    auto *container = new QWidget;
    auto *first = new QLabel(container);
    {
        TVCDpiHelper helper;
        // A listener is used because listeners are appended: a repeated handover would show up as
        // a count of 2, while a repeated size would go unnoticed.
        helper.notifyDpiChanged(first, []() {});
    }
    container->setParent(&view);
    QCOMPARE(findInfo(view, first)->dpiChangedCallbacks.size(), 1);

    // Out again, another widget waits on the same ancestor, and back in: the first widget's
    // rules are not merged a second time.
    container->setParent(nullptr);
    // Makes the container awaited again, so the next insertion starts a new round of retries.
    auto *second = new QLabel(container);
    {
        TVCDpiHelper helper;
        helper.notifyDpiChanged(second, []() {});
    }
    container->setParent(&view);
    QCOMPARE(findInfo(view, first)->dpiChangedCallbacks.size(), 1);
    QCOMPARE(findInfo(view, second)->dpiChangedCallbacks.size(), 1);

    // Into another view: the rules follow the widget there.
    DpiTestView other;
    container->setParent(nullptr);
    // Waits on the container as before, so that moving it under the other view starts a handover
    // there.
    auto *third = new QLabel(container);
    {
        TVCDpiHelper helper;
        helper.setMinimumWidth(third, 5);
    }
    container->setParent(&other);
    QVERIFY(findInfo(other, first));
    // The listener recorded under the first view is found here as well, still only once.
    QCOMPARE(findInfo(other, first)->dpiChangedCallbacks.size(), 1);
    // Ends the container while both views still exist; it leaves its parent on deletion, so the
    // other view does not delete it again.
    delete container;
}

void TestDpiHelper::updateCssWithParentUsesTheParentsFactor()
{
    QWidget parent;
    // The view is a child widget here, so there is a parent whose factor can be used.
    auto *view = new DpiTestView(&parent);
    auto *label = new QLabel(view);
    {
        TVCDpiHelper helper;
        helper.setStyleSheet(label, "QLabel { margin: /*hdpi*/ 10px; }");
        // Acts at once, while the rules are still in the helper and before anything is shown; 10 *
        // 1.5 gives the 15 expected below.
        helper.updateCssWithParent(label);
    }
    // The parent has no adapter and is hidden: the primary monitor's 1.5.
    QCOMPARE(label->styleSheet(), QStringLiteral("QLabel { margin:15px; }"));

    // A view without a parent widget is left alone.
    DpiTestView lone;
    auto *other = new QLabel(&lone);
    // Declared after the view, so it is destroyed first and hands its rules over while the label
    // still exists.
    TVCDpiHelper helper;
    helper.setStyleSheet(other, "QLabel { margin: /*hdpi*/ 10px; }");
    helper.updateCssWithParent(other);
    // Without a parent to take a factor from, the sheet is not applied, not even unscaled.
    QCOMPARE(other->styleSheet(), QString());
}

TVC_TEST_MAIN(TestDpiHelper)
#include "tst_dpi_helper.moc"
