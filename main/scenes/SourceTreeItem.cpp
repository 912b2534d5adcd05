/*
 * Keeps the record behind one row of the source list: its kind, selection, colours, name and
 * spacing, which the delegate reads when it paints. Scene and source signals are shared through
 * the tree, which counts the rows that join and leave; their static callbacks receive the tree,
 * find the affected records on its thread and apply the change there. A group's reorder signal is
 * the exception, connected by the record itself. User actions travel the other way: they write to
 * libobs, and the signal that follows updates the rest of the record. Clear detaches a record from
 * libobs while its row may still exist.
 */
#include "SourceTreeItem.h"

#include "TVCDpiHelper.h"
#include "obs-ext-mainview.h"
#include "tracelog.h"

#include <QFontMetrics>
#include <QPainter>
#include <QThread>

#include <cstring>
#include <utility>

namespace {

constexpr const char *kSourceModule = "main/source";

// Null when the signal carries no item, which OnRemovedSignal uses to tell a scene's own removal
// from that of an item.
obs_sceneitem_t *callItem(calldata_t *params)
{
    return static_cast<obs_sceneitem_t *>(calldata_ptr(params, "item"));
}

} // namespace

// ---- name label and expand toggle

void SourceLabel::SetStatus(bool visible, bool selected)
{
    m_visible = visible;
    m_selected = selected;
}

QString SourceLabel::Status() const
{
    // Gives texts such as "visible.select" or "invisible.unselect".
    return QStringLiteral("%1.%2").arg(m_visible ? QStringLiteral("visible") : QStringLiteral("invisible"),
                                       m_selected ? QStringLiteral("select") : QStringLiteral("unselect"));
}

QColor SourceLabel::TextColor(bool visible, bool selected)
{
    // Selection picks yellow over white or grey, and a hidden item gets the darker shade of
    // either.
    if (visible)
        return selected ? QColor(0xef, 0xfc, 0x35) : QColor(0xff, 0xff, 0xff);
    return selected ? QColor(0x7a, 0x7f, 0x34) : QColor(0x66, 0x66, 0x66);
}

QColor SourceLabel::TextColor() const
{
    return TextColor(m_visible, m_selected);
}

void SourceLabel::Paint(QPainter *painter, const QRect &rect, QFont font, int indent) const
{
    // Bold goes on before the metrics are taken, because bold text is wider and would otherwise be
    // measured too short. The font is a copy, so the caller's stays as it was.
    font.setBold(m_selected);
    painter->setFont(font);
    painter->setPen(TextColor());
    // The indent narrows the room for the text as well: a rectangle 100 wide with an indent of 5
    // elides at 95.
    const QRect text = rect.adjusted(indent, 0, 0, 0);
    const QFontMetrics metrics(font);
    const QString shown = m_text.isEmpty() || metrics.horizontalAdvance(m_text) <= text.width()
                              ? m_text
                              : metrics.elidedText(m_text, Qt::ElideRight, text.width());
    painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter, shown);
}

QString SourceTreeSubItemCheckBox::Picture(bool over) const
{
    // A collapsed group under the pointer gives checkbox-checked-over.svg, as the delegate passes
    // the collapsed flag as checked.
    return QStringLiteral(":/images/checkbox-%1-%2.svg")
        .arg(checked ? QStringLiteral("checked") : QStringLiteral("unchecked"),
             over ? QStringLiteral("over") : QStringLiteral("normal"));
}

// ---- the row

SourceTreeItem::SourceTreeItem(SourceTree *tree, OBSSceneItem item)
    : m_tree(tree), m_key(item.Get()), m_item(std::move(item))
{
    // Has to precede SetItemState, which works out the spacing from it.
    m_scrollVisible = m_tree->ScrollBarShown();
    RefreshKind(false);
    // No report: the list reports a new row's selection through its selection change.
    m_selected = obs_sceneitem_selected(m_item);
    m_label.SetStatus(obs_sceneitem_visible(m_item), m_selected);
    SetItemState(QStringLiteral("normal"));
    m_built = true;
}

SourceTreeItem::~SourceTreeItem()
{
    // The reorder connection is ended separately because DisconnectSceneSignals leaves it alone.
    // It carries this record as its data, so it must not outlive it.
    DisconnectSceneSignals();
    disconnectSignal(m_reorder);
}

