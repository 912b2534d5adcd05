// The dock's player: media events of the sources, the buttons, times and seek slider, the row
// status, the loading time-out and what happens to a song that cannot play.
#include "TVCBackgroundMusicView.h"

#include "CheckValidThread.h"
#include "GetCoverThread.h"
#include "MediaSlider.h"
#include "SendThread.h"
#include "TVCAction.h"
#include "TVCBgmDataManager.h"
#include "TVCBgmDragView.h"
#include "TVCBgmItemCoverView.h"
#include "TVCBgmItemDelegate.h"
#include "TVCLoadingEvent.h"
#include "TVCMainWindow.h"
#include "TVCToastMsgFrame.h"
#include "frontkit-outputs.h"
#include "frontkit.h"
#include "obs-ext.h"
#include "obs-test-ext.h"
#include "tracelog.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>

#include <util/platform.h>

namespace {

const char *kModule = "main/bgm";
const char *kDefaultCover = ":/images/bgm/bgm-default.png";
// Ten seconds in nanoseconds, the unit of os_gettime_ns().
constexpr uint64_t kLoadingTimeoutNs = 10000000000ULL;

// Rounds down to whole seconds: 65999 ms is shown as 65 seconds.
QString timeText(int64_t ms)
{
    return TVCBgmDataManager::FormatDuration(static_cast<int>(ms / 1000));
}

} // namespace

// Qt does not re-evaluate style sheet rules by itself when a dynamic property changes, so the
// style is flushed after each change.
void TVCBackgroundMusicView::SetButtonProperty(QWidget *widget, const char *name, const QVariant &value)
{
    widget->setProperty(name, value);
    tvc_flush_style(widget);
}

// ---- media events

void TVCBackgroundMusicView::OnMediaStateChanged(QString name, obs_media_state state)
{
    if (!SourceByName(name))
        return;
    switch (state) {
    case OBS_MEDIA_STATE_PLAYING:
        UpdateStatuPlayling(name);
        break;
    case OBS_MEDIA_STATE_OPENING:
        UpdateOpeningUIState(name);
        break;
    case OBS_MEDIA_STATE_PAUSED:
        UpdatePauseUIState(name);
        break;
    case OBS_MEDIA_STATE_STOPPED:
        UpdateStopUIState(name);
        break;
    case OBS_MEDIA_STATE_ERROR:
        UpdateErrorUIState(name, true);
        break;
    case OBS_MEDIA_STATE_ENDED:
        // Offline, an online song ends when its stream drops: it fails as a stopped one does.
        if (!m_networkAvailable)
            UpdateStopUIState(name);
        break;
    default:
        break;
    }
}

// Ignored while offline, where failures are handled through the stop and error states instead.
void TVCBackgroundMusicView::UpdateLoadUIState(QString name, bool load, bool)
{
    if (!m_networkAvailable)
        return;
    if (name != m_currentSourceName) {
        m_loading = false;
        return;
    }
    if (load)
        UpdateLoadingStartState(name);
    else
        UpdateLoadingEndState(name);
}

// Frame count and position are static in the delegate, so there is one animation at a time for the
// whole list. Callers stop the loading timer before this call, since StopLoadingTimer resets
// m_loadingRow to -1, and start it afterwards.
void TVCBackgroundMusicView::SetLoadingRowStatus(int row, MediaStatus status, int frames)
{
    m_loadingRow = row;
    TVCBgmItemDelegate::SetFrameCount(frames);
    TVCBgmItemDelegate::ResetFrame(1);
    m_playListWidget->SetMediaStatus(row, status);
}

// The order matters. StopLoadingTimer clears m_loading and lets StartLoadingTimer take a new
// interval and start time, so the flag is set only after both. UpdatePlayerUI comes last because
// it reads the flag to swap the play button for the spinner.
void TVCBackgroundMusicView::UpdateLoadingStartState(QString)
{
    if (!m_networkAvailable)
        return;
    const int row = m_playListWidget->GetCurrentRow();
    if (row >= 0) {
        StopLoadingTimer();
        SetLoadingRowStatus(row, MediaStatusOpening, 8);
        StartLoadingTimer(200);
    }
    m_loading = true;
    UpdatePlayerUI(m_currentSceneItem, false);
}

