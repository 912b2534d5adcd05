// The popup menu on a real X screen (1920x1080): placement, keys and clicks through the
// program's windows, submenus and the waiting show.

#include "TVCPopupMenu.h"
#include "TVCPopupMenuItem.h"

#include "TestEnvironment.h"
#include "TestWait.h"
#include "TestWindowWait.h"

#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <memory>

namespace {

using tvc::test::waitFor;

QWidget *entryOf(QAction *action)
{
    ActionUserdata *userdata = TVCPopupMenu::actionUserdata(action);
    return userdata ? qobject_cast<QWidget *>(userdata->item) : nullptr;
}

} // namespace

class TestPopupMenuInput : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> host;
    QPushButton *button = nullptr;

    // A key as the window system delivers it to the focused window of the program.
    void key(QEvent::Type type, int code, bool autoRepeat = false)
    {
        qt_handleKeyEvent(host->windowHandle(), type, code, Qt::NoModifier, QString(), autoRepeat);
    }
    void tap(int code)
    {
        key(QEvent::KeyPress, code);
        key(QEvent::KeyRelease, code);
    }

private slots:
    void initTestCase()
    {
        QScreen *screen = QGuiApplication::primaryScreen();
        QVERIFY(screen);
        // The program's own X server (TVC_TEST_OWN_DISPLAY=1) is of that size.
        QVERIFY2(screen->availableGeometry() == QRect(0, 0, 1920, 1080), "needs an X screen of 1920x1080 at (0, 0)");
        host = std::make_unique<QWidget>();
        host->setGeometry(0, 0, 400, 300);
        button = new QPushButton(QStringLiteral("menu"), host.get());
        button->setGeometry(10, 10, 80, 30);
        host->show();
        host->activateWindow();
        QVERIFY(tvc::test::waitForWindowActive(host.get()));
    }

    void cleanup()
    {
        TVCPopupMenu::hideAllShown();
        QVERIFY(TVCPopupMenu::shownMenus().isEmpty());
    }

    void cleanupTestCase() { host.reset(); }

    void placement_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QPoint>("requested");
        QTest::addColumn<QPoint>("placed");
        QTest::newRow("fits") << 200 << QPoint(100, 500) << QPoint(100, 500);
        QTest::newRow("right edge") << 200 << QPoint(1900, 500) << QPoint(1700, 500);
        QTest::newRow("wider than the space left") << 1800 << QPoint(150, 500) << QPoint(0, 500);
        QTest::newRow("bottom edge") << 200 << QPoint(100, 1070) << QPoint(100, 1070 - 100);
    }
    void placement()
    {
        QFETCH(int, width);
        QFETCH(QPoint, requested);
        QFETCH(QPoint, placed);
        TVCPopupMenu popup;
        tvc_add_action(&popup, QStringLiteral("entry"));
        popup.setFixedSize(width, 100);
        popup.popup(requested);
        QVERIFY(popup.isVisible());
        QCOMPARE(popup.pos(), placed);
        QCOMPARE(popup.size(), QSize(width, 100));
    }

    void submenuAtTheRightEdgeOpensLeft()
    {
        TVCPopupMenu popup;
        popup.setFixedWidth(200);
        TVCPopupMenu *sub = tvc_add_menu(&popup, QStringLiteral("sub"));
        sub->setFixedWidth(150);
        tvc_add_action(sub, QStringLiteral("leaf"));
        popup.popup(QPoint(1720, 100));
        QCOMPARE(popup.x(), 1720);
        popup.selectAction(sub->menuAction());
        QVERIFY(sub->isVisible());
        QVERIFY(sub->x() + sub->width() <= popup.x());
        QCOMPARE(TVCPopupMenu::currentMenu(), sub);

        // Away from the edge it opens just right of its popup, level with its entry.
        popup.hide();
        QVERIFY(!sub->isVisible());
        popup.popup(QPoint(100, 100));
        popup.selectAction(sub->menuAction());
        QCOMPARE(sub->pos(), QPoint(300, entryOf(sub->menuAction())->mapToGlobal(QPoint()).y()));
    }

    void downSkipsSeparatorAndHiddenEntry()
    {
        TVCPopupMenu popup;
        tvc_add_separator(&popup);
        tvc_add_action(&popup, QStringLiteral("hidden"))->setVisible(false);
        QAction *visible = tvc_add_action(&popup, QStringLiteral("visible"));
        popup.popup(QPoint(100, 100));

        key(QEvent::KeyPress, Qt::Key_Down);
        QCOMPARE(popup.currentAction(), nullptr);
        key(QEvent::KeyRelease, Qt::Key_Down);
        QCOMPARE(popup.currentAction(), visible);
        QVERIFY(entryOf(visible)->property("selected").toBool());
        tap(Qt::Key_Down);
        QCOMPARE(popup.currentAction(), visible);
        tap(Qt::Key_Up);
        QCOMPARE(popup.currentAction(), visible);
    }

    // Under the theme, which gives every widget a background of its own, the highlight of the
    // entry under the keys spans its whole row, the stretch between text and shortcut included.
    void highlightSpansTheRow()
    {
        const QString themed = qApp->styleSheet();
        qApp->setStyleSheet(QStringLiteral("QWidget { background-color: #1e1e1e; color: #ffffff; }"));
        const auto restore = qScopeGuard([&themed]() { qApp->setStyleSheet(themed); });
        TVCPopupMenu popup;
        QAction *entry = tvc_add_action(&popup, QStringLiteral("Fullscreen"));
        entry->setShortcut(QKeySequence(Qt::Key_F11));
        tvc_add_action(&popup, QStringLiteral("A much longer second entry"));
        popup.popup(QPoint(100, 100));
        QVERIFY(tvc::test::waitForWindowExposed(&popup));
        tap(Qt::Key_Down);
        QWidget *row = entryOf(entry);
        QVERIFY(row->property("selected").toBool());
        QTRY_VERIFY(row->isVisible());
        const QImage image = row->grab().toImage();
        const QColor highlight = image.pixelColor(2, image.height() / 2);
        QVERIFY2(highlight != QColor(0x1e, 0x1e, 0x1e), qPrintable(highlight.name()));
        for (int x : {image.width() / 2, image.width() * 3 / 4})
            QCOMPARE(image.pixelColor(x, 2).name(), highlight.name());
    }

    void heldKeyMovesOnEveryRepeat()
    {
        TVCPopupMenu popup;
        QList<QAction *> actions;
        for (const char *text : {"a", "b", "c", "d", "e"})
            actions.append(tvc_add_action(&popup, QString::fromLatin1(text)));
        popup.popup(QPoint(100, 100));

        key(QEvent::KeyPress, Qt::Key_Down);
        QCOMPARE(popup.currentAction(), nullptr);
        // X11 auto-repeat: a release and a press, both marked as repeats.
        key(QEvent::KeyRelease, Qt::Key_Down, true);
        key(QEvent::KeyPress, Qt::Key_Down, true);
        QCOMPARE(popup.currentAction(), actions[0]);
        key(QEvent::KeyRelease, Qt::Key_Down, true);
        key(QEvent::KeyPress, Qt::Key_Down, true);
        QCOMPARE(popup.currentAction(), actions[1]);
        key(QEvent::KeyRelease, Qt::Key_Down);
        QCOMPARE(popup.currentAction(), actions[2]);
        tap(Qt::Key_Up);
        QCOMPARE(popup.currentAction(), actions[1]);
    }

    void keysWalkIntoAndOutOfSubmenus()
    {
        TVCPopupMenu popup;
        QAction *plain = tvc_add_action(&popup, QStringLiteral("plain"));
        TVCPopupMenu *sub = tvc_add_menu(&popup, QStringLiteral("sub"));
        QAction *leaf = tvc_add_action(sub, QStringLiteral("leaf"));
        QSignalSpy leafTriggered(leaf, &QAction::triggered);
        popup.popup(QPoint(100, 100));

        tap(Qt::Key_Down);
        tap(Qt::Key_Down);
        QCOMPARE(popup.currentAction(), sub->menuAction());
        tap(Qt::Key_Right);
        QVERIFY(sub->isVisible());
        QCOMPARE(TVCPopupMenu::currentMenu(), sub);
        QCOMPARE(sub->currentAction(), leaf);
        tap(Qt::Key_Left);
        QVERIFY(!sub->isVisible());
        QVERIFY(popup.isVisible());
        QCOMPARE(TVCPopupMenu::currentMenu(), &popup);

        tap(Qt::Key_Right);
        QVERIFY(sub->isVisible());
        tap(Qt::Key_Return);
        QCOMPARE(leafTriggered.count(), 1);
        QVERIFY(TVCPopupMenu::shownMenus().isEmpty());
        Q_UNUSED(plain)
    }

    void escapeClosesTheChainOnRelease()
    {
        TVCPopupMenu popup;
        TVCPopupMenu *sub = tvc_add_menu(&popup, QStringLiteral("sub"));
        tvc_add_action(sub, QStringLiteral("leaf"));
        popup.popup(QPoint(100, 100));
        popup.selectAction(sub->menuAction());
        QVERIFY(sub->isVisible());
        QSignalSpy hidden(&popup, &TVCPopupMenu::hidden);

        key(QEvent::KeyPress, Qt::Key_Escape);
        QVERIFY(popup.isVisible() && sub->isVisible());
        key(QEvent::KeyRelease, Qt::Key_Escape);
        QVERIFY(!popup.isVisible());
        QVERIFY(!sub->isVisible());
        QCOMPARE(hidden.count(), 1);
        QVERIFY(TVCPopupMenu::shownMenus().isEmpty());
    }

    void sharedMnemonicTriggersBoth()
    {
        TVCPopupMenu popup;
        QAction *alpha = tvc_add_action(&popup, QStringLiteral("&Alpha"));
        QAction *apple = tvc_add_action(&popup, QStringLiteral("&Apple"));
        QAction *bravo = tvc_add_action(&popup, QStringLiteral("&Bravo"));
        QSignalSpy alphaSpy(alpha, &QAction::triggered);
        QSignalSpy appleSpy(apple, &QAction::triggered);
        QSignalSpy bravoSpy(bravo, &QAction::triggered);
        popup.popup(QPoint(100, 100));

        key(QEvent::KeyPress, Qt::Key_A);
        QCOMPARE(alphaSpy.count(), 0);
        key(QEvent::KeyRelease, Qt::Key_A);
        QCOMPARE(alphaSpy.count(), 1);
        QCOMPARE(appleSpy.count(), 1);
        QCOMPARE(bravoSpy.count(), 0);
        QVERIFY(!popup.isVisible());
    }

    void altUnderlinesWhileHeld()
    {
        TVCPopupMenu popup;
        QAction *open = tvc_add_action(&popup, QStringLiteral("&Open"));
        auto *item = qobject_cast<TVCPopupMenuItemContent *>(entryOf(open));
        popup.popup(QPoint(100, 100));
        key(QEvent::KeyPress, Qt::Key_Alt);
        key(QEvent::KeyRelease, Qt::Key_Alt, true);
        key(QEvent::KeyPress, Qt::Key_Alt, true);
        QCOMPARE(item->textLabel()->text(), QStringLiteral("<u>O</u>pen"));
        key(QEvent::KeyRelease, Qt::Key_Alt);
        QCOMPARE(item->textLabel()->text(), QStringLiteral("Open"));
    }

    void clicksOutsideCloseAll()
    {
        TVCPopupMenu popup;
        TVCPopupMenu *sub = tvc_add_menu(&popup, QStringLiteral("sub"));
        tvc_add_action(sub, QStringLiteral("leaf"));
        popup.popup(QPoint(600, 100));
        popup.selectAction(sub->menuAction());
        QVERIFY(sub->isVisible());
        // Clicks are placed by the windows' positions, known once they are shown on the screen.
        QVERIFY(tvc::test::waitForWindowExposed(&popup) && tvc::test::waitForWindowExposed(sub));

        // Pressed inside the submenu and released away from its entry, which triggers nothing.
        QTest::mousePress(sub->windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QTest::mouseRelease(sub->windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(-50, 5));
        QVERIFY(popup.isVisible() && sub->isVisible());
        // Extra buttons are no clicks for the popups.
        QTest::mousePress(host->windowHandle(), Qt::XButton1, Qt::NoModifier, QPoint(200, 200));
        QTest::mouseRelease(host->windowHandle(), Qt::XButton1, Qt::NoModifier, QPoint(200, 200));
        QVERIFY(popup.isVisible());

        QTest::mousePress(host->windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(200, 200));
        QVERIFY(!popup.isVisible());
        QVERIFY(!sub->isVisible());
        QTest::mouseRelease(host->windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(200, 200));
    }

    void boundButtonTogglesAndIsNoOutsideClick()
    {
        TVCPopupMenu popup;
        QAction *entry = tvc_add_action(&popup, QStringLiteral("entry"));
        TVCPopupMenu::bindToButton(&popup, button, QPoint(0, 1));
        const QPoint onButton = button->geometry().center();

        bool shownBelow = false;
        bool keptByPress = false;
        QTimer::singleShot(0, this, [&] {
            shownBelow = popup.isVisible() && popup.pos() == button->mapToGlobal(QPoint(0, button->height() + 1));
            QTest::mousePress(host->windowHandle(), Qt::LeftButton, Qt::NoModifier, onButton);
            keptByPress = popup.isVisible();
            // The release completes the click, which closes the popup again.
            QTest::mouseRelease(host->windowHandle(), Qt::LeftButton, Qt::NoModifier, onButton);
            TVCPopupMenu::hideAllShown();
        });
        QTest::mouseClick(host->windowHandle(), Qt::LeftButton, Qt::NoModifier, onButton);
        QVERIFY(shownBelow);
        QVERIFY(keptByPress);
        QVERIFY(!popup.isVisible());

        // exec returns only once the popup has hidden, after the triggered action ran.
        bool ran = false;
        connect(entry, &QAction::triggered, this, [&] { ran = true; });
        bool visibleBeforeRelease = false;
        QTimer::singleShot(0, this, [&] {
            visibleBeforeRelease = popup.isVisible() && !ran;
            QWidget *item = entryOf(entry);
            if (item)
                QTest::mouseClick(popup.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                                  item->geometry().center());
            TVCPopupMenu::hideAllShown();
        });
        popup.exec(QPoint(600, 100));
        QVERIFY(visibleBeforeRelease);
        QVERIFY(ran);
        QVERIFY(!popup.isVisible());
    }

    void releaseOnSubmenuActionClosesAllAndTriggersOnce()
    {
        TVCPopupMenu popup;
        TVCPopupMenu *sub = tvc_add_menu(&popup, QStringLiteral("sub"));
        QAction *leaf = tvc_add_action(sub, QStringLiteral("leaf"));
        QSignalSpy triggered(leaf, &QAction::triggered);
        popup.popup(QPoint(600, 100));
        popup.selectAction(sub->menuAction());
        QVERIFY(sub->isVisible());
        QTest::mouseClick(sub->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          entryOf(leaf)->geometry().center());
        QCOMPARE(triggered.count(), 1);
        QVERIFY(!sub->isVisible());
        QVERIFY(!popup.isVisible());
    }

    void deactivationHidesAll()
    {
        TVCPopupMenu popup;
        tvc_add_action(&popup, QStringLiteral("entry"));
        popup.popup(QPoint(600, 100));
        QVERIFY(popup.isVisible());
        emit qApp->applicationStateChanged(Qt::ApplicationInactive);
        QVERIFY(!popup.isVisible());
    }
};

TVC_TEST_MAIN(TestPopupMenuInput)
#include "tst_popup_menu_input.moc"
