// The popup menu's entries: mnemonic texts, entry order and kinds, following a menu.

#include "TVCPopupMenu.h"
#include "TVCPopupMenuItem.h"

#include "TestEnvironment.h"
#include "TestWait.h"

#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidgetAction>
#include <QtTest>

namespace {

// The entries of a popup in layout order.
QList<TVCPopupMenuItem *> entries(TVCPopupMenu *popup)
{
    QList<TVCPopupMenuItem *> result;
    QLayout *layout = popup->layout();
    // Spacers and nested layouts give a null widget, and qobject_cast turns null or a foreign
    // widget into null, so an index in the result counts entries, not layout items. Hidden entries
    // stay in the layout and are therefore listed too.
    for (int i = 0; i < layout->count(); ++i) {
        if (auto *item = qobject_cast<TVCPopupMenuItem *>(layout->itemAt(i)->widget()))
            result.append(item);
    }
    return result;
}

// Reads the text from the action and not from the label, so the tests that use it check order and
// membership, unaffected by mnemonic markup or elision.
QStringList entryTexts(TVCPopupMenu *popup)
{
    QStringList texts;
    for (TVCPopupMenuItem *item : entries(popup))
        texts.append(item->action()->text());
    return texts;
}

} // namespace

// QtTest runs the private slots in the order they are declared and pairs mnemonic_data with
// mnemonic by name. The tests build their own popups and menus, so they pass no state on to one
// another.
class TestPopupMenuModel : public QObject {
    Q_OBJECT

private slots:
    void mnemonic_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("shownWithAlt");
        QTest::addColumn<int>("key");
        QTest::newRow("leading") << "&Open" << "Open" << "<u>O</u>pen" << int(Qt::Key_O);
        QTest::newRow("inner") << "Save &As" << "Save As" << "Save <u>A</u>s" << int(Qt::Key_A);
        // Both ampersands go and the letter after them becomes the key, where a QMenu would show
        // one literal ampersand.
        QTest::newRow("doubled") << "A&&B" << "AB" << "A<u>B</u>" << int(Qt::Key_B);
        // An ampersand followed by a space marks nothing: it stays in the text, the underlined
        // form equals the plain one and the key is 0.
        QTest::newRow("three parts") << "Rock & Roll & More" << "Rock & Roll & More"
                                     << "Rock & Roll & More" << 0;
        QTest::newRow("lone ampersand") << "&" << "&" << "&" << 0;
        // The key is the Qt key code, which is the same for both cases, while the shown text keeps
        // its lower case letter.
        QTest::newRow("lower case key") << "&quit" << "quit" << "<u>q</u>uit" << int(Qt::Key_Q);
        QTest::newRow("digit") << "Scene &2" << "Scene 2" << "Scene <u>2</u>" << int(Qt::Key_2);
    }
    void mnemonic()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QFETCH(QString, shownWithAlt);
        QFETCH(int, key);
        // Starts at a value no row expects, so the rows with key 0 pass only if mnemonicText
        // writes the 0 itself.
        int found = -1;
        QCOMPARE(TVCPopupMenuItem::mnemonicText(text, &found, false), shown);
        QCOMPARE(found, key);
        QCOMPARE(TVCPopupMenuItem::mnemonicText(text, &found, true), shownWithAlt);
        QCOMPARE(found, key);

        // The entry shows the same text and keeps the key.
        TVCPopupMenu popup;
        QAction *action = tvc_add_action(&popup, text);
        // value(0) gives null for an empty list, so a missing entry fails at the QVERIFY below and
        // does not crash on an index.
        auto *item = qobject_cast<TVCPopupMenuItemContent *>(entries(&popup).value(0));
        QVERIFY(item);
        QCOMPARE(item->textLabel()->text(), shown);
        QCOMPARE(item->mnemonicKey(), key);
        QCOMPARE(item->textLabel()->property("menuItemRole").toString(), QStringLiteral("text"));
        // The role must change within this call, as no event loop runs before the next check.
        // Style rules can select on the property, so a stale value would leave a disabled entry
        // looking enabled.
        action->setEnabled(false);
        QCOMPARE(item->textLabel()->property("menuItemRole").toString(), QStringLiteral("disabled-text"));
    }

    void entriesFollowTheActionList()
    {
        TVCPopupMenu popup;
        QAction *first = tvc_add_action(&popup, QStringLiteral("first"));
        QAction *second = tvc_add_action(&popup, QStringLiteral("second"));
        tvc_add_action(&popup, QStringLiteral("third"));
        QAction *inserted = new QAction(QStringLiteral("inserted"), &popup);
        // insertAction puts the new action before the given one, so "inserted" lands at index 1
        // and pushes "second" to 2. The layout has to follow at once, because the texts are read
        // with no event processing in between.
        popup.insertAction(second, inserted);
        QCOMPARE(entryTexts(&popup), (QStringList{"first", "inserted", "second", "third"}));

        // Kinds: separator, widget action, plain action, popup action, menu action.
        QAction *separator = tvc_insert_separator(&popup, first);
        auto *widgetAction = new QWidgetAction(&popup);
        auto *hosted = new QLabel(QStringLiteral("hosted"));
        widgetAction->setDefaultWidget(hosted);
        popup.addAction(widgetAction);
        TVCPopupMenu *sub = tvc_add_menu(&popup, QStringLiteral("sub"));
        // Declared after the popup and so destroyed before it: its menu action leaves the popup's
        // list while the popup is still alive.
        QMenu plainMenu(QStringLiteral("plain"));
        plainMenu.addAction(QStringLiteral("leaf"));
        popup.addAction(plainMenu.menuAction());
        const QList<TVCPopupMenuItem *> items = entries(&popup);
        // The separator went in before "first" and shifted the four earlier entries by one:
        // separator 0, first 1, inserted 2, second 3, third 4, then widget action 5, sub 6 and
        // plain 7.
        QCOMPARE(items.size(), 8);
        QCOMPARE(items[0]->type(), 0);
        QCOMPARE(items[0]->action(), separator);
        QCOMPARE(items[1]->type(), 1);
        QCOMPARE(items[5]->type(), 2);
        // The entry takes the action's default widget as its own child, with no wrapper between
        // them.
        QCOMPARE(hosted->parentWidget(), items[5]);
        QCOMPARE(items[6]->type(), 3);
        QCOMPARE(TVCPopupMenu::actionUserdata(sub->menuAction())->submenu, sub);
        QCOMPARE(items[7]->type(), 3);
        // A popup added by tvc_add_menu is its own submenu, but a plain QMenu gets a new
        // TVCPopupMenu built from it, which carries its title and entries and points back to this
        // popup as its parent.
        auto *child = qobject_cast<TVCPopupMenu *>(TVCPopupMenu::actionUserdata(plainMenu.menuAction())->submenu);
        QVERIFY(child);
        QCOMPARE(child->parentMenu(), &popup);
        QCOMPARE(child->title(), QStringLiteral("plain"));
        QCOMPARE(entryTexts(child), QStringList{"leaf"});

        // An invisible action hides its entry, which comes back in its old place.
        popup.show();
        // isVisible() is false for a child of a hidden window, so these checks mean something only
        // while the popup is shown.
        inserted->setVisible(false);
        QVERIFY(!items[2]->isVisible());
        inserted->setVisible(true);
        QVERIFY(items[2]->isVisible());
        // The list was taken before the hiding, so finding the same pointer at index 2 proves that
        // the entry was hidden and not rebuilt.
        QCOMPARE(entries(&popup).indexOf(items[2]), 2);

        // A checked action marks its entry.
        first->setCheckable(true);
        // The action must be checkable first: QAction does not emit toggled for one that is not,
        // and the entry would hear nothing of the change.
        first->setChecked(true);
        QVERIFY(items[1]->property("checked").toBool());
        first->setChecked(false);
        QVERIFY(!items[1]->property("checked").toBool());
        popup.hide();

        // The popup is hidden by now, so the answer has to come from its actions and not from what
        // is on screen.
        QVERIFY(!popup.isEmpty());
        TVCPopupMenu empty;
        // Separators and invisible actions do not count, so a popup holding one of both is still
        // empty.
        tvc_add_separator(&empty);
        tvc_add_action(&empty, QStringLiteral("hidden"))->setVisible(false);
        QVERIFY(empty.isEmpty());
    }

    void menuFollowedOrCopied()
    {
        TVCMenu followed(QStringLiteral("followed"));
        followed.setObjectName(QStringLiteral("followedMenu"));
        QAction *a = followed.addAction(QStringLiteral("a"));
        QMenu copied(QStringLiteral("copied"));
        copied.addAction(QStringLiteral("a"));

        // The popups are declared after their source menus and so go first, which means that
        // neither outlives the menu it was built from.
        TVCPopupMenu fromFollowed(&followed);
        TVCPopupMenu fromCopied(&copied);
        QCOMPARE(fromFollowed.title(), QStringLiteral("followed"));
        QCOMPARE(fromFollowed.objectName(), QStringLiteral("followedMenu"));
        // The popup shares the menu's own QAction and does not clone it, so a change to the action
        // reaches both.
        QCOMPARE(entries(&fromFollowed).value(0)->action(), a);

        QAction *b = followed.addAction(QStringLiteral("b"));
        followed.insertAction(b, new QAction(QStringLiteral("between"), &followed));
        copied.addAction(QStringLiteral("b"));
        QCOMPARE(entryTexts(&fromFollowed), (QStringList{"a", "between", "b"}));
        // The plain QMenu was read once, at construction, so the later "b" does not arrive.
        QCOMPARE(entryTexts(&fromCopied), QStringList{"a"});

        followed.removeAction(a);
        QCOMPARE(entryTexts(&fromFollowed), (QStringList{"between", "b"}));
        // A plain QMenu seen through its QMenu pointer is still followed when it is a TVCMenu.
        TVCPopupMenu throughBase(static_cast<QMenu *>(&followed));
        // Added after construction on purpose: "between" and "b" alone could have come from a
        // one-time copy, while "c" can arrive only by following.
        followed.addAction(QStringLiteral("c"));
        QCOMPARE(entryTexts(&throughBase), (QStringList{"between", "b", "c"}));
    }

    void removedSubmenuActionDeletesItsPopup()
    {
        TVCPopupMenu popup;
        QMenu menu(QStringLiteral("menu"));
        menu.addAction(QStringLiteral("leaf"));
        popup.addAction(menu.menuAction());
        // The guards turn null when their objects are deleted, which lets the test watch the
        // deletion without touching freed memory.
        QPointer<QObject> child = TVCPopupMenu::actionUserdata(menu.menuAction())->submenu;
        QPointer<QObject> item = TVCPopupMenu::actionUserdata(menu.menuAction())->item;
        QVERIFY(child && item);

        popup.removeAction(menu.menuAction());
        // Waits with a running event loop, so the deletion may be deferred and need not happen
        // inside removeAction.
        QVERIFY(tvc::test::waitFor([&] { return !child && !item; }));
        QVERIFY(entries(&popup).isEmpty());
        // The menu owns the action, so its record outlives the removal and must have both pointers
        // cleared; otherwise a later lookup would reach deleted objects.
        QVERIFY(!TVCPopupMenu::actionUserdata(menu.menuAction())->submenu);
        QVERIFY(!TVCPopupMenu::actionUserdata(menu.menuAction())->item);

        // A record the property does not hold as an object counts as none.
        QAction stray(QStringLiteral("stray"));
        stray.setProperty("g_ActionUserdata", 42);
        QVERIFY(!TVCPopupMenu::actionUserdata(&stray));
        QVERIFY(!TVCPopupMenu::isMenuAction(&stray));
    }

    void widgetActionKeepsItsWidget()
    {
        // Without a parent and outside the inner scope, the action outlives the first popup. It
        // owns its default widget, so the entry has to give the label back before it is destroyed.
        QWidgetAction action(nullptr);
        QPointer<QLabel> hosted = new QLabel(QStringLiteral("hosted"));
        action.setDefaultWidget(hosted);
        {
            TVCPopupMenu popup;
            popup.addAction(&action);
            QVERIFY(hosted->parentWidget() != nullptr);
        }
        // The entry went with its popup; the action still owns its widget.
        QVERIFY(hosted);
        TVCPopupMenu again;
        again.addAction(&action);
        QCOMPARE(entries(&again).value(0)->type(), 2);
        // The same label moves into the second popup's entry, which shows that an action can be
        // hosted again after its first popup is gone.
        QCOMPARE(hosted->parentWidget(), entries(&again).value(0));
    }

    void themedLook()
    {
        TVCPopupMenu popup;
        tvc_add_action(&popup, QStringLiteral("first"));
        QAction *second = tvc_add_action(&popup, QStringLiteral("second"));
        tvc_add_separator(&popup);
        QAction *checked = tvc_add_action(&popup, QStringLiteral("checked"));
        checked->setCheckable(true);
        checked->setChecked(true);
        const Qt::WindowFlags window = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
        QCOMPARE(popup.windowFlags() & window, window);
        popup.popup(QPoint(100, 100));
        // The native window exists only once the popup has been shown, so this check comes after
        // popup(). It shows that the flags reached the window and not just the widget.
        QCOMPARE(popup.windowHandle()->flags() & window, window);
        // Stands in for the mouse: the signal marks the second entry as hovered, and it must come
        // before the grab to be in the picture.
        emit popup.hovered(second);
        const QImage image = popup.grab().toImage();
        const QList<TVCPopupMenuItem *> items = entries(&popup);
        QCOMPARE(items[0]->height(), TVCDpiHelper::calculate(&popup, 40));
        // The separator is one pixel high whatever the scale, unlike the entry height and the top
        // margin.
        QCOMPARE(items[2]->height(), 1);
        QCOMPARE(popup.marginTop(), TVCDpiHelper::calculate(&popup, 7));
        // The points are widget coordinates, which match image pixels at a device pixel ratio of
        // 1. The corner hits the border; y = 3 lies inside the top margin of 7, above the first
        // entry, and so shows the plain background.
        QCOMPARE(image.pixelColor(0, 0), QColor(0x11, 0x11, 0x11));
        QCOMPARE(image.pixelColor(popup.width() / 2, 3), QColor(0x2d, 0x2d, 0x2d));
        const QPoint inSecond = items[1]->geometry().topRight() + QPoint(-5, 5);
        QCOMPARE(image.pixelColor(inSecond), QColor(0x44, 0x44, 0x44));
        QCOMPARE(image.pixelColor(items[2]->geometry().center()), QColor(0x1e, 0x1e, 0x1e));
        popup.hide();
    }

    void thirdPartyNoticeBeforeTrigger()
    {
        TVCPopupMenu popup;
        QAction *action = tvc_add_action(&popup, QStringLiteral("Plug-in tool"));
        action->setProperty("isThirdPartyPlugins", true);
        QStringList order;
        connect(action, &QAction::triggered, this, [&] { order << QStringLiteral("triggered"); });
        // The notice is modal and holds up the emit below, so a timer that ticks in its event loop
        // has to close it.
        QTimer closer;
        closer.setInterval(10);
        connect(&closer, &QTimer::timeout, this, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            bool named = false;
            for (QLabel *label : modal->findChildren<QLabel *>())
                named = named || label->text().contains(QStringLiteral("Plug-in tool"));
            // Records a line for each dialog it closes, so a second or unrelated dialog would
            // lengthen the list and fail the comparison.
            order << (named ? QStringLiteral("notice") : QStringLiteral("other dialog"));
            modal->close();
        });
        closer.start();
        popup.popup(QPoint(100, 100));
        emit popup.triggered(action);
        // Both lines are there when the emit returns: the action's own signal is held back until
        // the notice is closed.
        QCOMPARE(order, (QStringList{"notice", "triggered"}));
        QVERIFY(!popup.isVisible());
    }

    void toolTipsIconsAndElision()
    {
        TVCPopupMenu withTips(true);
        QAction *tipped = tvc_add_action(&withTips, QStringLiteral("tipped"));
        tipped->setToolTip(QStringLiteral("first tip"));
        QCOMPARE(entries(&withTips).value(0)->toolTip(), QStringLiteral("first tip"));
        // Switching tips off also clears the tip of an entry that already exists.
        withTips.setToolTipsVisible(false);
        QCOMPARE(entries(&withTips).value(0)->toolTip(), QString());

        TVCPopupMenu popup;
        QAction *action = tvc_add_action(&popup, QStringLiteral("a rather long entry text that cannot fit"));
        auto *item = qobject_cast<TVCPopupMenuItemContent *>(entries(&popup).value(0));
        // A tip set through the popup turns tips on for this entry, though the popup was not asked
        // for them when built.
        popup.setActionToolTip(action, QStringLiteral("own tip"));
        QVERIFY(item->toolTipsVisible());
        QCOMPARE(item->toolTip(), QStringLiteral("own tip"));

        popup.setHasIcon(action, true);
        QVERIFY(item->hasIcon());
        QVERIFY(item->property("hasIcon").toBool());

        // The width is fixed before showing, so the long text has to be cut and end in an
        // ellipsis, U+2026. The cut may follow the layout, hence the wait.
        popup.setFixedWidth(120);
        popup.popup(QPoint(100, 100));
        QVERIFY(tvc::test::waitFor([&] { return item->textLabel()->text().endsWith(QChar(0x2026)); }));
        popup.hide();
    }

    void margins()
    {
        TVCPopupMenu popup;
        popup.setMarginTop(7);
        popup.setMarginLeft(3);
        // Setting one side leaves the others alone: the top stays 7 after the left becomes 3, and
        // right and bottom are 0.
        QCOMPARE(popup.layout()->contentsMargins(), QMargins(3, 7, 0, 0));
        QCOMPARE(popup.marginTop(), TVCDpiHelper::calculate(&popup, 7));
    }
};

// The class with Q_OBJECT is defined in this source file, so its moc output is included after it;
// without that the meta-object code would be missing at link time.
TVC_TEST_MAIN(TestPopupMenuModel)
#include "tst_popup_menu_model.moc"