// Leaves the loading display and shows what the source is really doing. With a current row,
// StopLoadingTimer clears m_loading, so UpdatePlayerUI brings the play button back.
void TVCBackgroundMusicView::UpdateLoadingEndState(QString sourceName)
{
    if (sourceName != m_currentSourceName || !m_networkAvailable)
        return;
    const int row = m_playListWidget->GetCurrentRow();
    if (row >= 0) {
        StopLoadingTimer();
        OBSSource source = SourceByName(sourceName);
        const obs_media_state state = source ? obs_source_media_get_state(source) : OBS_MEDIA_STATE_NONE;
        if (state == OBS_MEDIA_STATE_PLAYING) {
            // The same timer now runs for the playing animation, at 100 ms instead of 200.
            // CheckLoadingTimeout does not time it out, because the row is no longer marked as
            // opening.
            SetLoadingRowStatus(row, MediaStatusPlaying, 21);
            StartLoadingTimer(100);
        } else if (state == OBS_MEDIA_STATE_PAUSED) {
            // A paused row has no animation, so the timer stays stopped. In other states the row
            // keeps the status it had.
            m_playListWidget->SetMediaStatus(row, MediaStatusPaused);
        }
    }
    UpdatePlayerUI(m_currentSceneItem, false);
}

// Clears any loading state, marks the row as playing and unlocks the slider, which
// OnUpdateOpeningUIState had locked.
void TVCBackgroundMusicView::UpdatePlayingUIState(QString name)
{
    if (name != m_currentSourceName)
        return;
    const int row = m_playListWidget->GetCurrentRow();
    if (row >= 0) {
        StopLoadingTimer();
        SetLoadingRowStatus(row, MediaStatusPlaying, 21);
        StartLoadingTimer(100);
        m_playingSlider->SetHoverFlag(true);
        m_playingSlider->setEnabled(true);
    }
    UpdatePlayerUI(m_currentSceneItem, false);
    SetCoverAnimation(true);
}

// The display part returns early for a source that is not shown, but the "played" event is sent
// for that source's song too. Resuming after a pause reports the playing state again and so counts
// again.
void TVCBackgroundMusicView::UpdateStatuPlayling(QString name)
{
    UpdatePlayingUIState(name);
    const TVCBgmItemData song = GetCurrentUrlBySourceName(name);
    if (!song.title.isEmpty())
        tvc_send_action_event(ActionEvent(QStringLiteral("play"), QStringLiteral("talvoMusic"),
                                          QStringLiteral("played"), song.title));
}

// Stopping the loading timer halts the row's animation. The slider position is refreshed by
// UpdatePlayerUI, which handles the paused state.
void TVCBackgroundMusicView::UpdatePauseUIState(QString name)
{
    if (name != m_currentSourceName)
        return;
    StopLoadingTimer();
    const int row = m_playListWidget->GetCurrentRow();
    if (row >= 0)
        m_playListWidget->SetMediaStatus(row, MediaStatusPaused);
    UpdatePlayerUI(m_currentSceneItem, false);
    SetCoverAnimation(false);
}

// Handles a stop in two ways. For a source not shown, an online song is disabled in the source
// while offline. For the shown one, the song also gets a toast and an invalid row through
// OnNoNetwork, and then the player display goes back to "play".
void TVCBackgroundMusicView::UpdateStopUIState(QString name)
{
    if (name != m_currentSourceName) {
        // Offline, only an online song fails; a stopped local song stays playable.
        const TVCBgmItemData other = GetCurrentUrlBySourceName(name);
        if (!m_networkAvailable && !other.is_local_file)
            DisableSong(name, other);
        return;
    }
    const TVCBgmItemData song = m_playListWidget->GetCurrentData();
    if (!m_networkAvailable && !song.is_local_file && !song.title.isEmpty())
        OnNoNetwork(Text("Bgm.No.Network.Toast"), song);
    StopLoadingTimer();
    StopProgressTimer();
    SetButtonProperty(m_playBtn, "state", QStringLiteral("play"));
    m_playBtn->setToolTip(Text("Bgm.Play"));
    const int row = m_playListWidget->GetCurrentRow();
    // The row is read again because OnNoNetwork may just have disabled it; writing the normal
    // status would wipe out the invalid mark.
    if (row >= 0 && !m_playListWidget->GetData(row).is_disable)
        m_playListWidget->SetMediaStatus(row, MediaStatusNormal);
    UpdatePlayerUI(m_currentSceneItem, false);
    SetCoverAnimation(false);
}

