#include "TestEnvironment.h"

#include "NativeSiblings.h"

#include <QApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

#include <X11/Xlib.h>

#include <memory>

namespace {

// A window like the main view: bars beside a body whose content holds a native widget, and an
// overlay label above the body, made after the bars.
struct Tree {
    std::unique_ptr<QWidget> top{new QWidget};
    QFrame *bar = nullptr;
    QFrame *body = nullptr;
    QWidget *content = nullptr;
    QWidget *native = nullptr;
    QLabel *beside = nullptr;
    QLabel *badge = nullptr;
    QLabel *overlay = nullptr;

    Tree()
    {
        top->resize(400, 300);
        auto *column = new QVBoxLayout(top.get());
        bar = new QFrame(top.get());
        bar->setObjectName(QStringLiteral("bar"));
        bar->setMinimumHeight(40);
        body = new QFrame(top.get());
        body->setObjectName(QStringLiteral("body"));
        column->addWidget(bar);
        column->addWidget(body);
        auto *row = new QHBoxLayout(body);
        content = new QWidget(body);
        content->setObjectName(QStringLiteral("content"));
        native = new QWidget(content);
        native->setObjectName(QStringLiteral("native"));
        native->setAttribute(Qt::WA_NativeWindow);
        beside = new QLabel(QStringLiteral("beside"), content);
        beside->setObjectName(QStringLiteral("beside"));
        auto *inner = new QVBoxLayout(content);
        inner->addWidget(native);
        inner->addWidget(beside);
        row->addWidget(content);
        // A native widget whose only child is native too.
        badge = new QLabel(QStringLiteral("badge"), native);
        badge->setObjectName(QStringLiteral("badge"));
        badge->setAttribute(Qt::WA_NativeWindow);
        overlay = new QLabel(QStringLiteral("toast"), top.get());
        overlay->setObjectName(QStringLiteral("overlay"));
        overlay->setGeometry(100, 100, 200, 50);
    }

    QList<QWidget *> widgets() const
    {
        QList<QWidget *> all = top->findChildren<QWidget *>();
        all.prepend(top.get());
        return all;
    }

    // Each widget: native window, native attribute, and whether a child made now is native.
    QStringList state() const
    {
        QStringList rows;
        for (QWidget *widget : widgets()) {
            bool forced = false;
            {
                QWidget child(widget);
                forced = child.testAttribute(Qt::WA_NativeWindow);
            }
            rows << QStringLiteral("%1 window=%2 attribute=%3 forced=%4")
                        .arg(widget->objectName())
                        .arg(widget->internalWinId() != 0)
                        .arg(widget->testAttribute(Qt::WA_NativeWindow))
                        .arg(forced);
        }
        return rows;
    }
};

// The X stacking order of a native widget's native children, bottom first, by object name.
QStringList stacking(QWidget *parent)
{
    auto *display = static_cast<Display *>(
        QGuiApplication::platformNativeInterface()->nativeResourceForIntegration("display"));
    if (!display)
        return {QStringLiteral("no X display")};
    QHash<WId, QString> names;
    for (QWidget *child : parent->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child->internalWinId())
            names.insert(child->internalWinId(), child->objectName());
    }
    Window root = 0;
    Window up = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, Window(parent->internalWinId()), &root, &up, &children, &count))
        return {QStringLiteral("no tree")};
    QStringList order;
    for (unsigned int i = 0; i < count; ++i) {
        if (names.contains(children[i]))
            order << names.value(children[i]);
    }
    if (children)
        XFree(children);
    return order;
}

// Counts the child events a widget hears.
struct ChildEvents : QObject {
    int count = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved)
            ++count;
        return false;
    }
};

} // namespace

class TestNativeSiblings : public QObject {
    Q_OBJECT

private slots:
    void releaseLeavesTheTreeAsQtMakesIt()
    {
        QStringList expected;
        QStringList expectedTopOrder;
        QStringList expectedBodyOrder;
        {
            Tree tree;
            tree.top->show();
            QVERIFY(QTest::qWaitForWindowExposed(tree.top.get()));
            expected = tree.state();
            expectedTopOrder = stacking(tree.top.get());
            expectedBodyOrder = stacking(tree.body);
        }
        // The bar, the overlay and the label beside the native widget are native windows.
        QVERIFY(expectedTopOrder.contains(QStringLiteral("overlay")));
        QVERIFY(expected.contains(QStringLiteral("beside window=1 attribute=1 forced=0")));

        tvc::widgets::holdNativeSiblings();
        Tree tree;
        tree.top->show();
        QVERIFY(QTest::qWaitForWindowExposed(tree.top.get()));
        // Held: only the native widget and its ancestors have windows.
        QVERIFY(tree.native->internalWinId());
        QVERIFY(tree.content->internalWinId());
        QVERIFY(!tree.bar->internalWinId());
        QVERIFY(!tree.beside->internalWinId());
        QVERIFY(!tree.overlay->internalWinId());

        // The native widget's children are native already: it hears of no child coming for it.
        ChildEvents heard;
        tree.native->installEventFilter(&heard);
        tvc::widgets::releaseNativeSiblings();
        tree.native->removeEventFilter(&heard);
        QCOMPARE(heard.count, 0);
        QVERIFY(!QCoreApplication::testAttribute(Qt::AA_DontCreateNativeWidgetSiblings));
        QCOMPARE(tree.state(), expected);
        // The body was native before the bar and the overlay: their windows still stack in the
        // widgets' order, the overlay on top.
        QCOMPARE(stacking(tree.top.get()), expectedTopOrder);
        QCOMPARE(stacking(tree.body), expectedBodyOrder);
        // Later children are native as Qt makes them.
        QLabel later(QStringLiteral("later"), tree.top.get());
        QVERIFY(later.testAttribute(Qt::WA_NativeWindow));

        // Once released, a second release changes nothing.
        const QStringList released = tree.state();
        tvc::widgets::releaseNativeSiblings();
        QCOMPARE(tree.state(), released);
    }

    void nothingHeldNothingChanges()
    {
        Tree tree;
        tree.top->show();
        QVERIFY(QTest::qWaitForWindowExposed(tree.top.get()));
        const QStringList before = tree.state();
        tvc::widgets::releaseNativeSiblings();
        QCOMPARE(tree.state(), before);
    }
};

TVC_TEST_MAIN(TestNativeSiblings)
#include "tst_native_siblings.moc"
