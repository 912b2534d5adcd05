#pragma once
// One row of the source list: icon, name, visibility and lock toggles, an indent for a group's
// member or an expand toggle for a group, drop lines, a background colour and an in-place rename
// editor. It follows libobs signals of its item through slots invoked by name.

#include <QCheckBox>
#include <QColor>
#include <QLabel>
#include <QString>
#include <QWidget>

#include <obs.hpp>

#include "VisibilityCheckBox.h"

class QBoxLayout;
class QLineEdit;
class QSpacerItem;
class SourceTree;

// A label painting its own full text, elided at the right.
class SourceLabel : public QLabel {
    Q_OBJECT

public:
    explicit SourceLabel(QWidget *parent = nullptr) : QLabel(parent) {}

    void SetText(const QString &text);
    QString FullText() const { return m_fullText; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QString m_fullText;
};

// The lock toggle and a group's expand toggle, drawn by the theme through their class names.
class LockedCheckBox : public QCheckBox {
    Q_OBJECT

public:
    explicit LockedCheckBox(QWidget *parent = nullptr) : QCheckBox(parent) {}
};

class SourceTreeSubItemCheckBox : public QCheckBox {
    Q_OBJECT

public:
    explicit SourceTreeSubItemCheckBox(QWidget *parent = nullptr) : QCheckBox(parent) {}
};

class SourceTreeItem : public QWidget {
    Q_OBJECT

    friend class SourceTree;

public:
    enum class Kind { None, Item, Group, Member };

    // dpi: the list's scale, when the caller knows it already.
    SourceTreeItem(SourceTree *tree, OBSSceneItem item, double dpi = 0);
    ~SourceTreeItem() override;

    // mode 0: the default colours; 1: a preset, value its index (0 to 7); 2: value is a colour
    // text ("#AARRGGBB" or a colour name; an unreadable one gives the defaults). The row's state becomes "normal". A null row is ignored.
    static void SetBgColor(QWidget *row, int mode, const QVariant &value);
    void SetBgColor(int mode, const QVariant &value);
    // "normal" hides the toggles; any other state shows them.
    static void SetItemState(QWidget *row, const QString &state);
    void SetItemState(const QString &state);
    // Back to the colour stored with the row's item; the row's state becomes "normal".
    static void ApplyStoredColor(QWidget *row);
    // Invalid outside 0 to 7.
    static QColor PresetColor(int index);
    // The background painted for the row's state ("normal", "hover" or "pressed").
    QColor BackgroundColor() const;

    void SetSelected(bool selected);
    bool IsSelected() const { return m_selected; }
    // 0 none, 1 above, 2 below.
    void SetDropLine(int where);
    void RefreshKind(bool force);
    Kind GetKind() const { return m_kind; }
    bool IsRenaming() const { return m_editor != nullptr; }
    OBSSceneItem SceneItem() const { return m_item; }
    OBSSceneItem sceneItem() const { return m_item; }
    void UpdateButtonSpacing();
    // The list's DPI pass: toggle spacing and drop-line height.
    void ApplyDpi(double dpi);

public slots:
    void Clear();
    void EnterEditMode();
    void ExitEditMode(bool save);
    void VisibilityChanged(bool visible);
    void LockedChanged(bool locked);
    void Renamed(QString name);
    void RenamedExt();
    void ExpandClicked(bool checked);
    void Deselect();
    void OnSourceScrollShow(bool isShow);
    void UpdateNameColor(bool selected, bool visible);
    void UpdateIcon();
    bool isDshowSourceChangedState(const obs_source_t *source);
    void OnVisibleClicked(bool visible);

protected:
    bool eventFilter(QObject *object, QEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // The background of each state: the defaults, or one colour for all three.
    struct Background {
        QColor normal;
        QColor hover;
        QColor pressed;
    };
    static Background backgroundFor(int mode, const QVariant &value);
    Background storedBackground() const;

    struct Connection {
        signal_handler_t *handler = nullptr;
        const char *signal = nullptr;
        signal_callback_t callback = nullptr;
        void *data = nullptr;
        // Held while connected: a source destroyed on libobs's own thread would signal a row that
        // could no longer disconnect from it.
        OBSSource owner;
        void disconnect();
    };

    void ConnectSourceSignals();
    void DisconnectSourceSignals();
    // Every libobs connection and reference goes now, not when the view deletes the row later.
    void releaseAll();
    void connectSignal(Connection &slot, obs_source_t *source, const char *signal, signal_callback_t callback);
    // The eye and the padlock are made when the row first shows them (on hover): most rows
    // never need them.
    void ensureToggles();
    void onLockClicked(bool checked);
    QString displayName() const;

    static void OnGroupReorderSignal(void *data, calldata_t *params);
    static void OnRenamedSignal(void *data, calldata_t *params);
    static void OnRenamedExtSignal(void *data, calldata_t *params);

    SourceTree *m_tree = nullptr;
    OBSSceneItem m_item;
    Kind m_kind = Kind::None;
    QSpacerItem *m_leadSpacer = nullptr;
    SourceTreeSubItemCheckBox *m_expand = nullptr;
    VisibilityCheckBox *m_visible = nullptr;
    LockedCheckBox *m_lock = nullptr;
    QBoxLayout *m_box = nullptr;
    QBoxLayout *m_column = nullptr;
    SourceLabel *m_label = nullptr;
    QLabel *m_iconLabel = nullptr;
    QLineEdit *m_editor = nullptr;
    // 0 none, 1 the line above, 2 the line below; painted m_lineHeight high.
    int m_dropLine = 0;
    int m_lineHeight = 1;
    QSpacerItem *m_nameSpacer = nullptr;
    QSpacerItem *m_toggleSpacer = nullptr;
    QSpacerItem *m_endSpacer = nullptr;

    // rename, rename_ext; the group's reorder outlives a disconnect.
    Connection m_sourceSignals[2];
    Connection m_reorder;
    Connection m_captureState;

    Background m_background;
    // The list's scale, from its last DPI pass.
    double m_dpi = 1.0;
    bool m_selected = false;
    bool m_scrollVisible = false;
    bool m_buttonsHidden = true;
};