void SourceTreeItem::uiStep(const QString &controls, const char *action) const
{
    // The named array keeps the UTF-8 bytes alive for the length of the call below.
    const QByteArray text = controls.toUtf8();
    tvc_ui_step(false, kSourceModule, text.constData(), action, __FILE__, __LINE__);
}

void SourceTreeItem::repaint() const
{
    // A new row is painted with the list's next update.
    if (m_built)
        m_tree->updateRow(m_key);
}

QColor SourceTreeItem::Background(RowState state) const
{
    // Read on first use and kept until LoadBgColor drops it; SetBgColor fills the same three slots
    // with the colours of its choice.
    if (!m_backgroundKnown) {
        const SourceTree::Background background = SourceTree::storedBackground(m_item);
        m_background[int(RowState::Normal)] = background.normal;
        m_background[int(RowState::Hover)] = background.hover;
        m_background[int(RowState::Pressed)] = background.pressed;
        m_backgroundKnown = true;
    }
    return m_background[int(state)];
}

const SourceLabel &SourceTreeItem::Label() const
{
    // The name is fetched when first needed. Renamed sets it directly and marks it known, so a
    // later call here does not replace it.
    if (!m_nameKnown) {
        m_label.SetText(SourceTree::displayName(m_item));
        m_nameKnown = true;
    }
    return m_label;
}

void SourceTreeItem::Clear()
{
    // Clears the item but not m_key, so the record can still be found and repainted by its key.
    // Nothing here erases the row.
    DisconnectSceneSignals();
    m_item = nullptr;
}

// ---- libobs connections

void SourceTreeItem::connectSignal(Connection &connection, obs_source_t *owner, const char *signal,
                                   signal_callback_t callback)
{
    // Reusing a connection ends the old one first, so a record is not connected twice through it.
    disconnectSignal(connection);
    signal_handler_t *handler = obs_source_get_signal_handler(owner);
    if (!handler)
        return;
    signal_handler_connect(handler, signal, callback, this);
    // Holding the owner keeps its signal handler alive until disconnectSignal has used it. Without
    // a handler the connection stays empty, and disconnecting it does nothing.
    connection = Connection{OBSSource(owner), signal, callback};
}

void SourceTreeItem::disconnectSignal(Connection &connection)
{
    if (!connection.owner)
        return;
    // libobs matches a connection by signal, callback and data, so these have to be the very
    // values used to connect.
    signal_handler_disconnect(obs_source_get_signal_handler(connection.owner), connection.signal,
                              connection.callback, this);
    connection = Connection();
}

void SourceTreeItem::ConnectSceneSignals()
{
    if (!m_item)
        return;
    // Leaving before joining again keeps the tree's row counts balanced when a row changes its
    // kind or scene.
    DisconnectSceneSignals();
    obs_scene_t *scene = obs_sceneitem_get_scene(m_item);
    obs_source_t *source = obs_sceneitem_get_source(m_item);
    const bool group = obs_sceneitem_is_group(m_item);
    if (group)
        connectSignal(m_reorder, source, "reorder", OnGroupReorderSignal);
    // "remove", "item_remove", "item_visible", "item_locked", and "item_deselect" for a member.
    m_scene = OBSSource(obs_scene_get_source(scene));
    // The kind is set first (RefreshKind).
    m_member = !group && m_kind == RowKind::Member;
    // The member flag given here is stored in m_member, since leaving must pass the same one even
    // after m_kind has changed.
    if (m_scene)
        m_tree->joinScene(m_scene, m_member);
    // "rename" and "rename_ext".
    m_source = OBSSource(source);
    if (m_source)
        m_tree->joinSource(m_source);
}

void SourceTreeItem::DisconnectSceneSignals()
{
    // The null checks make a repeated call harmless, as when the destructor follows Clear.
    if (m_source) {
        m_tree->leaveSource(m_source);
        m_source = nullptr;
    }
    if (m_scene) {
        m_tree->leaveScene(m_scene, m_member);
        m_scene = nullptr;
    }
}

