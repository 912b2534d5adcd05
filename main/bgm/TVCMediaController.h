#pragma once
// The media playback bar under the preview: play, pause and restart, seeking, times or "LIVE",
// loop and a loading indicator for the one selected controllable media item; hidden otherwise.
// It also passes the network's state on to every controllable media source.

#include "TVCDpiHelper.h"
#include "tvc-frontend-api.h"

#include <QString>
#include <QWidget>

#include <obs.hpp>

#include <functional>

class MediaSlider;
class QLabel;
class QPushButton;
class QTimer;
class TVCLoadingEvent;

// What the bar asks of the main window, which registers it (the bar sits below it).
struct TVCMediaControllerHost {
    // The first selected item of the source list; null without one.
    std::function<OBSSceneItem()> currentSceneItem;
    // How many rows of the source list are selected.
    std::function<int()> countSelectedSourceItems;
};

class TVCMediaController : public QWidget {
    Q_OBJECT

public:
    explicit TVCMediaController(QWidget *parent = nullptr, TVCDpiHelper dpiHelper = TVCDpiHelper());
    ~TVCMediaController() override;

    void SetHost(const TVCMediaControllerHost &host);

    // Follows the item when it is the one selected controllable media item, else resets and hides.
    void UpdateForSceneItem(OBSSceneItem item);
    void UpdateForCurrentItem(obs_source_t *scene);
    void OnSceneItemVisibleChanged(OBSSceneItem item, bool visible);
    void OnSourceRemoved(OBSSceneItem item);
    // Re-centres the loading indicator.
    void ResizeLoadingButton();
    void NotifyNetworkState(bool connected);

    OBSSceneItem item() const { return m_item; }
    QString sourceName() const { return m_sourceName; }
    // "%02d:%02d:%02d" of whole seconds.
    static QString FormatTime(int64_t ms);

signals:
    void RefreshSourceProperty(QString sourceName);
    void visibleChanged(bool visible);

public slots:
    void on_playPauseButton_clicked();
    void on_loopButton_clicked();
    void SliderClicked(int val);
    void SliderReleased(int val);
    void SliderMoved(int val);
    void UpdateSliderPosition();
    void SetPlayingState();
    void SetPausedState();
    void SetRestartState();
    void SetEofState(QString name);
    void SetLoadState(bool load, obs_source_t *sourcePtr);
    void OnPropertiesChanged(QString name);
    void OnMediaStateChanged(QString name);
    void SetResetStatus();
    void UpdateControlsForInvalidDuration();
    void RefreshControllerAndShow();
    void ResetAndHide();
    void MediaSourceRenamed(QString name, obs_source_t *sourcePtr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void InitUI();
    void BindSource(const QString &name, OBSSceneItem item);
    void ConnectSourceSignals(obs_source_t *source);
    void DisconnectSourceSignals(obs_source_t *source);
    OBSSource FollowedSource() const;
    bool FollowedItemVisible() const;
    bool CheckShowable(obs_source_t *source);
    bool QueryMediaOpening(obs_source_t *source);
    bool QueryInvalidDuration(obs_source_t *source) const;
    void UpdateByMediaState();
    void UpdateTimeDisplay(obs_source_t *source);
    void SeekTo(int val);
    void SetLoopProperty(bool loop);
    void SetPlayingProperty(bool playing);
    void QueueUpdateForSceneItem(OBSSceneItem item);
    void WalkGroup(obs_sceneitem_t *group);

    static void FrontendEvent(enum obs_frontend_event event, void *data);
    static void OnSourcePropertiesChanged(void *data, calldata_t *params);
    static void OnSourceEof(void *data, calldata_t *params);
    static void OnSourceRenamed(void *data, calldata_t *params);
    static void OnSourceStateChanged(void *data, calldata_t *params);

    TVCMediaControllerHost m_host;
    QString m_sourceName;
    OBSSceneItem m_item;
    QTimer *m_timer = nullptr;
    bool m_dragging = false;
    bool m_groupVisible = false;
    QLabel *m_loadingBtn = nullptr;
    TVCLoadingEvent *m_spinner = nullptr;

    QPushButton *m_playPauseButton = nullptr;
    MediaSlider *m_slider = nullptr;
    QWidget *m_widgetTime = nullptr;
    QLabel *m_timerLabel = nullptr;
    QLabel *m_durationLabel = nullptr;
    QLabel *m_liveLabel = nullptr;
    QPushButton *m_loopButton = nullptr;
};
