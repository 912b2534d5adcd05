// The source list over a main window on real libobs: row order with groups, incremental order
// sync, grouping, removal, selection both ways, row colours, icon types, renaming, the empty
// hint, and drag and drop checked against libobs's own order.
#include "ItemsTestStage.h"
#include "ObsTestSource.h"
#include "SourceErrorTips.h"
#include "SourceTree.h"
#include "SourceTreeDelegate.h"
#include "SourceTreeItem.h"
#include "TVCApp.h"
#include "TVCBasic.h"
#include "TVCDpiHelper.h"
#include "TestWait.h"
#include "obs-ext-capture.h"
#include "obs-ext-mainview.h"
#include "TestPaths.h"
#include "TestWindowWait.h"

#include <QCursor>
#include <QDrag>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QWindow>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>
#include <utility>

namespace {

// The name belongs to the source, so two items of one source give the same name here.
QString nameOf(obs_sceneitem_t *item)
{
    return QString::fromUtf8(obs_source_get_name(obs_sceneitem_get_source(item)));
}

// libobs's order of a scene, top first, members after their group.
QStringList libobsOrder(obs_scene_t *scene)
{
    QStringList names;
    // libobs enumerates from the bottom up, so each item goes in front of what was collected
    // before. With A, G{g1, g2}, B from the bottom, the list grows from [A] to [G, g2, g1, A] and
    // then to [B, G, g2, g1, A]. Returning true keeps the enumeration going.
    obs_scene_enum_items(
        scene,
        [](obs_scene_t *, obs_sceneitem_t *item, void *param) {
            auto *list = static_cast<QStringList *>(param);
            QStringList own{nameOf(item)};
            if (obs_sceneitem_is_group(item))
                own += libobsOrder(obs_sceneitem_group_get_scene(item));
            *list = own + *list;
            return true;
        },
        &names);
    return names;
}

// Tells where a source sits: "-" when the scene holds no item of it, an empty string at the top
// level, otherwise the name of its group. If the source has several items, the last match met
// decides.
QString groupOf(obs_scene_t *scene, const char *name)
{
    OBSSourceAutoRelease source = obs_get_source_by_name(name);
    struct Find {
        obs_source_t *source;
        QString group;
    } find{source, QStringLiteral("-")};
    obs_scene_enum_items(
        scene,
        [](obs_scene_t *, obs_sceneitem_t *item, void *param) {
            auto *state = static_cast<Find *>(param);
            if (obs_sceneitem_get_source(item) == state->source)
                state->group = QString();
            if (obs_sceneitem_is_group(item)) {
                // The callback is a plain function pointer and can't capture, so the group item
                // travels with the search state through the one data pointer.
                struct Inner {
                    Find *state;
                    obs_sceneitem_t *group;
                } inner{state, item};
                obs_sceneitem_group_enum_items(
                    item,
                    [](obs_scene_t *, obs_sceneitem_t *member, void *data) {
                        auto *in = static_cast<Inner *>(data);
                        if (obs_sceneitem_get_source(member) == in->state->source)
                            in->state->group = nameOf(in->group);
                        return true;
                    },
                    &inner);
            }
            return true;
        },
        &find);
    return find.group;
}

} // namespace

// One main window over one libobs serves all slots, from initTestCase to cleanupTestCase. A slot
// that looks at rows first makes a scene of its own, directly or through groupedScene, so rows of
// an earlier slot don't count. The helpers build scenes, send pointer events to the list's
// viewport and read rows back through the model or as painted pixels.
class tst_source_tree : public QObject {
    Q_OBJECT

    tvc::test::ItemsTestStage stage;

    SourceTree *tree() const { return stage.sources(); }

    // Reads the names through the model, top row first. Members of a collapsed group have no rows
    // and so don't appear.
    QStringList rowNames() const
    {
        QStringList names;
        for (int row = 0; row < tree()->Count(); ++row)
            names << tree()->model()->index(row, 0).data(Qt::AccessibleTextRole).toString();
        return names;
    }

    // Runs the event loop once after adding, so that what the list queued for the new item is
    // handled before the caller goes on. Without a target the item goes to the scene that newScene
    // made last, on top of the others.
    obs_sceneitem_t *add(const char *name, obs_scene_t *target = nullptr)
    {
        obs_sceneitem_t *item = stage.addColour(name, 64, 64, target);
        QCoreApplication::processEvents();
        return item;
    }

    // A scene A, G{g1 below g2}, B, bottom to top, shown by the list.
    obs_sceneitem_t *groupedScene()
    {
        obs_scene_t *scene = stage.newScene("Grouped");
        obs_sceneitem_t *a = add("A");
        obs_sceneitem_t *g1 = add("g1");
        obs_sceneitem_t *g2 = add("g2");
        obs_sceneitem_t *members[] = {g1, g2};
        obs_sceneitem_t *group = obs_scene_insert_group(scene, "G", members, 2);
        // Position 0 is the bottom, so 1 puts the group right above A. B is added afterwards and
        // lands on top, which gives B, G, g2, g1, A from the top.
        obs_sceneitem_set_order_position(group, 1);
        add("B");
        Q_UNUSED(a);
        // Rebuilds the rows from the finished scene, so that the callers start from its final
        // order and not from the steps that led there.
        tree()->ReloadItems(scene);
        return group;
    }

    // Rows and their parts are in viewport coordinates, so the centre of a part can be clicked as
    // it is. A part that isn't shown has an empty rectangle.
    QRect rectOf(int row) const { return tree()->visualRect(tree()->model()->index(row, 0)); }
    SourceTreeDelegate::Parts partsOf(int row) const { return tree()->Delegate()->PartsOf(rectOf(row), row); }

    // The row as the list paints it, on a transparent image of the row's size.
    QImage paintRow(int row) const
    {
        const QRect rect = rectOf(row);
        QImage image(rect.size(), QImage::Format_ARGB32_Premultiplied);
        // The transparent ground lets a translucent row colour be read back with its own alpha. An
        // opaque fill would blend into it and the alpha would be lost.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        // The delegate paints at the row's place in the viewport, while the image starts at the
        // row's own corner. The shift brings the two together; without it, rows other than the top
        // one would fall outside the image.
        painter.translate(-rect.topLeft());
        QStyleOptionViewItem option;
        option.initFrom(tree()->viewport());
        option.rect = rect;
        option.widget = tree();
        tree()->Delegate()->paint(&painter, option, tree()->model()->index(row, 0));
        return image;
    }