// While a stream is running, the opened song is also passed to the send worker, for a source that
// is not shown as well. The queued call copies the song, so the worker does not share data with
// this thread.
void TVCBackgroundMusicView::UpdateOpeningUIState(QString name)
{
    OnUpdateOpeningUIState(name);
    TVCMainWindow *main = TVCMainWindow::Get();
    if (main && main->StreamingActive()) {
        EnsureSendWorker();
        QMetaObject::invokeMethod(m_sendWorker, "DoWork", Qt::QueuedConnection,
                                  Q_ARG(TVCBgmItemData, GetCurrentUrlBySourceName(name)));
    }
}

// The source gets its command even when it is not shown; the rest prepares the display for the new
// song.
void TVCBackgroundMusicView::OnUpdateOpeningUIState(QString name)
{
    OBSSource source = SourceByName(name);
    if (source) {
        OBSDataAutoRelease command = obs_data_create();
        obs_data_set_string(command, "method", "bgm_get_opening");
        SendCommand(source, command);
    }
    if (name != m_currentSourceName)
        return;
    // Has to come before UpdateCover below, since RequestCoverImage silently drops the request
    // when there is no worker.
    EnsureCoverWorker();
    const int row = m_playListWidget->GetCurrentRow();
    // Clears the mark of the row that is still current in the widget, before SetCurrentItem moves
    // on to the song the source has opened.
    if (row >= 0)
        m_playListWidget->SetMediaStatus(row, MediaStatusNormal);
    const TVCBgmItemData song = GetCurrentUrl(m_currentSceneItem);
    m_playingSlider->SetHoverFlag(false);
    // No seeking while the song opens; the slider is unlocked when it plays or pauses.
    m_playingSlider->setEnabled(false);
    m_playingSlider->setValue(0);
    m_currentTimeLabel->setText(QStringLiteral("00:00"));
    m_coverLabel->SetTitleAndProducer(song.title, song.producer);
    m_playListWidget->SetCurrentItem(song);
    SetCoverAnimation(false);
    UpdateCover(song);
    UpdatePlayerUI(m_currentSceneItem, false);
}

// Reports the restarted song to the statistics. The query object carries the request in and the
// answer out; if the source does not mark the song as current, nothing is sent.
void TVCBackgroundMusicView::OnMediaRestarted(QString name)
{
    OBSSource source = SourceByName(name);
    if (!source)
        return;
    OBSDataAutoRelease query = obs_data_create();
    obs_data_set_string(query, "method", "get_select_url");
    Query(source, query);
    if (!obs_data_get_bool(query, "is_current"))
        return;
    QVariantMap fields;
    fields.insert(QStringLiteral("categoryId"), QString::fromUtf8(obs_data_get_string(query, "group")));
    // Local files are reported as "user", all other songs as "talvo".
    fields.insert(QStringLiteral("type"),
                  obs_data_get_bool(query, "is_local_file") ? QStringLiteral("user") : QStringLiteral("talvo"));
    fields.insert(QStringLiteral("musicId"), QString::fromUtf8(obs_data_get_string(query, "music")));
    fields.insert(QStringLiteral("duration"), QString::fromUtf8(obs_data_get_string(query, "duration")));
    tvc_send_analog(8, fields);
}

void TVCBackgroundMusicView::OnPropertiesChanged(QString) {}

// ---- failures

void TVCBackgroundMusicView::UpdateErrorUIState(QString name, bool)
{
    if (name != m_currentSourceName) {
        OnInvalidSongs(name);
        return;
    }
    OnNoNetwork(Text(m_networkAvailable ? "Bgm.Songs.Invalid.Toast" : "Bgm.No.Network.Toast"),
                m_playListWidget->GetCurrentData());
    SetCoverAnimation(false);
}

