/*
 * Works the pen toolbar with simulated mouse clicks and checks the outcome both in the data
 * manager and in the state of the widgets. The tests reach one manager through mgr(), so its state
 * outlives a single test; init() therefore clears it, resets the tools and adds a scene before it
 * builds a new view. Most tests click in that view, while the DPI and theme tests place another
 * one inside a dialog.
 */
#include "TVCDrawPenDataMgr.h"
#include "TVCDrawPenView.h"

#include "Monitors.h"
#include "TVCDialogView.h"
#include "TestEnvironment.h"
#include "TestPaths.h"
#include "TestWindowWait.h"

#include <QPluginLoader>
#include <QPushButton>
#include <QtTest>

namespace {

TVCDrawPenDataMgr *mgr()
{
    return TVCDrawPenDataMgr::instance();
}

} // namespace

// Qt Test runs the private slots in the order of their declaration, with init() and cleanup()
// around each test function and each data row, so hidingTheDrawing() gets a new view twice.
class TstDrawPenView : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void rubberDisablesWidthAndColor();
    void hidingTheDrawing_data();
    void hidingTheDrawing();
    void colorAndShapePopups();
    void dpiChangeRebuildsTheCursor();
    void themeShowsTheColours();

private:
    // Searches only the view made by init(), not a bar inside a dialog. An unknown object name
    // gives null, which the callers do not test, so a button renamed in the UI must be renamed
    // here too.
    QPushButton *button(const char *name) const { return view->findChild<QPushButton *>(QLatin1String(name)); }

    // Has no parent widget, so cleanup() has to delete it.
    TVCDrawPenView *view = nullptr;
};

void TstDrawPenView::init()
{
    mgr()->ClearAll();
    mgr()->ResetTools();
    mgr()->AddScene(QStringLiteral("Scene"));
    mgr()->SetCurrentSceneName(QStringLiteral("Scene"));
    view = new TVCDrawPenView;
    view->UpdateView(OBSScene(), true);
    // UpdateView() was given a null scene, so the name is set once more to make sure that the test
    // goes on with "Scene" as the current one.
    mgr()->SetCurrentSceneName(QStringLiteral("Scene"));
    view->UpdateButtons(true);
    view->resize(800, 70);
    view->show();
    QVERIFY(tvc::test::waitForWindowExposed(view));
}

void TstDrawPenView::cleanup()
{
    delete view;
    view = nullptr;
}

void TstDrawPenView::rubberDisablesWidthAndColor()
{
    // The starting point that ResetTools() in init() has to give: without the pen checked, the
    // later return to it would prove nothing.
    QVERIFY(button("pushButton_Pen")->isChecked());
    QTest::mouseClick(button("pushButton_Rubber"), Qt::LeftButton);
    QCOMPARE(mgr()->GetDrawType(), int32_t(Rubber));
    QVERIFY(!button("pushButton_Width")->isEnabled());
    QVERIFY(!button("pushButton_Color")->isEnabled());
    QTest::mouseClick(button("pushButton_Pen"), Qt::LeftButton);
    QCOMPARE(mgr()->GetDrawType(), int32_t(Pen));
    QVERIFY(button("pushButton_Width")->isEnabled());
    QVERIFY(button("pushButton_Color")->isEnabled());
    QVERIFY(view->IsDrawPenMode());
}

void TstDrawPenView::hidingTheDrawing_data()
{
    // The flag is also the expected state of the Undo button: no stroke means disabled, one stroke
    // means enabled.
    QTest::addColumn<bool>("withStroke");
    QTest::newRow("empty history") << false;
    QTest::newRow("one stroke") << true;
}

void TstDrawPenView::hidingTheDrawing()
{
    QFETCH(bool, withStroke);
    if (withStroke) {
        // The video size comes first, so that (10, 10) lies inside a 640 by 360 picture. Press and
        // release at the same point already count as one stroke that can be undone.
        mgr()->OnVideoReset(640, 360);
        mgr()->MousePressed({10, 10});
        mgr()->MouseReleased({10, 10});
    }
    QCOMPARE(button("pushButton_Undo")->isEnabled(), withStroke); // the manager's signal reached it

    QTest::mouseClick(button("pushButton_Visible"), Qt::LeftButton);
    QVERIFY(!mgr()->IsDrawVisible());
    QVERIFY(!view->IsDrawPenMode());
    QCOMPARE(button("pushButton_Visible")->property("visibled").toBool(), false);
    for (const char *name : {"pushButton_Undo", "pushButton_Redo", "pushButton_Width", "pushButton_Color",
                             "pushButton_Clear"})
        QVERIFY2(!button(name)->isEnabled(), name);
    QVERIFY(!view->findChild<QWidget *>(QStringLiteral("widget_draw"))->isEnabled());

    QTest::mouseClick(button("pushButton_Visible"), Qt::LeftButton);
    QVERIFY(mgr()->IsDrawVisible());
    QVERIFY(view->IsDrawPenMode());
    // Showing the drawing again brings Undo back to what the history allows, whereas Clear is
    // enabled even with an empty history.
    QCOMPARE(button("pushButton_Undo")->isEnabled(), withStroke);
    QVERIFY(!button("pushButton_Redo")->isEnabled());
    QVERIFY(button("pushButton_Clear")->isEnabled());
    QVERIFY(view->findChild<QWidget *>(QStringLiteral("widget_draw"))->isEnabled());
}

