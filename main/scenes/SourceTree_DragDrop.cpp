// Moving rows of the source list by drag and drop: the rows move first, then the whole order,
// with every item's group, goes into libobs in one atomic update.
#include "SourceTree.h"

#include "TVCAction.h"
#include "tracelog.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QPersistentModelIndex>

#include <algorithm>
#include <cstring>
#include <map>

namespace {

constexpr const char *kSourceModule = "main/source";

bool collapsedGroup(obs_sceneitem_t *group)
{
    // The getter hands over a new reference, which the auto-release wrapper gives back on return.
    // A group that has no "collapsed" value yet reads as false, so it counts as expanded.
    OBSDataAutoRelease settings = obs_sceneitem_get_private_settings(group);
    return obs_data_get_bool(settings, "collapsed");
}

bool anyGroup(const QModelIndexList &indexes, const QVector<OBSSceneItem> &rows)
{
    // Each index is used directly as a position in rows, so the indexes must come from the model
    // as it stands now, not from before a move or removal.
    return std::any_of(indexes.begin(), indexes.end(),
                       [&rows](const QModelIndex &index) { return obs_sceneitem_is_group(rows[index.row()]); });
}

// The action-log kinds of a group's members, in libobs order.
QStringList memberKinds(obs_sceneitem_t *group)
{
    // Members whose type has no action-log kind are left out, so the list can be shorter than the
    // group.
    QStringList kinds;
    obs_sceneitem_group_enum_items(
        group,
        [](obs_scene_t *, obs_sceneitem_t *item, void *param) {
            const QString kind = tvc_action_source_type(obs_source_get_id(obs_sceneitem_get_source(item)));
            if (!kind.isEmpty())
                static_cast<QStringList *>(param)->append(kind);
            return true;
        },
        &kinds);
    return kinds;
}

// Tells whether target sits anywhere inside scene, at any depth: it walks the items and calls
// itself for groups and for nested scenes. Sources are compared by pointer.
bool sceneHoldsSource(obs_scene_t *scene, obs_source_t *target)
{
    struct Search {
        obs_source_t *target;
        bool found;
    } search{target, false};
    obs_scene_enum_items(
        scene,
        [](obs_scene_t *, obs_sceneitem_t *item, void *param) {
            auto *state = static_cast<Search *>(param);
            obs_source_t *source = obs_sceneitem_get_source(item);
            if (source == state->target) {
                state->found = true;
                // Returning false ends the enumeration, so the first match is enough.
                return false;
            }
            // A group needs its own branch: obs_scene_from_source accepts plain scenes and gives
            // null for a group's source.
            if (obs_sceneitem_is_group(item)) {
                state->found = sceneHoldsSource(obs_sceneitem_group_get_scene(item), state->target);
            } else {
                const char *id = obs_source_get_id(source);
                if (id && strcmp(id, "scene") == 0)
                    state->found = sceneHoldsSource(obs_scene_from_source(source), state->target);
            }
            return !state->found;
        },
        &search);
    return search.found;
}

} // namespace

// What ApplyDropOrder needs to know about a drop. first and last are the inclusive rows of the
// dragged block after the move; 0 and -1 stand for an empty block. rows is borrowed from the
// model, which is fine because the atomic update runs its callback before it returns.
struct SourceTree::DropOrder {
    bool groupDragged;
    obs_sceneitem_t *target;
    int first;
    int last;
    const QVector<OBSSceneItem> *rows;
};

void SourceTree::ClearDropLine()
{
    SetDropLine(-1, 0);
}

// Finds the row a drop refers to and the side of it. A point below the rows counts as below the
// last one: with 4 rows it gives row 3 and BelowItem. An empty list is the one case that returns
// false.
bool SourceTree::dropRow(const QPoint &pos, int &row, DropIndicatorPosition &indicator) const
{
    row = indexAt(pos).row();
    indicator = dropIndicatorPosition();
    if (row < 0) {
        if (Count() == 0)
            return false;
        row = Count() - 1;
        indicator = BelowItem;
    }
    return true;
}