// An empty name stands for the source shown. Loading is ended first so that the spinner and
// m_loading are cleared before the song is marked as failed.
void TVCBackgroundMusicView::OnLoadFailed(QString name)
{
    if (name.isEmpty())
        name = m_currentSourceName;
    UpdateLoadingEndState(name);
    UpdateErrorUIState(name, true);
}

// Marks the current row as invalid, tells the user and has the source skip the song. Used for real
// errors as well as for a missing network. With no source the state is NONE, and nothing happens.
void TVCBackgroundMusicView::OnNoNetwork(QString toast, TVCBgmItemData data)
{
    OBSSource source = SourceByName(m_currentSourceName);
    const obs_media_state state = source ? obs_source_media_get_state(source) : OBS_MEDIA_STATE_NONE;
    switch (state) {
    case OBS_MEDIA_STATE_PLAYING:
    case OBS_MEDIA_STATE_OPENING:
    case OBS_MEDIA_STATE_PAUSED:
    case OBS_MEDIA_STATE_STOPPED:
    case OBS_MEDIA_STATE_ERROR:
        break;
    case OBS_MEDIA_STATE_ENDED:
        // The dropped stream of an online song ends the media; a stop then changes nothing.
        if (m_networkAvailable)
            return;
        break;
    default:
        return;
    }
    // Read once and kept, as the calls below change the row's data and its current flag.
    const int row = m_playListWidget->GetCurrentRow();
    if (row < 0) {
        ResetPlayerUI();
        return;
    }
    // Works on a copy, so that data keeps its original values for the fallback at the end.
    TVCBgmItemData song = data;
    song.is_current = false;
    song.is_disable = true;
    m_playListWidget->SetItemData(row, song);
    m_playListWidget->SetMediaStatus(row, MediaStatusInvalid);
    // A missing network cannot be the reason for a local file, so it gets the invalid-song text
    // even when the caller passed the offline one.
    const QString text = song.is_local_file ? Text("Bgm.Songs.Invalid.Toast") : toast;
    ShowToast(QString(text).replace(QStringLiteral("%1"), song.title));
    StopLoadingTimer();
    StopProgressTimer();
    // A stopped source no longer names its song: the one shown is the one to disable.
    TVCBgmItemData named = GetCurrentUrlBySourceName(m_currentSourceName);
    DisableSong(m_currentSourceName, named.GetUrl().isEmpty() ? data : named);
}

// For sources not on display: no row, toast or timer is touched, only the source is told.
void TVCBackgroundMusicView::OnInvalidSongs(QString name)
{
    DisableSong(name, GetCurrentUrlBySourceName(name));
}

// Asks the source to disable the song and go on to the next one. A song without a URL is ignored,
// because URL and duration type are all the source gets to find the entry. The widget's row is the
// caller's job.
void TVCBackgroundMusicView::DisableSong(const QString &name, const TVCBgmItemData &song)
{
    OBSSource source = SourceByName(name);
    if (!source || song.GetUrl().isEmpty())
        return;
    OBSDataAutoRelease command = obs_data_create();
    obs_data_set_string(command, "method", "bgm_disable");
    obs_data_set_string(command, "music", song.GetUrl().toUtf8().constData());
    obs_data_set_string(command, "duration_type", QByteArray::number(song.duration_type).constData());
    obs_data_set_bool(command, "goto_next_songs", true);
    SendCommand(source, command);
}

// Gives disabled songs another chance once the network is back. Online songs are enabled at once,
// in a single command; local files are first checked by the worker and enabled one by one in
// OnCheckFinished.
void TVCBackgroundMusicView::OnRetryNetwork()
{
    if (!m_networkAvailable)
        return;
    OBSSource source = SourceOfItem(m_currentSceneItem);
    if (!source)
        return;
    QVector<TVCBgmItemData> reenable;
    const QVector<TVCBgmItemData> rows = m_playListWidget->GetAllData();
    for (int row = 0; row < rows.size(); ++row) {
        if (!rows[row].is_disable)
            continue;
        if (rows[row].is_local_file) {
            CheckUrlAvailable(rows[row]);
        } else {
            m_playListWidget->SetMediaStatus(row, MediaStatusNormal);
            reenable.append(rows[row]);
        }
    }
    SendEnable(source, reenable);
    UpdateAllRowStatus();
    SaveProject();
}

