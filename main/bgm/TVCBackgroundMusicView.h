/*
 * Events and clicks enter through the slots. Private helpers turn a source name or a scene-item id
 * into an OBS object, send it a command, or fill a query from it, and other helpers bring the
 * player and the list rows up to date. The current source name and scene-item id together say
 * whose state the widgets show. Slower work has three worker objects, each paired with its own
 * thread. Before the view goes, the source signals have to be disconnected and those threads asked
 * to stop.
 */
#pragma once
// The background-music dock: shows and drives the playlist of one background-music source at a
// time. It keeps no playlist of its own: it reads the source's state through its private-data
// query, mirrors it in the playlist view and changes it only by commands to the source.

#include "TVCBgmItemData.h"
#include "TVCBgmSources.h"
#include "TVCDialogView.h"
#include "tvc-frontend-api.h"

#include <QModelIndex>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <obs.hpp>

#include <atomic>
#include <cstdint>

// Only pointers to these classes appear below, so a declaration is enough here; code that creates,
// deletes or calls into them needs their full headers.
class CheckValidThread;
class DragInFrame;
class DragLabel;
class GetCoverThread;
class MediaSlider;
class QFrame;
class QLabel;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QState;
class QStateMachine;
class QThread;
class SendThread;
class TVCBgmDragView;
class TVCBgmItemCoverView;
class TVCLabel;
class TVCLoadingEvent;
class TVCToastMsgFrame;

class TVCBackgroundMusicView : public TVCDialogView {
    Q_OBJECT

public:
    // UnknownMode is the value m_playMode starts with, so a first switch to InOrderMode (0) or
    // RandomMode (1) differs from the stored mode. Q_ENUM lets Qt convert the values to and from
    // their names.
    enum PlayMode { InOrderMode = 0, RandomMode = 1, UnknownMode = 2 };
    Q_ENUM(PlayMode)

    explicit TVCBackgroundMusicView(QWidget *parent = nullptr, TVCDpiHelper dpiHelper = TVCDpiHelper());
    ~TVCBackgroundMusicView() override;

    // Every background-music item of the current scene gets the empty song (the source stops).
    void StopAllBgmSources();
    // OBS keeps a raw data pointer with each connected signal callback and does not notice when
    // the receiver dies, so connections have to be gone before the object they point to is
    // destroyed.
    void DisconnectSourceSignals();
    // The new name comes first. Both arguments are strings, so the compiler will not catch a swap.
    // The view remembers its source by name, and a rename leaves that copy stale until it is
    // replaced.
    void RenameSourceName(const QString &newName, const QString &oldName);
    bool IsUrlInPlayList(const QString &url) const;
    QVector<TVCBgmItemData> GetPlayListDatas() const;
    void SelectSource();

    // Name and scene-item id belong together: OBS allows one source to appear as several scene
    // items, so the name alone does not tell which of them is current.
    QString currentSourceName() const { return m_currentSourceName; }
    qulonglong currentSceneItem() const { return m_currentSceneItem; }
    PlayMode playMode() const { return m_playMode; }
    bool isLoading() const { return m_loading; }
    // Null until the list widget has been created. The pointer is lent: the caller must not delete
    // it.
    TVCBgmDragView *playListView() const { return m_playListWidget; }

    // The data object of a song, as the source reads it.
    static void FillItemSettings(obs_data_t *settings, const TVCBgmItemData &item);

    // How long the dock's teardown waits for its three workers together.
    static constexpr int kWorkerStopMs = 2000;
    // Schedules each worker's deletion and asks its thread to stop (a cover worker drops the
    // songs still queued), then waits for the threads together at most limitMs. Answers those
    // still running: a worker inside a stalled open, which the caller leaves to end on its own.
    static QList<QThread *> StopWorkers(const QList<QObject *> &workers, const QList<QThread *> &threads,
                                        int limitMs);

public slots:
    void AddSourceAndRefresh(QString sourceName, qulonglong sceneItem);
    void RemoveSourceAndRefresh(QString sourceName, qulonglong sceneItem);
    void RemoveBgmSourceList(BgmSourceVecType sourceList);
    void InitSourceSettingsData(QString sourceName, qulonglong sceneItem, bool createNew, bool setCurrent = false);
    void SetSourceSelect(QString sourceName, qulonglong sceneItem, bool selected);
    void SetSourceVisible(QString sourceName, qulonglong sceneItem, bool visible);
    void OnSceneChanged();
    // The OBSSource parameter holds its own reference during the call, but settings is a bare
    // pointer without one. The caller must keep the settings alive until the slot returns, which a
    // queued connection would not do by itself.
    void UpdateUIBySourceSettings(obs_data_t *settings, OBSSource source, qulonglong sceneItem, bool createNew);