    // The pointer moves onto the row, or leaves the list.
    void hover(int row)
    {
        // The event is sent straight to the viewport and handled before the call returns, so the
        // hover state can be read at once and doesn't depend on where the real pointer is.
        const QPoint at = rectOf(row).center();
        QMouseEvent move(QEvent::MouseMove, at, tree()->viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(tree()->viewport(), &move);
    }
    void leave()
    {
        // Ends the hover begun by hover(), so that no row counts as under the pointer any more.
        QEvent left(QEvent::Leave);
        QCoreApplication::sendEvent(tree()->viewport(), &left);
    }
    void click(const QPoint &at) { QTest::mouseClick(tree()->viewport(), Qt::LeftButton, Qt::NoModifier, at); }

    void selectRows(std::initializer_list<int> rows)
    {
        // Select adds to what is already selected, so the old selection has to go first. The
        // change also reaches libobs, as the slots check through obs_sceneitem_selected.
        tree()->clearSelection();
        for (int row : rows)
            tree()->selectionModel()->select(tree()->model()->index(row, 0), QItemSelectionModel::Select);
    }

    // The fraction picks the height within the row: in a row 30 pixels high, 0.1 is 3 pixels below
    // its top and 0.5 its middle. The drop cases use this to aim above a row or onto it.
    QPoint rowPoint(int row, double fraction) const
    {
        const QRect rect = tree()->visualRect(tree()->model()->index(row, 0));
        return QPoint(rect.center().x(), rect.top() + int(rect.height() * fraction));
    }

    // A real drag of the selected rows from the list to a point of its viewport.
    void dragTo(const QPoint &to)
    {
        // During a drag Qt follows the pointer at the window, not at the widget, so the events go
        // to the QWindow and need the point in its coordinates as well as in global ones.
        QWindow *window = tree()->window()->windowHandle();
        const QPoint global = tree()->viewport()->mapToGlobal(to);
        const QPoint local = window->mapFromGlobal(global);
        // The X pointer waits at the drop too: a real motion event during the drag (a window
        // mapped under the pointer) then lands there as well.
        QCursor::setPos(global);
        // The drag is started directly with the model's data for the selected rows, without a
        // press and a move past the drag threshold. Qt deletes the QDrag itself after the drag, so
        // it must not be deleted here.
        auto *drag = new QDrag(tree());
        drag->setMimeData(tree()->model()->mimeData(tree()->selectionModel()->selectedIndexes()));
        // exec() blocks in an event loop of its own until the drop. The moves and the release are
        // therefore queued beforehand and run inside that loop; sent before it, they would find no
        // drag under way.
        QTimer::singleShot(0, window, [window, local, global]() {
            for (int step = 0; step < 2; ++step) {
                QMouseEvent move(QEvent::MouseMove, local + QPoint(step, 0), global + QPoint(step, 0), Qt::NoButton,
                                 Qt::LeftButton, Qt::NoModifier);
                QCoreApplication::sendEvent(window, &move);
            }
            // Released at the point of the second move, one pixel to the right of the target, so
            // the drop falls where the drag last was.
            QMouseEvent release(QEvent::MouseButtonRelease, local + QPoint(1, 0), global + QPoint(1, 0), Qt::LeftButton,
                                Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(window, &release);
        });
        drag->exec(Qt::MoveAction);
        // Lets the list finish whatever the drop queued before the caller compares the order.
        QCoreApplication::processEvents();
    }

private slots:
    void initTestCase()
    {
        // The stage comes first, since source types can only be registered with libobs running.
        QVERIFY(stage.start());
        tvc::test::registerTestSource("tvc_tree_image", OBS_ICON_TYPE_IMAGE);
        tvc::test::registerTestSource("dshow_input", OBS_ICON_TYPE_CAMERA);
        stage.frame->resize(1280, 800);
        // Room below the rows for drops on the empty area.
        tree()->setMinimumHeight(320);
        stage.frame->show();
        // Painting, clicks and drags below work on a window that is really on screen, so the slots
        // wait until it is.
        QVERIFY(tvc::test::waitForWindowExposed(stage.frame));
    }

    void cleanupTestCase() { stage.stop(); }

    void rowsFollowGroups()
    {
        obs_sceneitem_t *group = groupedScene();
        QCOMPARE(rowNames(), (QStringList{"B", "G", "g2", "g1", "A"}));
        QCOMPARE(tree()->KindOf(0), SourceTree::RowKind::Item);
        QCOMPARE(tree()->KindOf(1), SourceTree::RowKind::Group);
        QCOMPARE(tree()->KindOf(2), SourceTree::RowKind::Member);
        // The scene has five rows, 0 to 4, so row 5 is the first one past the end and has no kind.
        QCOMPARE(tree()->KindOf(5), SourceTree::RowKind::None);

        // The expand toggle collapses and expands, and the state is kept in libobs; the click
        // leaves the selection alone.
        tree()->clearSelection();
        QVERIFY(!partsOf(1).expand.isEmpty());
        click(partsOf(1).expand.center());
        QCOMPARE(rowNames(), (QStringList{"B", "G", "A"}));
        QVERIFY(!tree()->selectionModel()->hasSelection());
        // A reload builds the rows anew. The group stays collapsed only because the state was
        // stored in libobs; a state kept in the rows would be lost here.
        tree()->ReloadItems();
        QCOMPARE(rowNames(), (QStringList{"B", "G", "A"}));
        click(partsOf(1).expand.center());
        QCOMPARE(rowNames(), (QStringList{"B", "G", "g2", "g1", "A"}));
        Q_UNUSED(group);
    }

    void orderSyncMovesRows()
    {
        obs_scene_t *scene = stage.newScene("Order");
        // Added from E to A because each new item goes on top, which leaves A in the first row.
        for (const char *name : {"E", "D", "C", "B", "A"})
            add(name);
        tree()->ReloadItems(scene);
        QCOMPARE(rowNames(), (QStringList{"A", "B", "C", "D", "E"}));

        QSignalSpy moves(tree()->model(), &QAbstractItemModel::rowsMoved);
        QSignalSpy resets(tree()->model(), &QAbstractItemModel::modelReset);
        QSignalSpy reorders(tree(), &SourceTree::itemsReorder);
        // Moving up in libobs means towards the top of the list, so B passes A.
        obs_sceneitem_set_order(obs_scene_find_source(scene, "B"), OBS_ORDER_MOVE_UP);
        tree()->ReorderItems();
        QCOMPARE(rowNames(), (QStringList{"B", "A", "C", "D", "E"}));
        // One moved row and no reset shows that the list shifted the existing row instead of
        // rebuilding, which would have dropped the rows' own state.
        QCOMPARE(moves.count(), 1);
        QCOMPARE(reorders.count(), 1);
        QCOMPARE(resets.count(), 0);

        // An item removed before the list heard of it: a rebuild.
        obs_sceneitem_remove(obs_scene_find_source(scene, "E"));
        // The row of E no longer has a counterpart in the scene, so moving rows can't bring the
        // two into line and the model is reset instead.
        tree()->ReorderItems();
        QCOMPARE(resets.count(), 1);
        QCOMPARE(rowNames(), libobsOrder(scene));
    }

    void groupingSelectedRows()
    {
        obs_scene_t *scene = stage.newScene("Grouping");
        for (const char *name : {"E", "D", "C", "B", "A"})
            add(name);
        tree()->ReloadItems(scene);
        selectRows({1, 3});
        tree()->GroupSelectedItems();
        const QString groupName = TVCApp::LocaleText("Group");
        // Rows 1 and 3 were B and D. The group takes the place of the upper one and gathers both,
        // so C, which lay between them, ends up below the group.
        QCOMPARE(rowNames(), (QStringList{"A", groupName, "B", "D", "C", "E"}));
        QCOMPARE(libobsOrder(scene), rowNames());
        // B and D now live in the group's own scene, so a plain search of the outer scene wouldn't
        // find them. Members and group are all selected after grouping.
        QVERIFY(obs_sceneitem_selected(obs_scene_find_source_recursive(scene, "B")));
        QVERIFY(obs_sceneitem_selected(obs_scene_find_source_recursive(scene, "D")));
        QVERIFY(obs_sceneitem_selected(obs_scene_find_source(scene, groupName.toUtf8().constData())));
        // The new group's name editor opens a little later through the event loop. It is closed
        // without saving, so the default name stays for the numbering below.
        QVERIFY(tvc::test::waitFor([&] { return tree()->IsRenaming(1); }));
        tree()->ExitEditMode(false);

        // The next groups take numbered names.
        for (int number : {2, 3}) {
            // The new group takes the row of the item it wraps. A sits in row 0, which becomes
            // group 2; the list is then one row longer and C sits in row 5, which becomes group 3.
            const int last = int(rowNames().indexOf(number == 2 ? "A" : "C"));
            selectRows({last});
            tree()->GroupSelectedItems();
            QString numbered = TVCApp::LocaleText("Basic.Main.Group");
            // The translation may come without a placeholder, and then the number is appended
            // after a space: "Group" becomes "Group %1" and at last "Group 2".
            if (!numbered.contains(QLatin1String("%1")))
                numbered += QStringLiteral(" %1");
            QCOMPARE(rowNames().at(last), numbered.arg(number));
            QVERIFY(tvc::test::waitFor([&] { return tree()->IsRenaming(last); }));
            tree()->ExitEditMode(false);
        }
    }

    void removingGroupReportsMembersOnce()
    {
        obs_sceneitem_t *group = groupedScene();
        QSignalSpy removed(tree(), &SourceTree::itemsRemove);
        // An item the list does not show reports nothing.
        OBSSceneAutoRelease other = obs_scene_create("Elsewhere");
        OBSSceneItem stranger = add("Stranger", other);
        // The item is handed over as its address in a number. This one belongs to another scene,
        // so the lookup finds no row and nothing is reported.
        tree()->OnSourceItemRemove(qulonglong(reinterpret_cast<uintptr_t>(stranger.Get())));
        QCOMPARE(removed.count(), 0);

        obs_sceneitem_remove(group);
        QVERIFY(tvc::test::waitFor([&] { return removed.count() > 0; }));
        // The wait ends with the first report. Handling the remaining events gives a second one
        // the chance to arrive, so that the exact count means something.
        QCoreApplication::processEvents();
        QCOMPARE(removed.count(), 1);
        QStringList names;
        for (const OBSSceneItem &item : removed.first().first().value<QVector<OBSSceneItem>>())
            names << nameOf(item);
        // The single report names the group first and then its members from the top, in the order
        // of their rows.
        QCOMPARE(names, (QStringList{"G", "g2", "g1"}));
        QCOMPARE(rowNames(), (QStringList{"B", "A"}));
    }

    // libobs's item signals of the scene and of an expanded group's scene reach the rows.
    void sceneSignalsReachRows()
    {
        obs_sceneitem_t *group = groupedScene();
        QCOMPARE(rowNames(), (QStringList{"B", "G", "g2", "g1", "A"}));
        const auto iconType = [this](int row) { return tree()->IconType(row); };
        // The items are taken by row while the order is known, B from row 0 and g2 from row 2.
        // Later checks act on these pointers.
        obs_sceneitem_t *top = tree()->Get(0);
        obs_sceneitem_t *member = tree()->Get(2);
        obs_sceneitem_set_visible(top, false);
        obs_sceneitem_set_visible(member, false);
        QVERIFY(tvc::test::waitFor([&] { return iconType(0).startsWith("invisible.") && iconType(2).startsWith("invisible."); }));

        // Lock state, shown by the padlock of the hovered row.
        hover(2);
        // The part is in viewport coordinates, but paintRow returns an image that starts at the
        // row's corner, hence the shift. The hover above is needed because the padlock's rectangle
        // is empty without it.
        const QRect lock = partsOf(2).lock.translated(-rectOf(2).topLeft());
        QVERIFY(!lock.isEmpty());
        const QImage unlocked = paintRow(2).copy(lock);
        obs_sceneitem_set_locked(member, true);
        // Painted anew in each round and compared with the unlocked picture, so the check needs no
        // knowledge of how the padlock looks.
        QVERIFY(tvc::test::waitFor([&] { return paintRow(2).copy(lock) != unlocked; }));
        leave();

        // A member deselected in libobs leaves the list's selection.
        selectRows({2});
        // Makes sure that the selection has reached libobs first. Otherwise deselecting there
        // would change nothing and the wait below would prove nothing.
        QVERIFY(obs_sceneitem_selected(member));
        obs_sceneitem_select(member, false);
        QVERIFY(tvc::test::waitFor([&] { return !tree()->selectionModel()->isRowSelected(2, QModelIndex()); }));

        // A member removed in libobs leaves the list, reported once.
        QSignalSpy removed(tree(), &SourceTree::itemsRemove);
        obs_sceneitem_remove(member);
        QVERIFY(tvc::test::waitFor([&] { return removed.count() > 0; }));
        QCoreApplication::processEvents();
        QCOMPARE(removed.count(), 1);
        QCOMPARE(rowNames(), (QStringList{"B", "G", "g1", "A"}));

        // So does the group; its remaining member goes with it.
        removed.clear();
        obs_sceneitem_remove(group);
        QVERIFY(tvc::test::waitFor([&] { return removed.count() > 0; }));
        QCOMPARE(rowNames(), (QStringList{"B", "A"}));
        // The remaining top row must still hear its own item after the group and its member have
        // gone.
        obs_sceneitem_set_visible(top, true);
        QVERIFY(tvc::test::waitFor([&] { return iconType(0).startsWith("visible."); }));
    }

    // Each row's record hears its own item and source, from whichever thread libobs reports on:
    // two rows of one source both follow its renames, also after the other row went.
    void rowRecordsFollowLibobs()
    {
        obs_scene_t *scene = stage.newScene("Records");
        obs_sceneitem_t *first = add("Twice");
        obs_source_t *source = obs_sceneitem_get_source(first);
        // A second item of the same source: name changes concern both rows, while visibility
        // belongs to the single item.
        obs_sceneitem_t *second = obs_scene_add(scene, source);
        tree()->ReloadItems(scene);
        QCOMPARE(tree()->Count(), 2);
        for (int row = 0; row < 2; ++row) {
            QVERIFY(tree()->ItemAt(row));
            QCOMPARE(tree()->ItemAt(row)->SceneItem().Get(), tree()->Get(row).Get());
            QCOMPARE(tree()->ItemAt(row)->Kind(), SourceTree::RowKind::Item);
        }
        // A row past the end and a null item both give a null record instead of a failure.
        QVERIFY(!tree()->ItemAt(2) && !tree()->ItemOf(nullptr));
        const auto shown = [this](obs_sceneitem_t *item) {
            // The row is looked up anew in each call, because rows shift when one is removed. An
            // item without a row gives a null string.
            const int row = tree()->RowOf(item);
            return row < 0 ? QString() : tree()->model()->index(row, 0).data(Qt::DisplayRole).toString();
        };
        // The thread is joined at once, so libobs has sent its signal from there before the test
        // goes on. The list itself is only touched on the main thread, which is why the effects
        // are waited for.
        const auto onLibobsThread = [](std::function<void()> work) { std::thread(std::move(work)).join(); };

        onLibobsThread([source]() { obs_source_set_name(source, "Renamed"); });
        QVERIFY(tvc::test::waitFor([&] { return shown(first) == "Renamed" && shown(second) == "Renamed"; }));
        // The suffix is kept apart from the name. That is why the later rename to "Once" shows as
        // "Once (phone)" and not as the bare name.
        onLibobsThread([source]() { obs_source_set_name_ext(source, " (phone)"); });
        QVERIFY(tvc::test::waitFor([&] { return shown(first) == "Renamed (phone)" && shown(second) == "Renamed (phone)"; }));

        // Visibility reaches the row's name and the list's report.
        QSignalSpy visible(tree(), &SourceTree::VisibleItemChanged);
        onLibobsThread([second]() { obs_sceneitem_set_visible(second, false); });
        // Two rows share the source, but only the changed item reports, so the count stops at one.
        QVERIFY(tvc::test::waitFor([&] { return visible.count() == 1; }));
        QCOMPARE(visible.first().at(0).value<OBSSceneItem>().Get(), second);
        QCOMPARE(tree()->ItemOf(second)->Label().Status(), QString("invisible.unselect"));
        QCOMPARE(tree()->ItemOf(first)->Label().Status(), QString("visible.unselect"));

        obs_sceneitem_remove(first);
        QVERIFY(tvc::test::waitFor([&] { return tree()->Count() == 1; }));
        QVERIFY(!tree()->ItemOf(first));
        onLibobsThread([source]() { obs_source_set_name(source, "Once"); });
        // The two rows listened to the same source. Removing one of them must not cut the other
        // off from its renames.
        QVERIFY(tvc::test::waitFor([&] { return shown(second) == "Once (phone)"; }));

        // A cleared record hears nothing more and keeps its row's look.
        SourceTreeItem *left = tree()->ItemOf(second);
        // From here on the record holds no item, while its row stays in the list with the last
        // text it showed.
        left->Clear();
        QVERIFY(!left->SceneItem());
        obs_source_set_name(source, "Unheard");
        // Delivers anything still queued; without this the unchanged name would only show that the
        // event had not arrived yet.
        QCoreApplication::processEvents();
        QCOMPARE(shown(second), QString("Once (phone)"));
    }

    // A reload reports each selected row once, through one selection change; the rows report
    // nothing of their own as they are made.
    void reloadReportsSelectedRowsOnce()
    {
        obs_scene_t *scene = stage.newScene("Reporting");
        obs_sceneitem_t *items[5] = {};
        for (int i = 0; i < 5; ++i)
            items[i] = add(QByteArray("R").append(char('0' + i)).constData());
        // Starts from an empty selection, so that exactly the second and the fourth item are
        // selected when the list is reloaded.
        tvc::test::ItemsTestStage::deselectAll(scene);
        obs_sceneitem_select(items[1], true);
        obs_sceneitem_select(items[3], true);
        // Handles what the changes above queued before the spy is attached. Otherwise their
        // reports would be counted as the reload's.
        QCoreApplication::processEvents();

        QSignalSpy reports(tree(), &SourceTree::SelectItemChanged);
        tree()->ReloadItems(scene);
        // Waits for the two expected reports, then handles what is left in the queue, so that a
        // surplus report would break the exact count.
        QVERIFY(tvc::test::waitFor([&] { return reports.count() >= 2; }));
        QCoreApplication::processEvents();
        QCOMPARE(reports.count(), 2);
        QSet<obs_sceneitem_t *> reported;
        for (const QList<QVariant> &report : reports) {
            QVERIFY(report.at(1).toBool());
            reported.insert(report.at(0).value<OBSSceneItem>().Get());
        }
        // Compared as a set, since the order of the reports is left open. Together with the count
        // of two this also rules out one item reported twice.
        QCOMPARE(reported, (QSet<obs_sceneitem_t *>{items[1], items[3]}));
        QVERIFY(tree()->selectionModel()->isRowSelected(tree()->RowOf(items[3]), QModelIndex()));
        // The icon type is a dotted string and section 2 is its third field:
        // "visible.valid.select.image" gives "select".
        QCOMPARE(tree()->IconType(tree()->RowOf(items[1])).section('.', 2, 2), QString("select"));
        QCOMPARE(tree()->IconType(tree()->RowOf(items[0])).section('.', 2, 2), QString("unselect"));
    }

    void selectionFollowsLibobs()
    {
        obs_scene_t *scene = stage.newScene("Selecting");
        obs_sceneitem_t *lower = add("Lower");
        obs_sceneitem_t *upper = add("Upper");
        tvc::test::ItemsTestStage::deselectAll(scene);
        QCoreApplication::processEvents();

        // libobs to the list.
        obs_sceneitem_select(lower, true);
        // The upper item was added last and has row 0, so the lower one is row 1.
        QVERIFY(tvc::test::waitFor([&] { return tree()->selectionModel()->isRowSelected(1, QModelIndex()); }));

        // The list to libobs and to the main window.
        QSignalSpy toWindow(tree(), &SourceTree::SelectItemChanged);
        // Replaces the selection, so one row is gained and one lost. Both changes must be in
        // libobs right after the call, while the two reports to the window may come later through
        // the event loop.
        tree()->selectionModel()->select(tree()->model()->index(0, 0), QItemSelectionModel::ClearAndSelect);
        QVERIFY(obs_sceneitem_selected(upper));
        QVERIFY(!obs_sceneitem_selected(lower));
        QVERIFY(tvc::test::waitFor([&] { return toWindow.count() >= 2; }));
    }

    void rowColours_data()
    {
        // A preset of 1 takes the colour from the stored string, and 3 to 9 are the ends of the
        // fixed table tested here. The other values, among them -1 for no stored preset at all,
        // fall back to the default grey, as does a string that can't be read as a colour.
        QTest::addColumn<int>("preset");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<QColor>("normal");
        QTest::newRow("preset 1") << 3 << QString() << QColor(255, 255, 68, 140);
        QTest::newRow("last preset") << 9 << QString() << QColor(255, 255, 255, 140);
        // Qt reads an eight-digit colour with the alpha first, so 80 is the alpha and 11, 22, 33
        // are red, green and blue.
        QTest::newRow("custom") << 1 << "#80112233" << QColor(0x11, 0x22, 0x33, 0x80);
        QTest::newRow("unreadable custom") << 1 << "not a colour" << QColor(0x27, 0x27, 0x27);
        QTest::newRow("none") << 0 << QString() << QColor(0x27, 0x27, 0x27);
        QTest::newRow("outside the table") << 10 << QString() << QColor(0x27, 0x27, 0x27);
        QTest::newRow("missing") << -1 << QString() << QColor(0x27, 0x27, 0x27);
    }

    // The background the row paints in each state, read back from its pixels.
    void rowColours()
    {
        QFETCH(int, preset);
        QFETCH(QString, colour);
        QFETCH(QColor, normal);
        obs_scene_t *scene = stage.newScene("Colours");
        obs_sceneitem_t *item = add("Tinted");
        OBSDataAutoRelease settings = obs_sceneitem_get_private_settings(item);
        // A negative preset leaves the key out of the settings, which isn't the same as storing 0.
        // The settings are written before the reload because the reload reads them.
        if (preset >= 0)
            obs_data_set_int(settings, "color-preset", preset);
        if (!colour.isEmpty())
            obs_data_set_string(settings, "color", colour.toUtf8().constData());
        tree()->ReloadItems(scene);
        const bool isDefault = normal == QColor(0x27, 0x27, 0x27);
        // The image stores premultiplied colours, which costs some rounding. At alpha 140 a blue
        // of 68 is stored as 37 and reads back as 67, so a channel may differ by up to 2.
        const auto near = [](const QColor &a, const QColor &b) {
            return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 &&
                   std::abs(a.blue() - b.blue()) <= 2 && std::abs(a.alpha() - b.alpha()) <= 2;
        };
        const auto painted = [this]() {
            const QImage image = paintRow(0);
            // Taken two pixels from the right edge at mid-height, in the gap that the row keeps
            // free at its end, so that neither text nor icons cover the background.
            return image.pixelColor(image.width() - 2, image.height() / 2);
        };
        // The pointer's state comes from real pointer events on the list.
        const QPoint at = rectOf(0).center() + QPoint(rectOf(0).width() / 4, 0);
        for (const char *state : {"normal", "hover", "pressed"}) {
            // A row with a colour of its own keeps it in all three states. Only the default grey
            // changes, lighter under the pointer and in between while pressed.
            const QColor expected = !isDefault || strcmp(state, "normal") == 0 ? normal
                                    : strcmp(state, "hover") == 0           ? QColor(0x44, 0x44, 0x44)
                                                                            : QColor(0x2d, 0x2d, 0x2d);
            if (strcmp(state, "normal") == 0)
                leave();
            else if (strcmp(state, "hover") == 0)
                hover(0);
            else
                QTest::mousePress(tree()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
            QVERIFY2(near(painted(), expected), qPrintable(QStringLiteral("%1: %2 painted, %3 expected")
                                                               .arg(QString::fromLatin1(state), painted().name(QColor::HexArgb),
                                                                    expected.name(QColor::HexArgb))));
        }
        QTest::mouseRelease(tree()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        // The pointer is still over the row after the button is released, so the row goes back to
        // hover and not to normal.
        QCOMPARE(tree()->StateOf(0), SourceTree::RowState::Hover);
        leave();
        QCOMPARE(tree()->StateOf(0), SourceTree::RowState::Normal);
        // The colour menu's choice replaces the stored one until the stored one is asked back.
        tree()->SetRowColor(item, 2, QStringLiteral("#ff102030"));
        // This colour is opaque, so premultiplying loses nothing and it can be compared exactly.
        QCOMPARE(painted(), QColor(0x10, 0x20, 0x30));
        tree()->ApplyStoredColor(item);
        QVERIFY(near(painted(), normal));
    }

    void iconTypeAndTip()
    {
        obs_scene_t *scene = stage.newScene("Icons");
        OBSSourceAutoRelease picture = obs_source_create("tvc_tree_image", "Picture", nullptr, nullptr);
        obs_sceneitem_t *item = obs_scene_add(scene, picture);
        obs_sceneitem_select(item, true);
        tree()->ReloadItems(scene);
        // The four fields are visibility, capture state, selection and icon name, in that order.
        // Visible and valid rows take the selected icon and have no tip.
        QCOMPARE(tree()->IconType(0), QString("visible.valid.select.image"));
        QCOMPARE(tree()->IconPath(0), QString(":/images/source-rows/image-select.svg"));
        QVERIFY(tree()->IconTip(0).isEmpty());

        obs_sceneitem_select(item, false);
        obs_sceneitem_set_visible(item, false);
        // The last argument is the error code. For an image, 2 leads to the tip about a file that
        // was not found.
        obs_source_set_capture_valid(picture, false, 2);
        tree()->ReloadItems(scene);
        QCOMPARE(tree()->IconType(0), QString("invisible.invalid.unselect.image"));
        // The item is hidden as well as invalid, and the invalid icon wins. Once the capture is
        // valid again, further down, the hidden icon shows.
        QCOMPARE(tree()->IconPath(0), QString(":/images/source-rows/image-invalid.svg"));
        QCOMPARE(tree()->IconTip(0), TVCApp::LocaleText("Source.ErrorTips.Image.NotFound"));
        obs_source_set_capture_valid(picture, true, 0);
        // Read with no reload and no wait in between: the path already follows the new capture
        // state when the call returns.
        QCOMPARE(tree()->IconPath(0), QString(":/images/source-rows/image-hidden.svg"));
    }

    void iconNames_data()
    {
        QTest::addColumn<int>("iconType");
        QTest::addColumn<QString>("name");
        // Several types may share a name, as 6 and 3005 do, and a number without an icon of its
        // own gets "default". The table checks this at 0, at 13 and at 3014, one past the highest
        // mapped value listed here.
        QTest::newRow("image") << 1 << "image";
        QTest::newRow("desktop") << 6 << "monitor";
        QTest::newRow("region") << 3005 << "monitor";
        QTest::newRow("browser") << 12 << "browser";
        QTest::newRow("phone") << 3009 << "talvoMobile";
        QTest::newRow("app audio") << 3013 << "appAudio";
        QTest::newRow("unknown") << 0 << "default";
        QTest::newRow("custom") << 13 << "default";
        QTest::newRow("beyond") << 3014 << "default";
    }

    void iconNames()
    {
        QFETCH(int, iconType);
        QFETCH(QString, name);
        QCOMPARE(SourceIconName(iconType), name);
    }

    void renaming_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("save");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("alert");
        // Spaces at both ends go and runs inside shrink to one, so "  Re   named  " is stored as
        // "Re named". An empty alert means that no message may appear.
        QTest::newRow("trimmed and simplified") << "  Re   named  " << true << "Re named" << QString();
        QTest::newRow("spaces only") << "   " << true << "Named" << "NoNameEntered.Title";
        // The neighbour already has this name, so the item keeps its old one and the user is told.
        QTest::newRow("taken") << "Neighbour" << true << "Named" << "NameExists.Title";
        QTest::newRow("escape") << "Other" << false << "Named" << QString();
    }

    void renaming()
    {
        QFETCH(QString, typed);
        QFETCH(bool, save);
        QFETCH(QString, name);
        QFETCH(QString, alert);
        obs_scene_t *scene = stage.newScene("Renaming");
        add("Neighbour");
        obs_sceneitem_t *item = add("Named");
        tree()->ReloadItems(scene);
        // Rows outside the list, before the first and after the last, must be ignored and must not
        // keep the valid edit after them from starting.
        tree()->Edit(-1);
        tree()->Edit(tree()->Count());
        tree()->Edit(0);
        QVERIFY(tree()->IsRenaming(0));
        QLineEdit *editor = tree()->RenameEditor();
        QVERIFY(editor && editor->isVisible());
        QCOMPARE(editor->objectName(), QString("sourceRenameEditor"));
        // The editor covers exactly the name part of the row, so the icon beside it stays in view.
        QCOMPARE(editor->geometry(), partsOf(0).name);
        editor->setText(typed);
        // Has to exist before the save, because it answers the alert the save may raise and
        // collects its text.
        tvc::test::AlertAnswer answer(QDialogButtonBox::Ok);
        if (save) {
            tree()->ExitEditMode(true);
        } else {
            QTest::keyClick(editor, Qt::Key_Escape);
            // Escape ends the editing through the event loop, unlike the direct call above, so
            // this path has to wait.
            QVERIFY(tvc::test::waitFor([&] { return !tree()->IsRenaming(0); }));
        }
        QVERIFY(!tree()->IsRenaming(0));
        QVERIFY(!tree()->RenameEditor());
        // The name is checked in libobs and in the row, so a refused name left behind in either
        // place would show.
        QCOMPARE(nameOf(item), name);
        QCOMPARE(tree()->model()->index(0, 0).data(Qt::DisplayRole).toString(), name);
        if (alert.isEmpty()) {
            QVERIFY(answer.texts.isEmpty());
        } else {
            QCOMPARE(answer.texts.size(), 1);
            QVERIFY(answer.texts.first().contains(TVCApp::LocaleText(alert.toUtf8().constData())));
        }
    }

    // A phone's chosen name comes with its source's name suffix: shown as typed, a space after
    // the name, in the row and in its tooltip, never as markup.
    void nameSuffixIsPlainText()
    {
        obs_scene_t *scene = stage.newScene("Suffix");
        obs_sceneitem_t *item = add("Phone");
        // This suffix has no space in front, yet the row shows one. In rowRecordsFollowLibobs the
        // suffix brings its own space and the row still shows just one.
        obs_source_set_name_ext(obs_sceneitem_get_source(item), "(<b>Pixel</b>)");
        tree()->ReloadItems(scene);
        const QModelIndex row = tree()->model()->index(0, 0);
        QTRY_COMPARE(row.data(Qt::DisplayRole).toString(), QStringLiteral("Phone (<b>Pixel</b>)"));
        QTextDocument tip;
        // The tooltip is read as rich text, the way Qt would show it. The tags come through as
        // visible characters only if they were escaped; as markup they would vanish from the plain
        // text.
        tip.setHtml(row.data(Qt::ToolTipRole).toString());
        QCOMPARE(tip.toPlainText().trimmed(), QStringLiteral("Phone (<b>Pixel</b>)"));
    }

    // A drag's drop line lights the row's top or bottom edge, and nothing once the drag has gone.
    void dropLines()
    {
        groupedScene();
        const QColor line(0xef, 0xfc, 0x35);
        // Looks at the pixel in the middle column of the row. A negative y stands for the row's
        // last pixel line.
        const auto lit = [this, &line](int row, int y) {
            const QImage image = paintRow(row);
            return image.pixelColor(image.width() / 2, y < 0 ? image.height() - 1 : y) == line;
        };
        QVERIFY(!lit(0, 0) && !lit(0, -1));
        // 1 draws the line at the row's top edge and 2 at its bottom edge.
        tree()->SetDropLine(0, 1);
        QVERIFY(lit(0, 0) && !lit(0, -1));
        tree()->SetDropLine(0, 2);
        QVERIFY(!lit(0, 0) && lit(0, -1));
        // One line in the list: another row's line takes it over.
        tree()->SetDropLine(1, 1);
        QVERIFY(!lit(0, -1) && lit(1, 0));
        tree()->ClearDropLine();
        QVERIFY(!lit(1, 0) && !lit(0, 0) && !lit(0, -1));
    }

    void rowLayoutAndToggles()
    {
        groupedScene();
        // Lengths are scaled one by one and then added, since px(18) + px(3) need not equal px(21)
        // once each is rounded to whole pixels.
        auto px = [this](int n) { return TVCDpiHelper::calculate(tree()->Dpi(), n); };
        // Leading indent by kind: a top-level item 18 + 3 px, a member 18 + 16 px, a group 7 px
        // and its toggle, each at the list's scale.
        QCOMPARE(partsOf(0).icon.left() - rectOf(0).left(), px(18) + px(3));
        QCOMPARE(partsOf(2).icon.left() - rectOf(2).left(), px(18) + px(16));
        QVERIFY(partsOf(0).expand.isEmpty() && partsOf(2).expand.isEmpty());
        QCOMPARE(partsOf(1).expand.left() - rectOf(1).left(), px(7));
        // QRect::right() is the last pixel inside the rectangle, so the next part begins one
        // further on. The same + 1 appears in the checks below.
        QCOMPARE(partsOf(1).icon.left(), partsOf(1).expand.right() + 1);

        // The toggles show only while the pointer is over the row; the end gap makes room for
        // the scroll bar.
        const int right = rectOf(0).left() + rectOf(0).width();
        // The signal is sent by hand to set the scroll bar's state without needing enough rows to
        // scroll. The end gap is 20 px without the bar and 10 with it; under the pointer, where
        // the toggles show, it is 30 and 20.
        emit tree()->ScrollBar()->SourceScrollShow(false);
        QVERIFY(partsOf(0).eye.isEmpty() && partsOf(0).lock.isEmpty());
        QCOMPARE(right - (partsOf(0).name.right() + 1), px(20));
        hover(0);
        QVERIFY(tree()->TogglesShown(0) && !tree()->TogglesShown(1));
        // Kept beside the test programs, to be looked at.
        QVERIFY(tree()->grab().save(tvc::test::treePath(TVC_TEST_OUTPUT_DIR "/source-list-rows.png")));
        SourceTreeDelegate::Parts parts = partsOf(0);
        // In the row's order: name, eye, padlock, end gap.
        QCOMPARE(parts.name.right() + 1 + px(5), parts.eye.left());
        QCOMPARE(parts.eye.right() + 1 + px(10), parts.lock.left());
        QCOMPARE(right - (parts.lock.right() + 1), px(30));
        emit tree()->ScrollBar()->SourceScrollShow(true);
        QCOMPARE(right - (partsOf(0).lock.right() + 1), px(20));
        leave();
        QVERIFY(!tree()->TogglesShown(0));
        QCOMPARE(right - (partsOf(0).name.right() + 1), px(10));
        // Passes on the bar's real state again, so that the clicks below meet the layout that
        // belongs to it.
        emit tree()->ScrollBar()->SourceScrollShow(tree()->ScrollBar()->isVisible());

        // Padlock and eye clicks write into libobs and leave the selection alone; the list
        // reports the visibility.
        obs_sceneitem_t *item = tree()->Get(0);
        tree()->clearSelection();
        // The pointer has to be over the row first. Without it the toggles' rectangles are empty
        // and their centres would be no place to click.
        hover(0);
        click(partsOf(0).lock.center());
        QVERIFY(obs_sceneitem_locked(item));
        click(partsOf(0).lock.center());
        QVERIFY(!obs_sceneitem_locked(item));
        QSignalSpy visible(tree(), &SourceTree::VisibleItemChanged);
        click(partsOf(0).eye.center());
        QVERIFY(!obs_sceneitem_visible(item));
        // The click changes libobs at once, but the list's report arrives through the event loop.
        QVERIFY(visible.wait());
        QCOMPARE(visible.first().at(1).toBool(), false);
        QVERIFY(!tree()->selectionModel()->hasSelection());
        tree()->SetRowVisible(0, true);
        QVERIFY(obs_sceneitem_visible(item));
        leave();

        // Double-clicking a group row collapses it.
        QTest::mouseDClick(tree()->viewport(), Qt::LeftButton, Qt::NoModifier, partsOf(1).name.center());
        QCOMPARE(rowNames(), (QStringList{"B", "G", "A"}));
    }

    void cameraStateAndUngroup()
    {
        obs_scene_t *scene = stage.newScene("Cameras");
        OBSSourceAutoRelease camera = obs_source_create("dshow_input", "Cam", nullptr, nullptr);
        obs_scene_add(scene, camera);
        // The camera is added twice on purpose: one source, two items and so two rows that depend
        // on the same capture state.
        obs_scene_add(scene, camera);
        add("Plain");
        tree()->ReloadItems(scene);
        QCOMPARE(rowNames(), (QStringList{"Plain", "Cam", "Cam"}));

        // Every row of the camera hears its capture state, with the state libobs reports.
        QSignalSpy status(tree(), &SourceTree::DshowSourceStatusChanged);
        obs_source_set_capture_valid(camera, false, 3);
        // A single change at the source gives two reports, one for each of its rows. The third
        // argument carries the new state.
        QVERIFY(tvc::test::waitFor([&] { return status.count() == 2; }));
        QCOMPARE(status.first().at(2).toBool(), false);
        QVERIFY(tree()->IconType(2).contains(QLatin1String(".invalid.")));
        QCOMPARE(tree()->IconTip(2), TVCApp::LocaleText("Source.ErrorTips.Camera.BeUsing"));

        // Ungrouping reports the cameras leaving their group before the list is rebuilt.
        selectRows({1, 2});
        tree()->GroupSelectedItems();
        // The two cameras were rows 1 and 2, so the group takes row 1 and its members follow. With
        // Plain on top that makes four rows.
        QVERIFY(tvc::test::waitFor([&] { return tree()->IsRenaming(1); }));
        tree()->ExitEditMode(false);
        QCOMPARE(tree()->Count(), 4);
        QSignalSpy removed(tree(), &SourceTree::itemsRemove);
        selectRows({1});
        QVERIFY(tree()->GroupsSelected());
        QVERIFY(!tree()->BaseItemsSelected());
        tree()->UngroupSelectedGroups();
        // One report with both members, not one report for each. The group disappears and the
        // cameras take its place in the list.
        QCOMPARE(removed.count(), 1);
        QCOMPARE(removed.first().first().value<QVector<OBSSceneItem>>().size(), 2);
        QCOMPARE(rowNames(), (QStringList{"Plain", "Cam", "Cam"}));
        selectRows({0});
        QVERIFY(tree()->BaseItemsSelected());

        // One of the camera's two rows goes: the other still hears the camera.
        obs_sceneitem_remove(tree()->Get(1));
        QVERIFY(tvc::test::waitFor([&] { return tree()->Count() == 2; }));
        // Drops the reports of the earlier change, so that the count below holds only those of the
        // remaining row.
        status.clear();
        obs_source_set_capture_valid(camera, true, 0);
        QVERIFY(tvc::test::waitFor([&] { return status.count() == 1; }));
        QCOMPARE(status.first().at(2).toBool(), true);
        QVERIFY(tree()->IconType(1).contains(QLatin1String(".valid.")));
    }

    void emptyListHint()
    {
        stage.newScene("Empty");
        QCOMPARE(tree()->Count(), 0);
        const QImage empty = tree()->grab().toImage();
        QVERIFY(empty.save(tvc::test::treePath(TVC_TEST_OUTPUT_DIR "/source-list-empty.png")));
        bool grey = false;
        // Searches the picture for one pixel of the hint's exact grey. Smoothed letter edges are
        // blended with the background, so a single full match is enough and ends the search.
        for (int y = 0; y < empty.height() && !grey; ++y) {
            for (int x = 0; x < empty.width() && !grey; ++x)
                grey = empty.pixelColor(x, y) == QColor(102, 102, 102);
        }
        QVERIFY(grey);
    }

    void dragAndDrop_data()
    {
        // The order is libobs's own, top first with members after their group, also for a
        // collapsed group whose members have no rows. An empty group means the top level.
        QTest::addColumn<QString>("dragged");
        // the row and where on it (fraction of its height); row -1 is the empty area
        QTest::addColumn<int>("row");
        QTest::addColumn<double>("fraction");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<QString>("group");
        // Scene rows: C, G, g2, g1, B, A (top first).
        QTest::newRow("C above A") << "C" << 5 << 0.1 << "" << QStringList{"G", "g2", "g1", "B", "C", "A"} << "";
        // The middle of a group row means into the group, where the item becomes the top member.
        // Near the upper edge, as in the next case, it means above the group and outside it.
        QTest::newRow("onto group row: top member") << "A" << 1 << 0.5 << "" << QStringList{"C", "G", "A", "g2", "g1", "B"} << "G";
        QTest::newRow("above group row: top level") << "A" << 1 << 0.1 << "" << QStringList{"C", "A", "G", "g2", "g1", "B"} << "";
        QTest::newRow("member out of its group") << "g1" << 0 << 0.1 << "" << QStringList{"g1", "C", "G", "g2", "B", "A"} << "";
        QTest::newRow("empty area: bottom of the top level") << "g2" << -1 << 0.0 << "" << QStringList{"C", "G", "g1", "B", "A", "g2"} << "";
        QTest::newRow("a group takes its members along") << "G" << 0 << 0.1 << "" << QStringList{"G", "g2", "g1", "C", "B", "A"} << "";
        QTest::newRow("into a hidden group refused") << "A" << 1 << 0.5 << "hidden" << QStringList{"C", "G", "g2", "g1", "B", "A"} << "";
        QTest::newRow("out of a hidden group refused") << "g1" << 0 << 0.1 << "hidden" << QStringList{"C", "G", "g2", "g1", "B", "A"} << "G";
        QTest::newRow("into a collapsed group") << "A" << 1 << 0.5 << "collapsed" << QStringList{"C", "G", "A", "g2", "g1", "B"} << "G";
        QTest::newRow("nested scene holding the group refused") << "Nest" << 1 << 0.5 << "nested" << QStringList{"Nest", "C", "G", "g2", "g1", "B", "A"} << "";
    }

    void dragAndDrop()
    {
        QFETCH(QString, dragged);
        QFETCH(int, row);
        QFETCH(double, fraction);
        QFETCH(QString, setup);
        QFETCH(QStringList, order);
        QFETCH(QString, group);

        obs_scene_t *scene = stage.newScene("Dragging");
        add("A");
        add("B");
        obs_sceneitem_t *g1 = add("g1");
        obs_sceneitem_t *g2 = add("g2");
        obs_sceneitem_t *members[] = {g1, g2};
        // The group is made from the two topmost items and stays above B, so adding C last gives
        // the rows C, G, g2, g1, B, A.
        obs_sceneitem_t *g = obs_scene_insert_group(scene, "G", members, 2);
        add("C");
        // Declared outside the block below so that the nested scene is still held at the end of
        // the slot, after the block's own reference has gone.
        OBSScene nest;
        if (setup == QLatin1String("hidden"))
            obs_sceneitem_set_visible(g, false);
        if (setup == QLatin1String("collapsed")) {
            // The collapsed state is read when the rows are built, so it has to be stored before
            // the reload.
            OBSDataAutoRelease settings = obs_sceneitem_get_private_settings(g);
            obs_data_set_bool(settings, "collapsed", true);
        }
        if (setup == QLatin1String("nested")) {
            // A nested scene that shows the group.
            OBSSceneAutoRelease made = obs_scene_create("Nest");
            nest = made.Get();
            // The nested scene now shows the group. Moving that scene into the group would make
            // the group contain itself, which is why the drop must be refused.
            QVERIFY(obs_scene_add(nest, obs_sceneitem_get_source(g)));
            QVERIFY(obs_scene_add(scene, obs_scene_get_source(nest)));
        }
        tree()->ReloadItems(scene);
        QCoreApplication::processEvents();

        const int from = rowNames().indexOf(dragged);
        QVERIFY(from >= 0);
        selectRows({from});
        const bool refused = setup == QLatin1String("hidden") || setup == QLatin1String("nested");
        // The rule itself: a member may not leave its hidden group, nothing may enter it, nor
        // a scene that holds it.
        if (refused) {
            // A null target stands for the top level. The member g1 tries to leave its hidden
            // group for it, while A and Nest try to enter the group.
            obs_sceneitem_t *refusedTarget = dragged.startsWith('g') ? nullptr : g;
            QVERIFY(!tree()->CanMoveSelectionTo(refusedTarget, tree()->GetItems()));
        }
        QSignalSpy reorders(tree(), &SourceTree::itemsReorder);
        // With the group collapsed its member rows are gone; the table's rows count them.
        int target = row;
        if (setup == QLatin1String("collapsed") && row > 1)
            target -= 2;
        // Nest lies on top of the scene and pushes the other rows down by one, so the table's row
        // 1, the group, is row 2 here.
        if (setup == QLatin1String("nested") && row >= 0)
            target += 1;
        // For the empty area the point lies 12 pixels below the last row, where indexAt gives an
        // invalid index with row -1.
        const QPoint below = tree()->visualRect(tree()->model()->index(tree()->Count() - 1, 0)).bottomLeft();
        const QPoint to = row < 0 ? below + QPoint(10, 12) : rowPoint(target, fraction);
        if (row < 0)
            target = -1;
        // Confirms that the point hits the intended row before dragging, so a wrong layout fails
        // here and not as a puzzling order later.
        QCOMPARE(tree()->indexAt(to).row(), target);
        dragTo(to);

        QCOMPARE(libobsOrder(scene), order);
        QCOMPARE(groupOf(scene, dragged.toUtf8().constData()), group);
        // A refused drop must not report a new order, and an accepted one reports it exactly once,
        // also when a group moves with its members.
        QCOMPARE(reorders.count(), refused ? 0 : 1);
        // The dropped A is inside the group now, but the group stays collapsed, so the rows differ
        // from libobs's full order.
        if (setup == QLatin1String("collapsed"))
            QCOMPARE(rowNames(), (QStringList{"C", "G", "B"}));
        else
            QCOMPARE(rowNames(), libobsOrder(scene));
        // Takes the nested scene out of the outer one while it is still held, which undoes the
        // link to the group before the slot ends.
        if (nest)
            obs_sceneitem_remove(obs_scene_find_source(scene, "Nest"));
    }
};

TVC_TEST_MAIN_STUDIO(tst_source_tree)
#include "tst_source_tree.moc"