// ---- workers

void TVCBackgroundMusicView::EnsureCheckWorker()
{
    if (m_checkWorker)
        return;
    m_checkThread = new QThread;
    m_checkThread->setObjectName(QStringLiteral("bgm check"));
    m_checkWorker = new CheckValidThread;
    m_checkWorker->moveToThread(m_checkThread);
    connect(m_checkWorker, &CheckValidThread::checkFinished, this, &TVCBackgroundMusicView::OnCheckFinished,
            Qt::QueuedConnection);
    m_checkThread->start();
}

// The worker has two answers: the picture, which goes to the cover label, and the song with its
// path, which goes to the row and the source.
void TVCBackgroundMusicView::EnsureCoverWorker()
{
    if (m_coverWorker)
        return;
    m_coverThread = new QThread;
    m_coverThread->setObjectName(QStringLiteral("bgm cover"));
    m_coverWorker = new GetCoverThread;
    m_coverWorker->moveToThread(m_coverThread);
    connect(m_coverWorker, &GetCoverThread::GetPreviewImage, this, &TVCBackgroundMusicView::OnPreviewImage,
            Qt::QueuedConnection);
    connect(m_coverWorker, &GetCoverThread::Finished, this, &TVCBackgroundMusicView::UpdateCoverPath,
            Qt::QueuedConnection);
    m_coverThread->start();
}

// Unlike the other two workers, this one has no signal connected back to the view: songs are
// handed over and nothing is awaited.
void TVCBackgroundMusicView::EnsureSendWorker()
{
    if (m_sendWorker)
        return;
    m_sendThread = new QThread;
    m_sendThread->setObjectName(QStringLiteral("bgm send"));
    m_sendWorker = new SendThread;
    m_sendWorker->moveToThread(m_sendThread);
    m_sendThread->start();
}

// Returns at once; the answer comes through OnCheckFinished.
void TVCBackgroundMusicView::CheckUrlAvailable(const TVCBgmItemData &item)
{
    EnsureCheckWorker();
    QMetaObject::invokeMethod(m_checkWorker, "CheckUrlAvailable", Qt::QueuedConnection, Q_ARG(TVCBgmItemData, item));
}

// A failed check leaves the song disabled. The row is looked up again because the list may have
// changed while the worker was busy, and a song no longer listed gives a negative row.
void TVCBackgroundMusicView::OnCheckFinished(TVCBgmItemData data, bool result)
{
    if (!result)
        return;
    OBSSource source = SourceOfItem(m_currentSceneItem);
    if (!source)
        return;
    SendEnable(source, {data});
    const int row = m_playListWidget->GetRow(data);
    if (row >= 0)
        m_playListWidget->SetMediaStatus(row, MediaStatusNormal);
}

// ---- row status and the player display

void TVCBackgroundMusicView::UpdateRowStatus(int row, const TVCBgmItemData &item)
{
    OBSSource source = SourceByName(m_currentSourceName);
    MediaStatus status = MediaStatusNormal;
    if (!source) {
        status = MediaStatusNormal;
    } else if (item.is_disable) {
        status = MediaStatusInvalid;
    } else if (item.is_current) {
        switch (obs_source_media_get_state(source)) {
        case OBS_MEDIA_STATE_PLAYING:
            // While loading, the row already shows the opening animation; returning here leaves it
            // alone even if the source reports playing. The opening case below does the same.
            if (m_loading)
                return;
            status = MediaStatusPlaying;
            break;
        case OBS_MEDIA_STATE_OPENING:
            if (m_loading)
                return;
            status = MediaStatusOpening;
            break;
        case OBS_MEDIA_STATE_PAUSED:
            status = MediaStatusPaused;
            break;
        case OBS_MEDIA_STATE_ERROR:
            status = MediaStatusInvalid;
            break;
        default:
            status = MediaStatusNormal;
            break;
        }
    }
    m_playListWidget->SetMediaStatus(row, status);
}

void TVCBackgroundMusicView::UpdateAllRowStatus()
{
    const QVector<TVCBgmItemData> rows = m_playListWidget->GetAllData();
    for (int row = 0; row < rows.size(); ++row)
        UpdateRowStatus(row, rows[row]);
}