void SourceTreeItem::postTo(SourceTree *tree, calldata_t *params, std::function<void(SourceTreeItem &)> action)
{
    // libobs holds the item while it reports it.
    const OBSSceneItem item(callItem(params));
    if (!item)
        return;
    // The call is queued even on the tree's own thread, so the action runs after the signal has
    // returned. Qt drops it if the tree is destroyed first.
    QMetaObject::invokeMethod(
        tree,
        [tree, item, action = std::move(action)]() {
            // The row is looked up when the action runs, because it may have gone or been rebuilt
            // since the signal; then nothing happens.
            if (SourceTreeItem *row = tree->ItemOf(item))
                action(*row);
        },
        Qt::QueuedConnection);
}

void SourceTreeItem::OnRemovedSignal(void *data, calldata_t *params)
{
    auto *tree = static_cast<SourceTree *>(data);
    if (!callItem(params)) {
        // The scene itself goes: each of its rows is cleared.
        auto *scene = static_cast<obs_source_t *>(calldata_ptr(params, "source"));
        // The scene pointer is compared and not dereferenced, so it needs no reference of its own.
        // A row still holding the scene keeps that address from being reused.
        QMetaObject::invokeMethod(
            tree,
            [tree, scene]() {
                // Matching rows are gathered before the first is cleared, as Clear calls back into
                // the tree that owns the map being walked.
                std::vector<SourceTreeItem *> rows;
                for (auto &row : tree->m_rows) {
                    if (row.second.m_scene.Get() == scene)
                        rows.push_back(&row.second);
                }
                for (SourceTreeItem *row : rows)
                    row->Clear();
            },
            Qt::QueuedConnection);
        return;
    }
    postTo(tree, params, [](SourceTreeItem &shown) {
        // The tree pointer is copied out because Remove may destroy this record; shown must not be
        // touched after that call.
        SourceTree *tree = shown.m_tree;
        // The list still holds the item of every record.
        const OBSSceneItem removed(shown.m_key);
        // The list drops the row, and with it this record.
        tree->Remove(removed);
        // A fresh lookup finds the record only if its row survived the removal, and then detaches
        // it.
        if (SourceTreeItem *left = tree->ItemOf(removed))
            left->Clear();
    });
}

void SourceTreeItem::OnVisibleSignal(void *data, calldata_t *params)
{
    // Read now, since the signal's parameters are valid only during the call and the action runs
    // later.
    const bool visible = calldata_bool(params, "visible");
    postTo(static_cast<SourceTree *>(data), params, [visible](SourceTreeItem &shown) { shown.VisibilityChanged(visible); });
}

void SourceTreeItem::OnLockedSignal(void *data, calldata_t *params)
{
    const bool locked = calldata_bool(params, "locked");
    postTo(static_cast<SourceTree *>(data), params, [locked](SourceTreeItem &shown) { shown.LockedChanged(locked); });
}

void SourceTreeItem::OnDeselectSignal(void *data, calldata_t *params)
{
    postTo(static_cast<SourceTree *>(data), params, [](SourceTreeItem &shown) {
        // Only a member row hears its group's deselection.
        if (shown.m_member)
            shown.Deselect();
    });
}

void SourceTreeItem::OnGroupReorderSignal(void *data, calldata_t *)
{
    // Here the data is the group's record, not the tree, because connectSignal registers the
    // record itself.
    QMetaObject::invokeMethod(static_cast<SourceTreeItem *>(data)->m_tree, "ReorderItems", Qt::QueuedConnection);
}

void SourceTreeItem::postToSource(SourceTree *tree, calldata_t *params, std::function<void(SourceTreeItem &)> action)
{
    auto *called = static_cast<obs_source_t *>(calldata_ptr(params, "source"));
    if (!called)
        return;
    // One source can stand behind several rows, so the action runs for each record that holds it,
    // gathered first as above.
    auto run = [tree, action = std::move(action)](obs_source_t *source) {
        std::vector<SourceTreeItem *> rows;
        for (auto &row : tree->m_rows) {
            if (row.second.m_source.Get() == source)
                rows.push_back(&row.second);
        }
        for (SourceTreeItem *row : rows)
            action(*row);
    };
    // On the tree's own thread the rows change before the signal returns, unlike with postTo. From
    // another thread the work is queued and holds a reference to the source.
    if (QThread::currentThread() == tree->thread()) {
        run(called);
        return;
    }
    // libobs holds the source while it reports it.
    const OBSSource source(called);
    QMetaObject::invokeMethod(tree, [run, source]() { run(source); }, Qt::QueuedConnection);
}