    // ---- playback events and the player
    void OnMediaStateChanged(QString name, obs_media_state state);
    // The playback slots identify the source by name instead of by pointer, so a call that arrives
    // late cannot touch a freed source; the name may by then no longer be that of the current
    // source.
    void UpdateLoadUIState(QString name, bool load, bool isOpen);
    void UpdateLoadingStartState(QString sourceName);
    void UpdateLoadingEndState(QString sourceName);
    void UpdateStatuPlayling(QString name);
    void UpdatePlayingUIState(QString name);
    void UpdatePauseUIState(QString name);
    void UpdateStopUIState(QString name);
    void UpdateOpeningUIState(QString name);
    void OnUpdateOpeningUIState(QString name);
    void UpdateErrorUIState(QString name, bool gotoNextSongs);
    void OnMediaRestarted(QString name);
    void OnPropertiesChanged(QString name);
    void OnLoadFailed(QString name);
    void OnNoNetwork(QString toast, TVCBgmItemData data);
    void OnInvalidSongs(QString name);
    void OnRetryNetwork();
    void OnPlayButtonClicked();
    void OnPreButtonClicked();
    void OnNextButtonClicked();
    void SliderClicked(int val);
    void SliderReleased(int val);
    void SliderMoved(int val);
    void SetSliderPos();

    // ---- playlist editing
    void OnAddMusicBtnClicked();
    void OnLocalFileBtnClicked();
    void OnLibraryBtnClicked();
    void OnAddSourceBtnClicked();
    void OnAudioFileDraggedIn(QStringList paths);
    void OnAddCachePlayList(QVector<TVCBgmItemData> datas);
    void OnDelButtonClicked(TVCBgmItemData data);
    void OnPlayListItemRowChanged(int srcIndex, int destIndex);
    // A QModelIndex is meant for immediate use: once rows are moved, added or removed it may point
    // to another song, so it should not be stored.
    void OnPlayListItemDoublePressed(QModelIndex index);

signals:
    void RefreshSourceProperty(QString sourceName, bool disable = false);
    // The enum is written with its class name because Qt's string-based connections compare
    // parameter types as text.
    void PlayModeChanged(TVCBackgroundMusicView::PlayMode mode, bool ignoreUpdate = false);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    using TVCDialogView::onDpiChanged;
    // The using declaration above keeps the base class's other overloads visible, which this
    // override would otherwise hide.
    void onDpiChanged(double dpi, double oldDpi, bool firstShow) override;

private:
    void InitUI();
    void InitPlayModeMachine();
    void ConnectSignals();
    // Static because OBS takes a plain C callback; the object travels in data. Removing the
    // callback needs the same function and data pair that was registered.
    static void FrontendEvent(enum obs_frontend_event event, void *data);

    // ---- sources and commands
    OBSSource SourceByName(const QString &name) const;
    // The returned wrapper owns a reference, so the source stays alive while the caller holds it.
    // Test it for null before use.
    OBSSource SourceOfItem(qulonglong sceneItem) const;
    OBSSceneItem CurrentSceneItem(qulonglong sceneItem) const;
    bool IsCurrentSource(qulonglong sceneItem) const;
    void SendCommand(obs_source_t *source, obs_data_t *command) const;
    // The call returns nothing, so the answer comes back in the query object passed in, which
    // stays the caller's to release.
    void Query(obs_source_t *source, obs_data_t *query) const;
    TVCBgmItemData CurrentSongOf(obs_source_t *source) const;
    TVCBgmItemData GetCurrentUrl(qulonglong sceneItem) const;
    TVCBgmItemData GetCurrentUrlBySourceName(const QString &name) const;
    void SendPlayItem(obs_source_t *source, const TVCBgmItemData &item);
    // "bgm_enable" for the songs; nothing for none.
    void SendEnable(obs_source_t *source, const QVector<TVCBgmItemData> &songs) const;
    void RefreshPlayList(qulonglong sceneItem);
    void ResetForRemovedItem(const QString &name, qulonglong sceneItem);
    void OnCurrentPageChanged(int index);
    void SetPlayMode(PlayMode mode);
    void OnPlayModeEntered(PlayMode mode, bool ignoreUpdate);
    void SetLoop(qulonglong sceneItem, bool on);
    void OnLoopBtnClicked(qulonglong sceneItem, bool checked);
    void EmitRefreshSourceProperty();
    void SaveProject();