// Brings the whole player in line with the source's state. It resets the player when the source is
// gone, has no media state, is hidden in the scene or names no song. updateTime fills in times and
// slider while playing; without it they keep their values.
void TVCBackgroundMusicView::UpdatePlayerUI(qulonglong sceneItem, bool updateTime)
{
    if (!IsCurrentSource(sceneItem)) {
        if (!SourceOfItem(sceneItem) && sceneItem == m_currentSceneItem)
            ResetPlayerUI();
        return;
    }
    OBSSceneItem item = CurrentSceneItem(sceneItem);
    OBSSource source = SourceOfItem(sceneItem);
    const obs_media_state state = obs_source_media_get_state(source);
    if (state == OBS_MEDIA_STATE_NONE || !obs_sceneitem_visible(item)) {
        ResetPlayerUI();
        return;
    }
    const TVCBgmItemData song = GetCurrentUrl(sceneItem);
    if (song.title.isEmpty()) {
        ResetPlayerUI();
        return;
    }
    switch (state) {
    case OBS_MEDIA_STATE_PLAYING: {
        if (updateTime) {
            const int64_t position = obs_source_media_get_time(source);
            const int64_t length = obs_source_media_get_duration(source);
            m_currentTimeLabel->setText(timeText(position));
            m_durationLabel->setText(timeText(length));
            // Multiplies before dividing, as position / length alone would be 0 in whole numbers.
            // With a maximum of 1000, 30000 ms of 120000 ms gives 250. The product is 64-bit
            // because position is. A length of 0 is skipped to avoid dividing by zero.
            if (length > 0)
                m_playingSlider->setValue(static_cast<int>(m_playingSlider->maximum() * position / length));
        }
        m_playingSlider->SetHoverFlag(true);
        m_playingSlider->setEnabled(true);
        StartProgressTimer();
        SetButtonProperty(m_playBtn, "state", QStringLiteral("pause"));
        m_playBtn->setToolTip(Text("Bgm.Pause"));
        break;
    }
    case OBS_MEDIA_STATE_OPENING:
        m_playingSlider->SetHoverFlag(false);
        m_playingSlider->setEnabled(false);
        m_currentTimeLabel->setText(QStringLiteral("00:00"));
        // Uses the length stored with the song, in seconds, because the media is still opening.
        m_durationLabel->setText(TVCBgmDataManager::FormatDuration(song.GetDuration()));
        m_playingSlider->setValue(0);
        break;
    case OBS_MEDIA_STATE_PAUSED:
        m_playingSlider->SetHoverFlag(true);
        m_playingSlider->setEnabled(true);
        StopProgressTimer();
        // The progress timer is stopped, so times and slider are set once here to match the paused
        // position.
        SetSliderPos();
        SetButtonProperty(m_playBtn, "state", QStringLiteral("play"));
        m_playBtn->setToolTip(Text("Bgm.Play"));
        break;
    default:
        break;
    }
    // Play button and spinner button share one place, so one is hidden whenever the other is
    // shown.
    if (m_loading) {
        m_spinner->startLoadingTimer(m_loadingBtn, 100);
        m_playBtn->hide();
        m_loadingBtn->show();
    } else {
        m_spinner->stopLoadingTimer();
        m_loadingBtn->hide();
        m_playBtn->show();
    }
    m_coverLabel->SetTitleAndProducer(song.title, song.producer);
    // Enables the buttons but leaves the slider as the switch above set it, so it stays locked
    // while a song opens.
    SetControlsDisabled(false);
    SetCoverAnimation(state == OBS_MEDIA_STATE_PLAYING);
    m_playingSlider->setMinimum(0);
}

// The state without a playable song. Stopping the loading timer also clears m_loading, so a later
// UpdatePlayerUI does not bring the spinner back by mistake.
void TVCBackgroundMusicView::ResetPlayerUI()
{
    m_currentTimeLabel->setText(QStringLiteral("00:00"));
    m_durationLabel->setText(QStringLiteral("00:00"));
    m_playingSlider->setValue(0);
    StopLoadingTimer();
    StopProgressTimer();
    m_loadingBtn->hide();
    m_playBtn->show();
    SetButtonProperty(m_playBtn, "state", QStringLiteral("play"));
    SetControlsDisabled(true);
}