void SourceTreeItem::OnRenamedSignal(void *data, calldata_t *params)
{
    // Copied into a QString so that the name survives until a queued action runs.
    const QString name = QString::fromUtf8(calldata_string(params, "new_name"));
    postToSource(static_cast<SourceTree *>(data), params, [name](SourceTreeItem &shown) { shown.Renamed(name); });
}

void SourceTreeItem::OnRenamedExtSignal(void *data, calldata_t *params)
{
    postToSource(static_cast<SourceTree *>(data), params, [](SourceTreeItem &shown) { shown.RenamedExt(); });
}

// ---- kind, state and look

SourceTreeItem::RowKind SourceTreeItem::kindNow() const
{
    // A cleared record keeps its last kind.
    if (!m_item)
        return m_kind;
    if (obs_sceneitem_is_group(m_item))
        return RowKind::Group;
    // An item inside a group belongs to the group's own scene, so it differs from the current
    // scene and counts as a member.
    return obs_sceneitem_get_scene(m_item) == m_tree->CurrentScene() ? RowKind::Item : RowKind::Member;
}

void SourceTreeItem::RefreshKind(bool force)
{
    const RowKind kind = kindNow();
    // A row moved from one group to another stays a member, so without force it would remain
    // joined to the old group's scene.
    if (!force && kind == m_kind)
        return;
    m_kind = kind;
    ConnectSceneSignals();
    repaint();
}

void SourceTreeItem::SetSelected(bool selected)
{
    // Updates the record at once but reports to the tree through a queued call. That call copies
    // its arguments, so OBSSceneItem must be a type Qt's meta-object system knows. A cleared
    // record counts as hidden and reports nothing.
    m_selected = selected;
    UpdateIcon();
    UpdateNameColor(selected, m_item && obs_sceneitem_visible(m_item));
    if (!m_item)
        return;
    // After the list finished its own update.
    QMetaObject::invokeMethod(m_tree, "OnSelectItemChanged", Qt::QueuedConnection, Q_ARG(OBSSceneItem, m_item),
                              Q_ARG(bool, selected));
}

void SourceTreeItem::SetItemState(const QString &state)
{
    // Text other than "normal" and "pressed" means hover. A pressed row keeps its toggles, so only
    // "normal" hides them, and the spacing has to be worked out after this flag.
    m_buttonsHidden = state == QLatin1String("normal");
    if (state == QLatin1String("pressed"))
        m_state = RowState::Pressed;
    else if (m_buttonsHidden)
        m_state = RowState::Normal;
    else
        m_state = RowState::Hover;
    UpdateButtonSpacing();
    repaint();
}

void SourceTreeItem::UpdateButtonSpacing()
{
    const double dpi = m_tree->Dpi();
    auto px = [dpi](int n) { return TVCDpiHelper::calculate(dpi, n); };
    // In unscaled units the gap at the right end is 10 or 20 with the toggles hidden and 20 or 30
    // with them shown, the smaller value applying while the scroll bar takes up room.
    if (m_buttonsHidden)
        m_spacing = Spacing{0, 0, px(m_scrollVisible ? 10 : 20)};
    else
        m_spacing = Spacing{px(5), px(10), px(m_scrollVisible ? 20 : 30)};
}

void SourceTreeItem::OnSourceScrollShow(bool isShow)
{
    // No repaint is requested here; the new spacing shows when the row is next painted.
    m_scrollVisible = isShow;
    UpdateButtonSpacing();
}

void SourceTreeItem::SetBgColor(int mode, const QVariant &value)
{
    // The chosen colours stay in the record and hide the stored one until LoadBgColor is called.
    const SourceTree::Background background = SourceTree::backgroundFor(mode, value);
    m_background[int(RowState::Normal)] = background.normal;
    m_background[int(RowState::Hover)] = background.hover;
    m_background[int(RowState::Pressed)] = background.pressed;
    m_backgroundKnown = true;
    SetItemState(QStringLiteral("normal"));
}

