// frontkit's property flushes and its visible-screen test on real widgets.
#include "frontkit.h"

#include "TestEnvironment.h"

#include <QScreen>
#include <QWidget>

// The _data slots supply rows, and the slot of the same name runs once per row. Properties are
// read back with isValid(), because a dynamic property that was never set comes back as an invalid
// QVariant.
class tst_frontkit_mainwindow : public QObject {
    Q_OBJECT

private slots:
    void flushIfVisibleWaitsForTheWidget()
    {
        QWidget widget;
        // A widget that has not been shown is not visible, so this call must leave the property
        // unset.
        tvc_flush_style_if_visible(&widget, "state", QStringLiteral("on"));
        QVERIFY(!widget.property("state").isValid());
        widget.show();
        tvc_flush_style_if_visible(&widget, "state", QStringLiteral("on"));
        QCOMPARE(widget.property("state").toString(), QStringLiteral("on"));
        // Passes as long as a null widget is tolerated; there is no result to compare.
        tvc_flush_style_if_visible(nullptr, "state", 1);
    }

    void recursiveFlushStopsAtItsDepth_data()
    {
        QTest::addColumn<int>("depth");
        QTest::addColumn<QList<bool>>("reached");
        // The list holds root, child and grandchild in that order, and depth counts the levels
        // below root.
        QTest::newRow("the widget only") << 0 << QList<bool>{true, false, false};
        QTest::newRow("one level") << 1 << QList<bool>{true, true, false};
        QTest::newRow("all levels") << -1 << QList<bool>{true, true, true};
    }

    void recursiveFlushStopsAtItsDepth()
    {
        QFETCH(int, depth);
        QFETCH(QList<bool>, reached);
        QWidget root;
        auto *child = new QWidget(&root);
        auto *grandchild = new QWidget(child);
        tvc_flush_style_recursive(&root, "active", true, depth);
        const QList<bool> got{root.property("active").isValid(), child->property("active").isValid(),
                              grandchild->property("active").isValid()};
        QCOMPARE(got, reached);
    }

    void visibleScreenAreaOverlapsAScreen_data()
    {
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<bool>("inside");
        QTest::newRow("centre") << QRect(screen.center(), QSize(200, 100)) << true;
        // QRect::right() is left + width - 1. On a screen spanning 0 to 1919 the rectangle starts
        // at 1909, so only 11 columns overlap.
        QTest::newRow("over the right edge") << QRect(screen.right() - 10, screen.top(), 400, 300) << true;
        // The 5000 pixel gap leaves room for further screens next to the primary one.
        QTest::newRow("beyond every screen") << QRect(screen.right() + 5000, screen.bottom() + 5000, 400, 300) << false;
        QTest::newRow("empty") << QRect() << false;
    }

    void visibleScreenAreaOverlapsAScreen()
    {
        QFETCH(QRect, rect);
        QFETCH(bool, inside);
        QCOMPARE(tvc_inside_visible_screen_area(rect), inside);
    }
};

TVC_TEST_MAIN(tst_frontkit_mainwindow)
#include "tst_frontkit_mainwindow.moc"
