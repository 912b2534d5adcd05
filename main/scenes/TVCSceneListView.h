#pragma once
// The scene panel of the main window: its tiles, its display mode, the studio-mode and badge
// states that mark the tiles, and the transitions.

#include "TVCSceneItemView.h"

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QString>

#include <obs.hpp>

class QComboBox;
class QSpinBox;
class TVCSceneTransitionsView;

class TVCSceneListView : public QFrame {
    Q_OBJECT

public:
    explicit TVCSceneListView(QWidget *parent = nullptr);

    // 0 grid, 1 list, 2 text only; other values are ignored.
    void SetSceneDisplayMethod(int method);
    int GetSceneDisplayMethod() const { return m_displayMethod; }

    // Each state change queues a refresh of the scene badges.
    void SetStudioMode(bool studioMode);
    void SetLiveState(bool live);
    void SetRecordState(bool record);
    bool StudioMode() const { return m_studioMode; }
    bool LiveState() const { return m_live; }
    bool RecordState() const { return m_record; }
    void AsyncRefreshSceneBadge();
    int badgeRefreshCount() const { return m_badgeRefreshes; }

    // ---- trans: the transitions live in the transitions dialog, which the panel creates and
    // forwards to.
    TVCSceneTransitionsView *GetTransitionsView() const { return m_transitionsView; }
    OBSSource GetCurrentTransition() const;
    void SetCurrentTransition(obs_source_t *transition);
    QComboBox *GetTransitionCombobox() const;
    QSpinBox *GetTransitionDurationSpinBox() const;
    // 300 without the dialog.
    int GetTransitionDuration() const;
    void SetTransitionDuration(int duration);
    obs_source_t *FindTransition(const char *name) const;
    OBSSource GetTransition(int index) const;
    int GetTransitionCount() const;
    void InitTransition(obs_source_t *transition);
    void AddTransitions(const QList<OBSSource> &transitions);
    void EnableTransitionWidgets(bool enable);
    // The transitions as a collection file keeps them: the array read (or none), the fallback
    // transition, the duration and the current transition's name.
    void LoadTransitions(obs_data_array_t *transitions, obs_source_t *cutTransition, int duration,
                         const QString &currentName);
    OBSDataArray GetTransitionSaveArray() const;
    QString GetCurrentTransitionName() const;
    void ClearTransitions();
    // A scene goes to the program, studio mode switched: the badges follow.
    void OnSceneSwitched(obs_source_t *) { AsyncRefreshSceneBadge(); }
    void OnStudioModeStatus(bool studioMode) { SetStudioMode(studioMode); }

    // Creates the tile of a scene when the current collection has none of that name, registers it
    // with the scene list manager and makes it current unless the collection is loading.
    void AddSceneItem(const QString &name, obs_source_t *scene, bool loading);
    void AddSceneItem(const QString &name, obs_source_t *scene, const SignalContainer<OBSScene> &container,
                      bool loading);
    // Deletes the named scene's tile; when no tile is current afterwards, the neighbouring tile's
    // scene (the following one, else the preceding one) is made current; then saves.
    void SelectScene(const QString &name);
    // Recomputes the tiles' geometry; moves the scroll position only when asked.
    void RefreshLayout(QWidget *widget, bool moveScroll);
    void StopRefreshThumbnailTimer() {}
    // The tiles of the current collection whose scene name equals name.
    QList<TVCSceneItemView *> FindItems(const QString &name) const;
    // The tile marked current, or null.
    TVCSceneItemView *GetCurrentItem() const { return m_currentItem; }
    // Marks the tile current and tells the main window, whose current scene follows the tile.
    void SetCurrentItem(TVCSceneItemView *item);
    // Deletes every tile (the scene list manager's lists are emptied by their owner).
    void ClearSceneItems();

private:
    void onItemClicked(TVCSceneItemView *item);

    int m_displayMethod = 0;
    bool m_studioMode = false;
    bool m_live = false;
    bool m_record = false;
    bool m_badgeRefreshQueued = false;
    int m_badgeRefreshes = 0;
    QPointer<TVCSceneItemView> m_currentItem;
    TVCSceneTransitionsView *m_transitionsView = nullptr;
};
