#pragma once
// One row of the source list: the record SourceTreeDelegate paints from and the row's editor. It
// follows the libobs signals of its scene item and source, hands them to the list's thread, and
// writes the user's clicks back into libobs. It has no widget of its own: the delegate paints it
// and the list's one line edit renames it.

#include "SourceTree.h"

#include <QColor>
#include <QRect>
#include <QString>
#include <QVariant>

#include <obs.hpp>

#include <functional>
#include <vector>

class QFont;
class QPainter;

// The row's name: keeps its full text (name and name suffix) and paints it elided at the right,
// in the colour and weight of its status.
class SourceLabel {
public:
    void SetText(const QString &text) { m_text = text; }
    const QString &FullText() const { return m_text; }
    // The theme's status: "visible" or "invisible", a dot, "select" or "unselect".
    void SetStatus(bool visible, bool selected);
    QString Status() const;
    QColor TextColor() const;
    bool Bold() const { return m_selected; }
    // Left aligned and vertically centred in rect, indent pixels in from its left.
    void Paint(QPainter *painter, const QRect &rect, QFont font, int indent) const;

    static QColor TextColor(bool visible, bool selected);

private:
    QString m_text;
    bool m_visible = true;
    bool m_selected = false;
};

// A group row's expand toggle, checked while the group is collapsed: its place in the row, the
// picture the delegate paints and the hit test of a click.
struct SourceTreeSubItemCheckBox {
    QRect rect;
    bool checked = false;

    bool Contains(const QPoint &pos) const { return rect.contains(pos); }
    QString Picture(bool over) const;
};

class SourceTreeItem {
public:
    using RowKind = SourceTree::RowKind;
    using RowState = SourceTree::RowState;

    // The widths the row gives its gaps: after the name, between the toggles, after the padlock.
    struct Spacing {
        int name = 0;
        int toggles = 0;
        int end = 0;
    };

    SourceTreeItem(SourceTree *tree, OBSSceneItem item);
    ~SourceTreeItem();
    SourceTreeItem(const SourceTreeItem &) = delete;
    SourceTreeItem &operator=(const SourceTreeItem &) = delete;

    // The row's item (a new reference); none after Clear().
    OBSSceneItem SceneItem() const { return m_item; }
    RowKind Kind() const { return m_kind; }
    RowState State() const { return m_state; }
    bool ButtonsHidden() const { return m_buttonsHidden; }
    bool Selected() const { return m_selected; }
    // Read from libobs when first asked for, so that a reload makes no texts for rows never
    // shown.
    const SourceLabel &Label() const;
    const Spacing &ButtonSpacing() const { return m_spacing; }
    QColor Background(RowState state) const;

    // Cuts the libobs connections (a group's reorder stays) and drops the item.
    void Clear();
    void ConnectSceneSignals();
    void DisconnectSceneSignals();
    // A group, a top-level item or a member of a group; the connections follow a new kind.
    void RefreshKind(bool force);
    void SetSelected(bool selected);
    // "normal" hides the toggles; "hover" and "pressed" show them.
    void SetItemState(const QString &state);
    // mode 0: the default colours; 1: a preset, value its index; 2: value is a colour text.
    void SetBgColor(int mode, const QVariant &value);
    // The colour stored with the item ("color-preset" and "color").
    void LoadBgColor();
    void UpdateButtonSpacing();
    // Opens the list's rename editor over this row.
    void EnterEditMode();

    void VisibilityChanged(bool visible);
    void LockedChanged(bool locked);
    // The name given, followed by the source's name suffix.
    void Renamed(const QString &name);
    void RenamedExt();
    // The expand toggle: checked collapses the group.
    void ExpandClicked(bool checked);
    void Deselect();
    void OnSourceScrollShow(bool isShow);
    void UpdateNameColor(bool selected, bool visible);
    void UpdateIcon();
    // The eye: the row changes its look when libobs reports the change back.
    void OnVisibleClicked(bool visible);
    void OnLockedClicked(bool locked);
    static bool isDshowSourceChangedState(const obs_source_t *source);

    // libobs's handlers, on whichever thread raises the signal: they read the call data and hand
    // the rest to the list's thread. A scene's signals (removal, visibility, lock, deselect) and
    // a source's renames reach the rows through one connection per scene and per source that the
    // list keeps while any row of it is connected (data: the list); libobs looks each signal up
    // by name and scans its callbacks, so a connection per row would double a reload's time. A
    // group's reorder is the row's own (data: the row).
    static void OnRemovedSignal(void *data, calldata_t *params);
    static void OnVisibleSignal(void *data, calldata_t *params);
    static void OnLockedSignal(void *data, calldata_t *params);
    static void OnDeselectSignal(void *data, calldata_t *params);
    static void OnGroupReorderSignal(void *data, calldata_t *params);
    static void OnRenamedSignal(void *data, calldata_t *params);
    static void OnRenamedExtSignal(void *data, calldata_t *params);

private:
    struct Connection {
        // Held while connected: a source destroyed on libobs's own thread could not be
        // disconnected from any more.
        OBSSource owner;
        const char *signal = nullptr;
        signal_callback_t callback = nullptr;
    };
    void connectSignal(Connection &connection, obs_source_t *owner, const char *signal, signal_callback_t callback);
    void disconnectSignal(Connection &connection);
    // Runs action with the row of the call's item on the list's thread, if the list still shows
    // it.
    static void postTo(SourceTree *tree, calldata_t *params, std::function<void(SourceTreeItem &)> action);
    // Runs action with every row of the call's source on the list's thread (at once when called
    // there).
    static void postToSource(SourceTree *tree, calldata_t *params, std::function<void(SourceTreeItem &)> action);
    RowKind kindNow() const;
    void repaint() const;
    void uiStep(const QString &controls, const char *action) const;

    SourceTree *const m_tree;
    // Compared by the handlers, which run only while the row is connected.
    obs_sceneitem_t *const m_key;
    OBSSceneItem m_item;
    RowKind m_kind = RowKind::None;
    RowState m_state = RowState::Normal;
    bool m_selected = false;
    bool m_scrollVisible = false;
    bool m_buttonsHidden = true;
    bool m_built = false;
    Spacing m_spacing;
    // The name and the background stored with the item, read when first asked for.
    mutable SourceLabel m_label;
    mutable bool m_nameKnown = false;
    mutable QColor m_background[3];
    mutable bool m_backgroundKnown = false;
    Connection m_reorder;
    // The scene and the source whose connections the row joined, and whether as a member of a
    // group.
    OBSSource m_scene;
    OBSSource m_source;
    bool m_member = false;
};