void TVCBackgroundMusicView::SetControlsDisabled(bool disabled)
{
    const QString status = disabled ? QStringLiteral("disable") : QStringLiteral("enable");
    // The casts are needed because the buttons may differ in type, and a braced list in a range
    // loop must have a single element type.
    for (QWidget *widget : {static_cast<QWidget *>(m_refreshBtn), static_cast<QWidget *>(m_playBtn),
                            static_cast<QWidget *>(m_preBtn), static_cast<QWidget *>(m_nextBtn),
                            static_cast<QWidget *>(m_loopBtn)})
        SetButtonProperty(widget, "status", status);
    // The empty frame and the cover exclude each other. The cover falls back to the default when
    // hidden, so an old picture does not flash up with the next song.
    m_noSongFrame->setVisible(disabled);
    m_coverLabel->setVisible(!disabled);
    if (disabled)
        m_coverLabel->SetCoverPath(QString::fromLatin1(kDefaultCover));
    SetControlsEnabled(!disabled);
}

void TVCBackgroundMusicView::SetControlsEnabled(bool enabled)
{
    for (QWidget *widget :
         {static_cast<QWidget *>(m_loopBtn), static_cast<QWidget *>(m_preBtn), static_cast<QWidget *>(m_playBtn),
          static_cast<QWidget *>(m_loadingBtn), static_cast<QWidget *>(m_nextBtn),
          static_cast<QWidget *>(m_refreshBtn), static_cast<QWidget *>(m_currentTimeLabel),
          static_cast<QWidget *>(m_durationLabel)})
        widget->setEnabled(enabled);
    // The slider is only locked here, never unlocked, because that depends on the media state and
    // is decided in UpdatePlayerUI.
    if (!enabled)
        m_playingSlider->setEnabled(false);
}

void TVCBackgroundMusicView::SetCoverAnimation(bool on)
{
    m_coverLabel->SetPlaying(on);
}

// ---- transport

void TVCBackgroundMusicView::OnPlayButtonClicked()
{
    OBSSource source = SourceByName(m_currentSourceName);
    if (!source)
        return;
    switch (obs_source_media_get_state(source)) {
    case OBS_MEDIA_STATE_NONE:
    case OBS_MEDIA_STATE_STOPPED:
    case OBS_MEDIA_STATE_ENDED:
        tvc_ui_step(false, kModule, "Music Playlist Playing Button", "Click", __FILE__, __LINE__);
        obs_source_media_restart(source);
        break;
    case OBS_MEDIA_STATE_PLAYING:
        tvc_ui_step(false, kModule, "Music Playlist Pause Button", "Click", __FILE__, __LINE__);
        // The second argument means "pause": true halts playback, false resumes it.
        obs_source_media_play_pause(source, true);
        break;
    case OBS_MEDIA_STATE_PAUSED:
        tvc_ui_step(false, kModule, "Music Playlist Playing Button", "Click", __FILE__, __LINE__);
        obs_source_media_play_pause(source, false);
        break;
    default:
        break;
    }
}

void TVCBackgroundMusicView::OnPreButtonClicked()
{
    tvc_ui_step(false, kModule, "Pre Button", "Click", __FILE__, __LINE__);
    if (OBSSource source = SourceOfItem(m_currentSceneItem))
        obs_source_media_previous(source);
}

void TVCBackgroundMusicView::OnNextButtonClicked()
{
    tvc_ui_step(false, kModule, "Next Button", "Click", __FILE__, __LINE__);
    if (OBSSource source = SourceOfItem(m_currentSceneItem))
        obs_source_media_next(source);
}

// ---- progress and seeking

