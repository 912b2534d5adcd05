// The output-state tip at the display's scale: its design width of 660 and its offset (30, -90)
// from the anchor's bottom-left corner grow with the monitor's DPI.
#include "ResolutionTipInfo.h"

#include "TestEnvironment.h"

#include "Monitors.h"
#include "TVCToplevelView.h"
#include "TestWindowWait.h"

#include <QtTest>

class TestResolutionTipScale : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this after each data row, failed ones included, so the monitor list of one row
    // is replaced by an empty one before the next starts.
    void cleanup()
    {
        tvc::platform::setTestMonitors({});
    }

    void followsTheMonitor_data()
    {
        QTest::addColumn<int>("dpi");
        QTest::addColumn<int>("factor");
        QTest::newRow("DPI 1") << 96 << 1;
        QTest::newRow("DPI 2") << 192 << 2;
    }

    void followsTheMonitor()
    {
        QFETCH(int, dpi);
        QFETCH(int, factor);
        // The row's monitor is set before the anchor exists, so the window is created and shown
        // with that DPI already in force.
        tvc::platform::setTestMonitors({tvc::platform::MonitorDesc{QRect(0, 0, 3840, 2160), QRect(), dpi, true}});
        TVCWidgetDpiAdapterHelper<QWidget> anchor;
        anchor.setGeometry(100, 100, 1500, 900);
        anchor.show();
        QVERIFY(tvc::test::waitForWindowExposed(&anchor));

        ResolutionTipInfo tip(&anchor, QSize(660, 0), QPoint(30, -90));
        QVERIFY(tip.label);
        tip.text = QStringLiteral("The resolution cannot change while a recording runs. ").repeated(4);
        tvc_resolution_tip_update_geometry(tip);
        QCOMPARE(tip.label->width(), 660 * factor);
        QVERIFY(tip.label->wordWrap());
        // Offset and width scale alike: at 192 DPI the label is 1320 wide and its corner lies 60
        // right of and 180 above the anchor's.
        QCOMPARE(tip.label->geometry().bottomLeft(), anchor.rect().bottomLeft() + QPoint(30, -90) * factor);
    }
};

TVC_TEST_MAIN(TestResolutionTipScale)

#include "tst_resolution_tip_scale.moc"