void TstDrawPenView::colorAndShapePopups()
{
    QTest::mouseClick(button("pushButton_Color"), Qt::LeftButton);
    QWidget *colors = view->popupOf(QStringLiteral("color"));
    QVERIFY(colors);
    QTRY_VERIFY(colors->isVisible());
    // The number in the object name is the index that comes back in the "style" property: color_5
    // gives style 5 and the colour 0xFFFFFFFF.
    auto *white = colors->findChild<QPushButton *>(QStringLiteral("color_5"));
    QVERIFY(white);
    QCOMPARE(colors->findChildren<QPushButton *>().size(), 12);
    QTest::mouseClick(white, Qt::LeftButton);
    QVERIFY(!colors->isVisible());
    QCOMPARE(mgr()->GetColor(), 0xFFFFFFFFu);
    QCOMPARE(button("pushButton_Color")->property("style").toInt(), 5);

    QTest::mouseClick(button("pushButton_ShapeOpen"), Qt::LeftButton);
    QWidget *shapes = view->popupOf(QStringLiteral("shape"));
    QTRY_VERIFY(shapes && shapes->isVisible());
    // The "open" property runs opposite to the popup: false while it is shown, true once it has
    // closed.
    QCOMPARE(button("pushButton_ShapeOpen")->property("open").toBool(), false);
    QTest::mouseClick(shapes->findChild<QPushButton *>(QStringLiteral("shape_2")), Qt::LeftButton);
    QVERIFY(!shapes->isVisible());
    QCOMPARE(button("pushButton_ShapeOpen")->property("open").toBool(), true);
    QVERIFY(button("pushButton_CurShape")->isChecked());
    QCOMPARE(button("pushButton_CurShape")->property("style").toInt(), 2);
    QCOMPARE(mgr()->GetDrawType(), int32_t(Shape));
    QCOMPARE(mgr()->GetShapeType(), uint32_t(Rectangle));
}

void TstDrawPenView::dpiChangeRebuildsTheCursor()
{
    TVCDialogView dialog;
    auto *bar = new TVCDrawPenView(dialog.content());
    bar->resize(700, 70);
    dialog.resize(760, 160);
    dialog.show();
    QVERIFY(tvc::test::waitForWindowExposed(&dialog));
    // The pen again, with the highlighter's narrow cursor still in place.
    mgr()->SetDrawType(Highlighter);
    mgr()->ResetTools();
    const QSize highlighter = mgr()->GetCursorPixmap().size();
    QVERIFY(highlighter.width() < highlighter.height());
    // 144 dpi over the base of 96 gives the factor 1.5 checked next.
    tvc::platform::injectDpiChange(&dialog, 144);
    QCOMPARE(dialog.getDpi(), 1.5);
    // A square cursor proves the rebuild used the current tool, the pen, since the highlighter's
    // was narrower than high.
    const QSize pen = mgr()->GetCursorPixmap().size();
    QCOMPARE(pen.width(), pen.height());
}

// Under the dark theme the colour button and the popup's buttons show their colours, also while
// the colour button is checked (its popup open).
void TstDrawPenView::themeShowsTheColours()
{
    // QPluginLoader leaves the library loaded when it is destroyed, so the theme stays in the
    // process; as the last slot, this test cannot affect the ones before it.
    QPluginLoader theme(tvc::test::treePath(TVC_THEME_MODULE));
    QVERIFY2(theme.load(), qPrintable(theme.errorString()));
    TVCDialogView dialog;
    auto *bar = new TVCDrawPenView(dialog.content());
    bar->resize(760, 70);
    dialog.resize(800, 160);
    dialog.show();
    QVERIFY(tvc::test::waitForWindowExposed(&dialog));
    // Paints the widget into an image and reads its middle pixel. The halved widget size is the
    // middle of the image only at a device pixel ratio of 1.
    const auto centre = [](QWidget *widget) {
        return QColor(widget->grab().toImage().pixel(widget->width() / 2, widget->height() / 2));
    };
    auto *color = bar->findChild<QPushButton *>(QStringLiteral("pushButton_Color"));
    QTRY_COMPARE(centre(color), QColor(0x06, 0xF7, 0xD8));
    QTest::mouseClick(color, Qt::LeftButton);
    QWidget *popup = bar->popupOf(QStringLiteral("color"));
    QTRY_VERIFY(popup && popup->isVisible());
    QVERIFY(color->isChecked());
    QCOMPARE(centre(color), QColor(0x06, 0xF7, 0xD8));
    QCOMPARE(centre(popup->findChild<QPushButton *>(QStringLiteral("color_7"))), QColor(0xF6, 0x13, 0x65));
    QTest::mouseClick(popup->findChild<QPushButton *>(QStringLiteral("color_7")), Qt::LeftButton);
    QTRY_COMPARE(centre(color), QColor(0xF6, 0x13, 0x65));
}

// The .moc include below is needed because a class with Q_OBJECT is defined in this .cpp.
TVC_TEST_MAIN(TstDrawPenView)
#include "tst_drawpen_view.moc"
