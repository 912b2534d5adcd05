#pragma once
// The scene panel of the main window: the current collection's scenes as a grid of live or
// thumbnail tiles or as text rows, in the scene registry's order; it adds, selects, renames,
// deletes and reorders scenes, shows the on-air badges and keeps the transitions.

#include "TVCSceneItemView.h"

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <obs.hpp>

class QComboBox;
class QSpinBox;
class TVCSceneTransitionsView;
class TVCFloatScrollBarScrollArea;
class TVCScrollAreaContent;

class TVCSceneListView : public QFrame {
    Q_OBJECT

public:
    explicit TVCSceneListView(QWidget *parent = nullptr);
    ~TVCSceneListView() override;

    // 0 real-time grid, 1 thumbnail grid, 2 text rows; other values are ignored.
    void SetSceneDisplayMethod(int method);
    int GetSceneDisplayMethod() const { return m_displayMethod; }

    // Output and studio-mode changes: each queues a refresh of the badges.
    void OnLiveStatus(bool);
    void OnRecordStatus(bool);
    void OnStudioModeStatus(bool);
    void OnSceneSwitched();
    void SetStudioMode(bool studioMode) { OnStudioModeStatus(studioMode); }
    void SetLiveState(bool live) { OnLiveStatus(live); }
    void SetRecordState(bool record) { OnRecordStatus(record); }

    // The transitions live in the transitions dialog, which the panel creates and forwards to.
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
    // A scene went to the program.
    void OnSceneSwitched(obs_source_t *) { OnSceneSwitched(); }

    // Creates (or reuses) the tile of a scene, registers it and makes it current unless the
    // collection is loading.
    void AddSceneItem(const QString &name, obs_source_t *scene, bool loading);
    void AddSceneItem(const QString &name, obs_source_t *scene, const SignalContainer<OBSScene> &container,
                      bool loading);
    // Drops the named scene's tile after libobs removed the scene; a neighbour becomes current.
    void DeleteSceneItem(const QString &name);
    void SelectScene(const QString &name) { DeleteSceneItem(name); }
    // Places every tile for the current width and display method.
    void RefreshLayout(bool scrollToCurrent);
    void RefreshLayout(QWidget *, bool scrollToCurrent) { RefreshLayout(scrollToCurrent); }
    // Places the tiles and scales them for the panel's screen.
    void PlaceTiles(bool scrollToCurrent);
    void CreateSceneDisplays();
    // The tiles of the current collection whose scene name equals name.
    QList<TVCSceneItemView *> FindItems(const QString &name) const;
    // Whether a tile of the current collection shows the scene under that name.
    bool HasTile(const QString &name, const obs_source_t *scene) const;
    // Checks the name as the add and rename dialogs do; renames the scene when it is free.
    bool ApplySceneName(TVCSceneItemView *item, obs_source_t *scene, const QString &text);
    // Deletes every tile of the current collection.
    void ClearSceneItems();
    // Tiles of a collection that goes are kept, unseen, for the scenes of the next one (their
    // widgets and native displays are made once); beyond a few dozen they are destroyed.
    void KeepTiles(const QList<TVCSceneItemView *> &tiles);
    int keptTileCount() const { return int(m_keptTiles.size()); }
    // At exit: the kept tiles' displays go before libobs does, and no tile is kept from then on.
    void DropKeptTiles();
    TVCScrollAreaContent *content() const { return m_content; }
    TVCFloatScrollBarScrollArea *scrollArea() const { return m_scrollArea; }
    bool isRefreshTimerActive() const { return m_refreshTimer.isActive(); }

signals:
    void SceneRenameFinished();

public slots:
    TVCSceneItemView *GetCurrentItem() const;
    void SetCurrentItem(const TVCSceneItemView *item);
    void SetCurrentItem(QString name);
    void OnAddSceneButtonClicked();
    void OnSceneSwitchEffectBtnClicked();
    void OnDragFinished();
    void OnDeleteSceneButtonClicked(const TVCSceneItemView *item);
    void StartRefreshThumbnailTimer();
    void StopRefreshThumbnailTimer();
    void RefreshSceneThumbnail();
    void OnScrollBarVisibleChanged(bool visible);
    void OnMouseButtonClicked(const TVCSceneItemView *item);
    void OnModifySceneButtonClicked(const TVCSceneItemView *item);
    void OnFinishingEditName(QString text, TVCSceneItemView *item);
    void AsyncRefreshSceneBadge();
    void RefreshSceneBadge();

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    int m_displayMethod = 0;
    QTimer m_refreshTimer;
    TVCFloatScrollBarScrollArea *m_scrollArea = nullptr;
    TVCScrollAreaContent *m_content = nullptr;
    TVCSceneTransitionsView *m_transitionsView = nullptr;
    QList<TVCSceneItemView *> m_keptTiles;
    // Kept tiles rebound by a load whose badges are refreshed when the load places them.
    bool m_badgesStale = false;
    bool m_keepTiles = true;
};