// Works out which group a drop at pos would join. True with a null group means the top level;
// false means there is no place to drop. dropEvent applies the same rules again, so a change here
// must be made there too, or the drop line and the drop will disagree.
bool SourceTree::FindDropGroup(const QPoint &pos, OBSSceneItem &group)
{
    group = nullptr;
    const bool emptyArea = indexAt(pos).row() < 0;
    int row = -1;
    DropIndicatorPosition indicator = OnItem;
    if (!dropRow(pos, row, indicator))
        return false;
    obs_sceneitem_t *dropItem = m_model->items[row];
    obs_sceneitem_t *candidate =
        obs_sceneitem_is_group(dropItem) ? dropItem : obs_sceneitem_get_group(CurrentScene(), dropItem);
    // Above a group's header means in front of the whole group, so the rows stay at the top level.
    // On or below the header, or anywhere at a member, means into that group.
    if (!emptyArea && !(indicator == AboveItem && obs_sceneitem_is_group(dropItem)))
        group = candidate;
    const int destination = indicator == AboveItem ? row : row + 1;
    if (destination < 0 || destination > Count())
        return false;
    // A dragged group keeps a target group just when the row it would be inserted before belongs
    // to that same group. Below a group's last member the next row lies outside, so the drop falls
    // back to the top level instead of nesting one group in another.
    if (anyGroup(selectionModel()->selectedIndexes(), m_model->items)) {
        obs_sceneitem_t *there = destination < Count() ? m_model->items[destination].Get() : nullptr;
        if (!there || obs_sceneitem_get_group(CurrentScene(), there) != group.Get())
            group = nullptr;
    }
    return true;
}

// Checks every selected row before anything moves, so a drop is accepted or refused as a whole.
// rows must be the list the selection's indexes refer to.
bool SourceTree::CanMoveSelectionTo(obs_sceneitem_t *target, const QVector<OBSSceneItem> &rows) const
{
    struct Place {
        obs_sceneitem_t *group;
        bool visible;
    };
    // Maps each item of the scene to its group and that group's visibility in one pass, so the
    // loop below needs no search per row. Top-level items get a null group.
    std::map<obs_sceneitem_t *, Place> places;
    obs_scene_enum_items(
        CurrentScene(),
        [](obs_scene_t *, obs_sceneitem_t *item, void *param) {
            auto *map = static_cast<std::map<obs_sceneitem_t *, Place> *>(param);
            (*map)[item] = Place{nullptr, true};
            if (obs_sceneitem_is_group(item)) {
                struct Members {
                    std::map<obs_sceneitem_t *, Place> *map;
                    obs_sceneitem_t *group;
                } members{map, item};
                obs_sceneitem_group_enum_items(
                    item,
                    [](obs_scene_t *, obs_sceneitem_t *member, void *data) {
                        auto *state = static_cast<Members *>(data);
                        (*state->map)[member] = Place{state->group, obs_sceneitem_visible(state->group)};
                        return true;
                    },
                    &members);
            }
            return true;
        },
        &places);

    for (const QModelIndex &index : selectionModel()->selectedIndexes()) {
        if (index.row() < 0 || index.row() >= rows.size())
            continue;
        obs_sceneitem_t *item = rows[index.row()];
        const auto found = places.find(item);
        const Place place = found == places.end() ? Place{nullptr, false} : found->second;
        // Staying in the same group, or at the top level, is a mere reorder and passes even when
        // the group is hidden.
        if (place.group == target)
            continue;
        // A hidden group neither gives up members nor takes new ones.
        if (place.group && !place.visible)
            return false;
        if (target && !obs_sceneitem_visible(target))
            return false;
        // Putting a scene into a group that the scene itself holds would make it contain itself,
        // and rendering it would recurse.
        if (target && !SceneContainsSource(item, target))
            return false;
    }
    return true;
}

// True means item may go into group. Anything but a scene passes; a scene passes if the group's
// source is not nested in it at any depth. A group without a source passes, an item without a
// source or type id does not.
bool SourceTree::SceneContainsSource(obs_sceneitem_t *item, obs_sceneitem_t *group)
{
    obs_source_t *target = obs_sceneitem_get_source(group);
    if (!target)
        return true;
    obs_source_t *source = obs_sceneitem_get_source(item);
    const char *id = source ? obs_source_get_id(source) : nullptr;
    if (!id)
        return false;
    if (strcmp(id, "scene") != 0)
        return true;
    return !sceneHoldsSource(obs_scene_from_source(source), target);
}

void SourceTree::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->source() == this)
        ClearDropLine();
    QListView::dragEnterEvent(event);
}

void SourceTree::dragLeaveEvent(QDragLeaveEvent *event)
{
    ClearDropLine();
    QListView::dragLeaveEvent(event);
}

