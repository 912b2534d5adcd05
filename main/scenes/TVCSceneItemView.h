#pragma once
// One scene of the scene panel: a thumbnail with a name bar in the grid views, a text row in the
// text view; it renames its scene in place, marks the current scene, shows an on-air badge,
// starts the drag that reorders scenes and keeps its scene and the scene's signal connections.

#include <QFont>
#include <QFrame>
#include <QImage>
#include <QPoint>
#include <QString>

#include "TVCBasicMetaTypes.h"

#include <obs.hpp>

class QLabel;
class QLineEdit;
class QPushButton;
class TVCSceneDisplay;

class TVCSceneItemView : public QFrame {
    Q_OBJECT

public:
    TVCSceneItemView(const QString &name, obs_source_t *scene, int displayMethod = 0, QWidget *parent = nullptr);
    ~TVCSceneItemView() override;

    // The tile's scene, with its own reference.
    OBSSource GetScene() const { return m_scene; }
    const QString &GetName() const { return m_name; }
    bool Shows(const obs_source_t *scene) const { return m_scene.Get() == scene; }
    // Stores the name, shows it elided with the whole name as tool tip.
    void SetName(const QString &name);
    void SetCurrentFlag(bool current);
    bool IsCurrent() const { return m_current; }
    void SetDisplayMethod(int method);
    int GetDisplayMethod() const { return m_method; }
    void SetRenderFlag(bool render);
    void RefreshThumbnail();
    void RefreshBadge();
    // 0 none, 1 edit, 2 live, 3 record, 4 rehearsal, 5 normal.
    int GetBadge() const { return m_badge; }
    // The badge of a tile: liveState and recordState as the channel store keeps them.
    static int BadgeFor(bool studioMode, bool isProgram, bool isCurrent, int liveState, int recordState,
                        bool rehearsal);
    // The scene's signal connections, which end with the tile.
    void SetSignalContainer(const SignalContainer<OBSScene> &container) { m_container = container; }
    void CreateDisplay();
    // A tile kept for reuse lets go of its scene and its signals and leaves every mark; a kept
    // tile is then bound to another scene in place of making a new one. Its hidden widgets keep
    // the look of its last states until it is placed again (RestyleAfterRelease), so that a tile
    // current before and after is not restyled twice.
    void Release();
    void Rebind(const QString &name, obs_source_t *scene, const SignalContainer<OBSScene> &container);
    // A released tile placed again: its widgets take the look of its states, restyling those
    // that differ. Nothing for a tile not released since.
    void RestyleAfterRelease();
    void StartDrag(const QPoint &press, const QImage &picture);
    TVCSceneDisplay *display() const { return m_display; }
    bool IsEditing() const { return !m_notEditing; }

signals:
    void CurrentItemChanged(bool state);
    void MouseButtonClicked(TVCSceneItemView *item);
    void ModifyButtonClicked(TVCSceneItemView *item);
    void DeleteButtonClicked(TVCSceneItemView *item);
    void FinishingEditName(QString name, TVCSceneItemView *item);

public slots:
    void OnRenameOperation();
    void OnCurrentItemChanged(bool state);
    void OnMouseButtonClicked();
    void OnModifyButtonClicked();
    void OnDeleteButtonClicked();
    void OnFinishingEditName(bool cancel);
    void SetContentMargins(bool state);
    void OnCaptureImageFinished(QImage image);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The rename editors are made on first use, hidden, in the given place of the frame's layout.
    QLineEdit *makeEditor(QLineEdit *&editor, QWidget *frame, const char *name, int position);
    bool gridView() const { return m_method != 2; }
    QString GetElidedName() const;
    void applyHover(bool entered);
    void elide();

    // What a label's text was elided from: a tile kept for the next collection is often bound to
    // a scene of the same name, and measuring the text is most of a rebind.
    struct Elided {
        QString name;
        int width = -1;
        QFont font;
    };
    void elideLabel(QLabel *label, Elided &last);

    OBSSource m_scene;
    QString m_name;
    bool m_current = false;
    // Released: the widgets may still show the states before.
    bool m_styleStale = false;
    bool m_notEditing = true;
    bool m_dragWaiting = false;
    SignalContainer<OBSScene> m_container;
    QPoint m_press;
    int m_method = 0;
    int m_badge = 0;

    TVCSceneDisplay *m_display = nullptr;
    QWidget *m_editWidget = nullptr;
    QLabel *m_nameLabel = nullptr;
    QLineEdit *m_nameLineEdit = nullptr;
    QPushButton *m_modifyBtn = nullptr;
    QFrame *m_listFrame = nullptr;
    QLabel *m_badgeLabel = nullptr;
    QLabel *m_label = nullptr;
    Elided m_nameLabelElided;
    Elided m_labelElided;
    QLineEdit *m_lineEdit = nullptr;
    QPushButton *m_renameBtn = nullptr;
};