void SourceTreeItem::LoadBgColor()
{
    // Read again when the row is next painted.
    m_backgroundKnown = false;
    SetItemState(QStringLiteral("normal"));
}

void SourceTreeItem::UpdateNameColor(bool selected, bool visible)
{
    // SetStatus takes visible first and this method takes selected first; as both are bool, a swap
    // would compile unnoticed.
    m_label.SetStatus(visible, selected);
    repaint();
}

void SourceTreeItem::UpdateIcon()
{
    // The delegate reads the icon type as it paints.
    repaint();
}

bool SourceTreeItem::isDshowSourceChangedState(const obs_source_t *source)
{
    // A null source or a missing id gives false, and the id has to match exactly.
    const char *id = source ? obs_source_get_id(source) : nullptr;
    return id && strcmp(id, "dshow_input") == 0;
}

// ---- what libobs reports

void SourceTreeItem::VisibilityChanged(bool visible)
{
    UpdateIcon();
    // The label takes the reported value, while the eye is painted from libobs's current state.
    UpdateNameColor(m_selected, visible);
    if (m_item)
        emit m_tree->VisibleItemChanged(m_item, visible);
}

void SourceTreeItem::LockedChanged(bool)
{
    // The padlock is painted from libobs's state.
    repaint();
}

void SourceTreeItem::Renamed(const QString &name)
{
    obs_source_t *source = obs_sceneitem_get_source(m_item);
    if (!source)
        return;
    // The suffix is added to the reported name, not to the old text, so repeated renames do not
    // pile suffixes up.
    m_label.SetText(SourceTree::nameWithSuffix(name, source));
    m_nameKnown = true;
    repaint();
}

void SourceTreeItem::RenamedExt()
{
    obs_source_t *source = obs_sceneitem_get_source(m_item);
    // This signal's handler passes no name along, so the current one is read again and its suffix
    // rebuilt.
    if (source)
        Renamed(QString::fromUtf8(obs_source_get_name(source)));
}

void SourceTreeItem::Deselect()
{
    // Goes through the list's selection and leaves m_selected alone here.
    m_tree->SelectItem(m_item, false);
}

// ---- what the user does

void SourceTreeItem::OnVisibleClicked(bool visible)
{
    obs_source_t *source = obs_sceneitem_get_source(m_item);
    if (!source)
        return;
    uiStep(QStringLiteral("[%1 : %2] %3")
               .arg(QString::fromUtf8(obs_source_get_id(source)), QString::fromUtf8(obs_source_get_name(source)),
                    visible ? QStringLiteral("visible") : QStringLiteral("invisible")),
           "Click");
    // The label colour is not changed here: libobs reports the new visibility, and
    // VisibilityChanged applies it through the queue.
    obs_sceneitem_set_visible(m_item, visible);
    repaint();
}

void SourceTreeItem::OnLockedClicked(bool locked)
{
    if (!m_item)
        return;
    uiStep(QStringLiteral("source[%1] lock %2")
               .arg(Label().FullText(), locked ? QStringLiteral("checked") : QStringLiteral("unchecked")),
           "Click");
    obs_sceneitem_set_locked(m_item, locked);
    repaint();
}

void SourceTreeItem::ExpandClicked(bool checked)
{
    if (!obs_sceneitem_is_group(m_item))
        return;
    uiStep(QStringLiteral("group[%1] item expand").arg(Label().FullText()), "Click");
    OBSDataAutoRelease settings = obs_sceneitem_get_private_settings(m_item);
    // Stored before the member rows come or go, so a paint or rebuild during the change already
    // sees the new state. Checked means collapsed and takes the members out.
    obs_data_set_bool(settings, "collapsed", checked);
    if (checked)
        m_tree->m_model->RemoveGroupMembers(m_item);
    else
        m_tree->m_model->InsertGroupMembers(m_item);
    repaint();
}

void SourceTreeItem::EnterEditMode()
{
    if (!m_item)
        return;
    // Hides the toggles before the editor opens, which gives the name the width they occupied.
    SetItemState(QStringLiteral("normal"));
    m_tree->enterEditMode(m_tree->RowOf(m_key));
}