void SourceTree::dragMoveEvent(QDragMoveEvent *event)
{
    // The base handling first: it places the drop indicator that the rules read.
    QListView::dragMoveEvent(event);
    // Drags from elsewhere get the base handling alone; the rules below read this list's own
    // selection.
    if (event->source() != this || Count() == 0)
        return;
    OBSSceneItem group;
    if (!FindDropGroup(event->pos(), group))
        return;
    // Ignoring the event after the base handler has run overrides its answer, so the cursor shows
    // that the drop is refused here.
    if (!CanMoveSelectionTo(group, m_model->items)) {
        ClearDropLine();
        event->ignore();
        return;
    }
    int row = indexAt(event->pos()).row();
    DropIndicatorPosition indicator = dropIndicatorPosition();
    if (row < 0) {
        row = Count() - 1;
        indicator = BelowItem;
    } else {
        // When the indicator names one edge but the pointer is in the other half of the row, the
        // line stays where it was rather than jumping.
        const int middle = visualRect(m_model->index(row, 0)).center().y();
        if ((indicator == AboveItem && event->pos().y() > middle) ||
            (indicator == BelowItem && event->pos().y() < middle))
            return;
    }
    // OnItem shares the line below the row because such a drop also inserts at row + 1. The codes
    // are 2 for below, 1 for above and 0 for no line.
    if (indicator == OnItem || indicator == BelowItem)
        SetDropLine(row, 2);
    else if (indicator == AboveItem)
        SetDropLine(row, 1);
}

// Carries out a drop in a fixed order: find the target, check the rules, move the rows, write the
// order to libobs, then take away rows that a collapsed group hides. The refusals come before the
// first change, so a refused drop leaves rows and libobs as they were.
void SourceTree::dropEvent(QDropEvent *event)
{
    if (event->source() != this) {
        QListView::dropEvent(event);
        return;
    }
    tvc_ui_step(false, kSourceModule, "source tree", "Drop", __FILE__, __LINE__);
    ClearDropLine();

    QVector<OBSSceneItem> &rows = m_model->items;
    obs_scene_t *scene = CurrentScene();
    QModelIndexList indexes = selectionModel()->selectedIndexes();
    const bool emptyArea = indexAt(event->pos()).row() < 0;
    int row = -1;
    DropIndicatorPosition indicator = OnItem;
    if (!dropRow(event->pos(), row, indicator)) {
        QListView::dropEvent(event);
        return;
    }

    obs_sceneitem_t *dropItem = rows[row];
    obs_sceneitem_t *candidate = obs_sceneitem_is_group(dropItem) ? dropItem : obs_sceneitem_get_group(scene, dropItem);
    // Must be read before anything moves. The target below is either this candidate or null, so
    // the comparison at the end concerns the same group.
    const QStringList kindsBefore = candidate ? memberKinds(candidate) : QStringList();

    obs_sceneitem_t *target = nullptr;
    if (!emptyArea && !(indicator == AboveItem && obs_sceneitem_is_group(dropItem)))
        target = candidate;
    bool collapsedTarget = target && collapsedGroup(target);

    const int destination = indicator == AboveItem ? row : row + 1;
    if (destination < 0 || destination > rows.size()) {
        QListView::dropEvent(event);
        return;
    }
    const bool groupDragged = anyGroup(indexes, rows);
    if (groupDragged) {
        obs_sceneitem_t *there = destination < rows.size() ? rows[destination].Get() : nullptr;
        if (!there || obs_sceneitem_get_group(scene, there) != target) {
            target = nullptr;
            collapsedTarget = false;
        }
    }
    if (!CanMoveSelectionTo(target, rows)) {
        tvc_info(false, kSourceModule, __FILE__, __LINE__, 0, "There is an invalid drag in dropEvent");
        QListView::dropEvent(event);
        return;
    }
    // A group cannot go into a group, so the drop is given up if the fallback to the top level did
    // not apply.
    if (target && groupDragged) {
        QListView::dropEvent(event);
        return;
    }

    if (groupDragged) {
        // A dragged group takes all its member rows along.
        for (int i = int(indexes.size()) - 1; i >= 0; --i) {
            if (obs_sceneitem_get_scene(rows[indexes[i].row()]) != scene)
                indexes.removeAt(i);
        }
        for (int i = int(indexes.size()) - 1; i >= 0; --i) {
            obs_sceneitem_t *group = rows[indexes[i].row()];
            if (!obs_sceneitem_is_group(group))
                continue;
            obs_scene_t *groupScene = obs_sceneitem_group_get_scene(group);
            // Going from the last row up and inserting at i + 1 leaves the members in row order
            // behind their group. A collapsed group has no member rows, so nothing is added for
            // it.
            for (int r = int(rows.size()) - 1; r >= 0; --r) {
                if (obs_sceneitem_get_scene(rows[r]) == groupScene)
                    indexes.insert(i + 1, m_model->index(r, 0));
            }
        }
    }

    // Each move shifts other rows; persistent indexes follow the model's move notices, while plain
    // ones would point at the wrong rows after the first move.
    QList<QPersistentModelIndex> persistent;
    for (const QModelIndex &index : indexes)
        persistent.append(QPersistentModelIndex(index));
    auto byRow = [](const QPersistentModelIndex &a, const QPersistentModelIndex &b) { return a.row() < b.row(); };
    std::sort(persistent.begin(), persistent.end(), byRow);

    int r = destination;
    for (const QPersistentModelIndex &index : persistent) {
        const int from = index.row();
        const int to = r;
        // Qt wants the row to insert before, counted before the move; the vector wants the final
        // position. With A B C D, moving A (0) to 3 ends at position 2: B C A D. When the two come
        // out equal nothing moves, and beginMoveRows would refuse such a call.
        const int position = to > from ? to - 1 : to;
        if (position != from) {
            m_model->beginMoveRows(QModelIndex(), from, from, QModelIndex(), to);
            rows.move(from, position);
            m_model->endMoveRows();
        }
        // The next row goes right behind this one, so a scattered selection becomes one block.
        // Rows 0 and 3 of A B C D dropped at 2 give B A D C, the block being rows 1 to 2.
        r = index.row() + 1;
    }
    std::sort(persistent.begin(), persistent.end(), byRow);
    const int first = persistent.isEmpty() ? 0 : persistent.first().row();
    const int last = persistent.isEmpty() ? -1 : persistent.last().row();

    DropOrder order{groupDragged, target, first, last, &rows};
    // The flag is set for just as long as the update runs: the rows already stand in the new order
    // that libobs is about to get.
    m_reorderSuppressed = true;
    obs_scene_atomic_update(scene, ApplyDropOrder, &order);
    m_reorderSuppressed = false;

    // Members of a collapsed group have no rows. This has to wait until after the update, because
    // ApplyDropOrder reads the dragged items from these rows.
    if (collapsedTarget && last >= first) {
        m_model->beginRemoveRows(QModelIndex(), first, last);
        rows.remove(first, last - first + 1);
        m_model->endRemoveRows();
    }
    syncSignals();
    viewport()->update();

    event->accept();
    // Qt's item view removes the dragged rows itself when a drag ends as a move. They have already
    // been moved here, so the drop is reported as a copy.
    event->setDropAction(Qt::CopyAction);

    if (target) {
        const QStringList kindsAfter = memberKinds(target);
        if (kindsAfter.size() != kindsBefore.size())
            tvc_action_join_texts(kindsAfter);
    }
    emit itemsReorder();
    QListView::dropEvent(event);
}