void TVCBackgroundMusicView::SetSliderPos()
{
    OBSSource source = SourceByName(m_currentSourceName);
    if (!source)
        return;
    const obs_media_state state = obs_source_media_get_state(source);
    OBSSceneItem item = CurrentSceneItem(m_currentSceneItem);
    if ((state != OBS_MEDIA_STATE_PLAYING && state != OBS_MEDIA_STATE_PAUSED) || !item || !obs_sceneitem_visible(item)
        || !obs_source_media_is_update_done(source))
        return;
    const int64_t position = obs_source_media_get_time(source);
    const int64_t length = obs_source_media_get_duration(source);
    m_currentTimeLabel->setText(timeText(position));
    m_durationLabel->setText(timeText(length));
    // While the user holds the slider, the labels go on but the handle is left alone, or it would
    // jump away under the mouse.
    if (!m_sliderHeld && length > 0)
        m_playingSlider->setValue(static_cast<int>(m_playingSlider->maximum() * position / length));
}

// Turns a slider value into a time: value 250 of 1000 in a song of 120000 ms seeks to 30000 ms.
// Without a known length nothing happens. The label is set at once instead of waiting for the next
// progress update.
void TVCBackgroundMusicView::Seek(int value)
{
    OBSSource source = SourceByName(m_currentSourceName);
    if (!source)
        return;
    const int64_t length = obs_source_media_get_duration(source);
    if (length <= 0)
        return;
    const auto position = static_cast<int64_t>(double(length) * value / m_playingSlider->maximum());
    obs_source_media_set_time(source, position);
    m_playingSlider->setValue(value);
    m_currentTimeLabel->setText(timeText(position));
}

void TVCBackgroundMusicView::SliderClicked(int val)
{
    tvc_ui_step(false, kModule, "Music playlist slider", "Click", __FILE__, __LINE__);
    // Set before seeking, so that SetSliderPos does not move the handle until SliderReleased
    // clears the flag.
    m_sliderHeld = true;
    Seek(val);
}

void TVCBackgroundMusicView::SliderMoved(int val)
{
    Seek(val);
}

void TVCBackgroundMusicView::SliderReleased(int)
{
    m_sliderHeld = false;
}

// ---- timers

void TVCBackgroundMusicView::StartProgressTimer()
{
    if (!m_progressTimer.isActive())
        m_progressTimer.start();
}

void TVCBackgroundMusicView::StopProgressTimer()
{
    m_progressTimer.stop();
}

// Does nothing if the timer runs: interval and start time stay as they were. To change the speed
// or begin a new time-out, call StopLoadingTimer first.
void TVCBackgroundMusicView::StartLoadingTimer(int ms)
{
    if (m_loadingTimer.isActive())
        return;
    m_loadingTimer.start(ms);
    m_loadingStart = os_gettime_ns();
}

// m_loading is cleared even if the timer was not running, while row and start time are reset only
// together with a running timer.
void TVCBackgroundMusicView::StopLoadingTimer()
{
    m_loading = false;
    if (!m_loadingTimer.isActive())
        return;
    m_loadingTimer.stop();
    m_loadingRow = -1;
    m_loadingStart = 0;
}

// Moves the animation on by one frame and watches the time limit. A row of -1 means that nothing
// is animated.
void TVCBackgroundMusicView::CheckLoadingTimeout()
{
    if (m_loadingRow < 0)
        return;
    TVCBgmItemDelegate::AdvanceFrame();
    const TVCBgmItemData row = m_playListWidget->GetData(m_loadingRow);
    m_playListWidget->RepaintRow(m_loadingRow);
    // Only an opening row can time out; a playing one may animate for as long as the song lasts.
    // If loading began at 5 s, the first call at 15 s or later reports the failure.
    if (row.media_status == MediaStatusOpening && os_gettime_ns() - m_loadingStart >= kLoadingTimeoutNs) {
        tvc_info(false, kModule, __FILE__, __LINE__, 1, "Loading [%s] timeout.", row.title.toUtf8().constData());
        OnLoadFailed(m_currentSourceName);
    }
}

// ---- toast

void TVCBackgroundMusicView::ShowToast(const QString &text)
{
    m_toast->SetMessage(text);
    LayoutToast();
    m_toast->ShowMsg();
}

// The margin is scaled for the screen and taken off on both sides: with 10 pixels, a dock 300 wide
// gets a toast of 280.
void TVCBackgroundMusicView::LayoutToast()
{
    const int margin = TVCDpiHelper::calculate(this, 10);
    m_toast->SetShowWidth(width() - 2 * margin);
    m_toast->move(margin, TVCDpiHelper::calculate(this, 460));
}