    // ---- the player
    void UpdatePlayerUI(qulonglong sceneItem, bool updateTime);
    void UpdateRowStatus(int row, const TVCBgmItemData &item);
    void UpdateAllRowStatus();
    void ResetPlayerUI();
    void SetControlsDisabled(bool disabled);
    void SetControlsEnabled(bool enabled);
    void Seek(int value);
    void StartLoadingTimer(int ms);
    void StopLoadingTimer();
    void StartProgressTimer();
    void StopProgressTimer();
    void CheckLoadingTimeout();
    void ShowToast(const QString &text);
    void LayoutToast();
    void SetCoverAnimation(bool on);
    void SetButtonProperty(QWidget *widget, const char *name, const QVariant &value);
    void SetLoadingRowStatus(int row, MediaStatus status, int frames);
    void EnsureCheckWorker();
    void EnsureCoverWorker();
    void EnsureSendWorker();
    void CheckUrlAvailable(const TVCBgmItemData &item);
    // "bgm_disable" for the song, which the source then skips; nothing for a song without URL.
    void DisableSong(const QString &name, const TVCBgmItemData &song);
    // The result carries the song it was asked about, since another song may have become current
    // while the check ran.
    void OnCheckFinished(TVCBgmItemData data, bool result);

    // ---- editing and covers
    void UpdateLoadingRow(const QString &name);
    void UpdatePlayListVisible(qulonglong sceneItem);
    void UpdateCover(const TVCBgmItemData &song);
    void RequestCoverImage(const TVCBgmItemData &song);
    // A QImage, unlike a QPixmap, may be created and handled outside the GUI thread, which suits a
    // cover loaded by a worker.
    void OnPreviewImage(QImage image, TVCBgmItemData song);
    void UpdateCoverPath(TVCBgmItemData song);
    void MoveWindowBy(const QPoint &point);

    static QString Text(const char *key);

    // state
    QString m_currentSourceName;
    qulonglong m_currentSceneItem = 0;
    PlayMode m_playMode = UnknownMode;
    // Atomic, so another thread may read or write it without a lock. The plain fields around it
    // have no such protection and belong to the view's own thread.
    std::atomic<bool> m_networkAvailable{true};
    bool m_loading = false;
    bool m_sliderHeld = false;
    // Rows count from 0, so -1 stands for no loading row and must not be used as an index.
    int m_loadingRow = -1;
    uint64_t m_loadingStart = 0;
    QString m_lastLocalFolder;
    QTimer m_progressTimer;
    QTimer m_loadingTimer;
    TVCLoadingEvent *m_spinner = nullptr;
    TVCToastMsgFrame *m_toast = nullptr;

    // Qt cannot move an object that has a parent to another thread, so a worker living on one is
    // not deleted as a child of the view; StopWorkers schedules its deletion instead.
    SendThread *m_sendWorker = nullptr;
    GetCoverThread *m_coverWorker = nullptr;
    CheckValidThread *m_checkWorker = nullptr;
    QThread *m_sendThread = nullptr;
    QThread *m_coverThread = nullptr;
    QThread *m_checkThread = nullptr;

    // InOrderMode and RandomMode each have a state below; UnknownMode has none.
    QStateMachine *m_machine = nullptr;
    QState *m_group = nullptr;
    QState *m_inOrder = nullptr;
    QState *m_random = nullptr;

    // the form
    QFrame *m_noSongFrame = nullptr;
    DragLabel *m_noSongLabel = nullptr;
    TVCBgmItemCoverView *m_coverLabel = nullptr;
    QFrame *m_infoframe = nullptr;
    QRadioButton *m_loopBtn = nullptr;
    QPushButton *m_preBtn = nullptr;
    QPushButton *m_playBtn = nullptr;
    QPushButton *m_loadingBtn = nullptr;
    QPushButton *m_nextBtn = nullptr;
    QPushButton *m_refreshBtn = nullptr;
    QLabel *m_currentTimeLabel = nullptr;
    MediaSlider *m_playingSlider = nullptr;
    QLabel *m_durationLabel = nullptr;
    QFrame *m_tabWidget = nullptr;
    TVCLabel *m_sourceNameLabel = nullptr;
    // QStackedWidget numbers its pages by position, so inserting or reordering pages changes the
    // index that belongs to each one.
    QStackedWidget *m_stackedWidget = nullptr;
    QWidget *m_playListPage = nullptr;
    QWidget *m_noSourcePage = nullptr;
    QFrame *m_playListFrame = nullptr;
    TVCBgmDragView *m_playListWidget = nullptr;
    DragInFrame *m_noPlayListFrame = nullptr;
    QFrame *m_buttonFrame = nullptr;
    QPushButton *m_addSourceBtn = nullptr;
    QPushButton *m_addMusicBtn = nullptr;
};

// Lets the enum travel in a QVariant; it has to stand outside the class, after the full
// definition.
Q_DECLARE_METATYPE(TVCBackgroundMusicView::PlayMode)