// Turns the rows into the list libobs expects. Rows run from top to bottom and libobs from bottom
// to top, so each entry goes in at the front. A group is entered after its members and so ends up
// ahead of them: rows G, m1, m2, X become X, G, m2, m1.
void SourceTree::ApplyDropOrder(void *data, obs_scene_t *scene)
{
    const auto *drop = static_cast<const DropOrder *>(data);
    std::vector<obs_sceneitem_order_info> order;
    obs_sceneitem_t *lastGroup = nullptr;
    size_t insertAt = 0;

    // Ends the group in hand. A collapsed group's members have no rows, so they are read from
    // libobs and put in front, in their own order. Rows just dropped in stay behind them and so
    // land on top: members e1, e2 and dropped n1, n2 give G, e1, e2, n2, n1.
    auto close = [&]() {
        if (collapsedGroup(lastGroup)) {
            insertAt = 0;
            struct Members {
                std::vector<obs_sceneitem_order_info> *order;
                size_t *at;
                obs_sceneitem_t *group;
            } members{&order, &insertAt, lastGroup};
            obs_sceneitem_group_enum_items(
                lastGroup,
                [](obs_scene_t *, obs_sceneitem_t *member, void *param) {
                    auto *state = static_cast<Members *>(param);
                    state->order->insert(state->order->begin() + long(*state->at),
                                         obs_sceneitem_order_info{state->group, member});
                    ++*state->at;
                    return true;
                },
                &members);
        }
        order.insert(order.begin(), obs_sceneitem_order_info{nullptr, lastGroup});
    };

    const QVector<OBSSceneItem> &rows = *drop->rows;
    for (int i = 0; i < rows.size(); ++i) {
        obs_sceneitem_t *item = rows[i];
        if (obs_sceneitem_is_group(item)) {
            if (lastGroup)
                close();
            lastGroup = item;
            continue;
        }
        // Rows of the dragged block take the drop's target as their group, null for the top level.
        // With a group dragged, each item keeps the group libobs has for it.
        obs_sceneitem_t *group = !drop->groupDragged && i >= drop->first && i <= drop->last
                                     ? drop->target
                                     : obs_sceneitem_get_group(scene, item);
        if (lastGroup && lastGroup != group)
            close();
        lastGroup = group;
        order.insert(order.begin(), obs_sceneitem_order_info{group, item});
    }
    // A group at the end of the list has no following row to close it.
    if (lastGroup)
        close();
    obs_scene_reorder_items2(scene, order.data(), order.size());
}
