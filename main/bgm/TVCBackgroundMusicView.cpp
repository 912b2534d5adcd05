// The dock's form, its construction and teardown, the command channel to the sources, which
// source is current and the play-mode machine.
#include "TVCBackgroundMusicView.h"

#include "CheckValidThread.h"
#include "GetCoverThread.h"
#include "MediaSlider.h"
#include "SendThread.h"
#include "TVCApplication.h"
#include "TVCBgmDataManager.h"
#include "TVCBgmDragView.h"
#include "TVCBgmDragWidgets.h"
#include "TVCBgmItemCoverView.h"
#include "TVCLabel.h"
#include "TVCLoadingEvent.h"
#include "TVCMainView.h"
#include "TVCMainWindow.h"
#include "TVCNetworkMonitor.h"
#include "TVCToastMsgFrame.h"
#include "frontkit.h"
#include "obs-ext.h"
#include "obs-test-ext.h"
#include "tracelog.h"

#include <QCloseEvent>
#include <QDeadlineTimer>
#include <QFinalState>
#include <QHBoxLayout>
#include <QMetaEnum>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalTransition>
#include <QStackedWidget>
#include <QState>
#include <QStateMachine>
#include <QThread>
#include <QVBoxLayout>

#include <cstring>

namespace {

const char *kModule = "main/bgm";

} // namespace

QString TVCBackgroundMusicView::Text(const char *key)
{
    return TVCApplication::LocaleText(key);
}

// Builds the widgets first, because the play-mode machine and the signal connections both use
// buttons that InitUI() creates. The frontend callback is registered after them, so a scene event
// finds a complete dock.
TVCBackgroundMusicView::TVCBackgroundMusicView(QWidget *parent, TVCDpiHelper dpiHelper)
    : TVCDialogView(parent, dpiHelper)
{
    // The mode is registered under both spellings, since queued calls look an argument type up by
    // the name written in the signature.
    qRegisterMetaType<PlayMode>("PlayMode");
    qRegisterMetaType<PlayMode>("TVCBackgroundMusicView::PlayMode");
    qRegisterMetaType<BgmSourceVecType>("BgmSourceVecType");
    qRegisterMetaType<OBSSource>("OBSSource");
    qRegisterMetaType<obs_media_state>("obs_media_state");
    TVCBgmItemData::RegisterMetaTypes();

    InitUI();
    dpiHelper.setCss(this, QList<QByteArray>{QByteArrayLiteral("TVCBackgroundMusicView")});
    InitPlayModeMachine();
    m_progressTimer.setInterval(200);
    ConnectSignals();
    obs_frontend_add_event_callback(&TVCBackgroundMusicView::FrontendEvent, this);
    // The direct connection updates the flag at once, in the thread that emits the signal.
    // InitUI() has given it its starting value.
    connect(TVCNetworkMonitor::Instance(), &TVCNetworkMonitor::OnNetWorkStateChanged, this,
            [this](bool connected) { m_networkAvailable = connected; }, Qt::DirectConnection);

    setCloseEventCallback([this](QCloseEvent *) {
        hide();
        return false;
    });
}

// Cuts off the frontend callback first, so that no scene event arrives with a half-destroyed dock.
// The workers then get a limited time to end. A thread that has stopped is deleted here; one still
// running is left to delete itself, because destroying a running QThread aborts the program.
TVCBackgroundMusicView::~TVCBackgroundMusicView()
{
    obs_frontend_remove_event_callback(&TVCBackgroundMusicView::FrontendEvent, this);
    TVCBgmDataManager::Instance()->ClearCachePlayList();
    const QList<QThread *> threads{m_sendThread, m_coverThread, m_checkThread};
    const QList<QThread *> running =
        StopWorkers({m_sendWorker, m_coverWorker, m_checkWorker}, threads, kWorkerStopMs);
    for (QThread *thread : threads) {
        if (!thread)
            continue;
        if (running.contains(thread)) {
            // Its open gives up by itself (mi_open's own time-out); the thread then ends and
            // deletes itself, or the process ends first.
            tvc_info(false, kModule, __FILE__, __LINE__, 1, "bgm worker thread [%s] still busy at exit; left to end",
                     qPrintable(thread->objectName()));
            connect(thread, &QThread::finished, thread, &QObject::deleteLater);
            // It may have ended before the connection stood.
            if (!thread->isFinished())
                continue;
        }
        delete thread;
    }
}

// Asks all threads to stop, waits for them together and returns those that are still running at
// the limit. Null workers and threads are skipped, so it also serves a dock whose workers were not
// all created.
QList<QThread *> TVCBackgroundMusicView::StopWorkers(const QList<QObject *> &workers, const QList<QThread *> &threads,
                                                     int limitMs)
{
    for (QObject *worker : workers)
        if (worker)
            worker->deleteLater();
    for (QThread *thread : threads) {
        if (!thread)
            continue;
        // The interruption flag is what the cover worker looks at between songs; quit() alone
        // takes effect when the running slot returns. Every thread is told before any is waited
        // for, so they wind down side by side.
        thread->requestInterruption();
        thread->quit();
    }
    // One deadline covers all the threads. With a limit of 300 ms, a first thread that takes 200
    // leaves 100 for the rest, so the wait does not grow with the number of threads.
    const QDeadlineTimer deadline(limitMs);
    QList<QThread *> running;
    for (QThread *thread : threads)
        if (thread && !thread->wait(deadline))
            running << thread;
    return running;
}

// Lays the dock out from top to bottom: the "no song" notice or the cover, the time row and
// buttons, the source name, the stacked pages and the bottom buttons. Several of these are
// alternatives to each other, so the last part hides what does not belong to a dock without a
// source.
void TVCBackgroundMusicView::InitUI()
{
    setObjectName(QStringLiteral("TVCBackgroundMusicView"));
    QWidget *form = content();
    form->setObjectName(QStringLiteral("bgmContent"));
    resize(449, 859);
    auto *root = new QVBoxLayout(form);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    m_noSongFrame = new QFrame(form);
    m_noSongFrame->setObjectName(QStringLiteral("noSongFrame"));
    auto *noSongLayout = new QVBoxLayout(m_noSongFrame);
    m_noSongLabel = new DragLabel(m_noSongFrame);
    m_noSongLabel->setObjectName(QStringLiteral("noSongLabel"));
    m_noSongLabel->setAlignment(Qt::AlignCenter);
    m_noSongLabel->setText(Text("Bgm.No.Songs.Being.Played"));
    noSongLayout->addWidget(m_noSongLabel);
    root->addWidget(m_noSongFrame);

    m_coverLabel = new TVCBgmItemCoverView(form);
    m_coverLabel->setObjectName(QStringLiteral("coverLabel"));
    root->addWidget(m_coverLabel);

    m_infoframe = new QFrame(form);
    m_infoframe->setObjectName(QStringLiteral("infoframe"));
    m_infoframe->setCursor(Qt::ArrowCursor);
    auto *infoLayout = new QVBoxLayout(m_infoframe);
    auto *timeRow = new QHBoxLayout;
    m_currentTimeLabel = new QLabel(m_infoframe);
    m_currentTimeLabel->setObjectName(QStringLiteral("currentTimeLabel"));
    m_playingSlider = new MediaSlider(m_infoframe);
    m_playingSlider->setObjectName(QStringLiteral("playingSlider"));
    m_playingSlider->setOrientation(Qt::Horizontal);
    m_playingSlider->setRange(0, 1024);
    m_durationLabel = new QLabel(m_infoframe);
    m_durationLabel->setObjectName(QStringLiteral("durationLabel"));
    m_durationLabel->setText(QStringLiteral("00:00"));
    timeRow->addWidget(m_currentTimeLabel);
    timeRow->addWidget(m_playingSlider, 1);
    timeRow->addWidget(m_durationLabel);
    infoLayout->addLayout(timeRow);
    auto *buttonRow = new QHBoxLayout;
    m_loopBtn = new QRadioButton(m_infoframe);
    m_loopBtn->setObjectName(QStringLiteral("loopBtn"));
    m_loopBtn->setCheckable(true);
    // A radio button that is auto-exclusive cannot be switched off by clicking it again. This one
    // is used as an on/off switch for looping.
    m_loopBtn->setAutoExclusive(false);
    auto makeButton = [this](const char *name) {
        auto *button = new QPushButton(m_infoframe);
        button->setObjectName(QString::fromLatin1(name));
        return button;
    };
    m_preBtn = makeButton("preBtn");
    m_playBtn = makeButton("playBtn");
    m_loadingBtn = makeButton("loadingBtn");
    m_nextBtn = makeButton("nextBtn");
    m_refreshBtn = makeButton("refreshBtn");
    buttonRow->addWidget(m_loopBtn);
    // A stretch on either side keeps the transport buttons together in the middle, between the
    // loop button and the play-mode button.
    buttonRow->addStretch();
    buttonRow->addWidget(m_preBtn);
    buttonRow->addWidget(m_playBtn);
    buttonRow->addWidget(m_loadingBtn);
    buttonRow->addWidget(m_nextBtn);
    buttonRow->addStretch();
    buttonRow->addWidget(m_refreshBtn);
    infoLayout->addLayout(buttonRow);
    root->addWidget(m_infoframe);

    m_tabWidget = new QFrame(form);
    m_tabWidget->setObjectName(QStringLiteral("tabWidget"));
    auto *tabLayout = new QHBoxLayout(m_tabWidget);
    m_sourceNameLabel = new TVCLabel(m_tabWidget, true, true);
    m_sourceNameLabel->setObjectName(QStringLiteral("sourceNameLabel"));
    tabLayout->addWidget(m_sourceNameLabel);
    root->addWidget(m_tabWidget);

    m_stackedWidget = new QStackedWidget(form);
    m_stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    // This page holds two alternatives, the list itself and a frame with a hint that also accepts
    // dropped files. The stacked widget does not switch between those two; they are shown and
    // hidden one by one.
    m_playListPage = new QWidget(m_stackedWidget);
    m_playListPage->setObjectName(QStringLiteral("playListPage"));
    auto *pageLayout = new QVBoxLayout(m_playListPage);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    m_playListFrame = new QFrame(m_playListPage);
    m_playListFrame->setObjectName(QStringLiteral("playListFrame"));
    auto *listLayout = new QVBoxLayout(m_playListFrame);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setAlignment(Qt::AlignTop);
    m_playListWidget = new TVCBgmDragView(m_playListFrame);
    m_playListWidget->setObjectName(QStringLiteral("playListWidget"));
    listLayout->addWidget(m_playListWidget);
    pageLayout->addWidget(m_playListFrame);
    m_noPlayListFrame = new DragInFrame(m_playListPage);
    m_noPlayListFrame->setObjectName(QStringLiteral("noPlayListFrame"));
    auto *emptyLayout = new QVBoxLayout(m_noPlayListFrame);
    auto *noMusicIcon = new QLabel(m_noPlayListFrame);
    noMusicIcon->setObjectName(QStringLiteral("noMusicIconLabel"));
    noMusicIcon->setAlignment(Qt::AlignCenter);
    auto *noPlayList = new QLabel(Text("Bgm.Add.Free.Music.From.Library"), m_noPlayListFrame);
    noPlayList->setObjectName(QStringLiteral("noPlayListLabel"));
    noPlayList->setAlignment(Qt::AlignCenter);
    noPlayList->setWordWrap(true);
    emptyLayout->addStretch();
    emptyLayout->addWidget(noMusicIcon);
    emptyLayout->addWidget(noPlayList);
    emptyLayout->addStretch();
    pageLayout->addWidget(m_noPlayListFrame);
    m_stackedWidget->addWidget(m_playListPage);

    m_noSourcePage = new QWidget(m_stackedWidget);
    m_noSourcePage->setObjectName(QStringLiteral("noSourcePage"));
    auto *noSourceLayout = new QVBoxLayout(m_noSourcePage);
    auto *icon = new QLabel(m_noSourcePage);
    icon->setObjectName(QStringLiteral("iconLabel"));
    icon->setAlignment(Qt::AlignCenter);
    auto *notice = new QLabel(Text("Bgm.No.Free.Music"), m_noSourcePage);
    notice->setObjectName(QStringLiteral("noticeLabel"));
    notice->setWordWrap(true);
    notice->setAlignment(Qt::AlignCenter);
    notice->setContentsMargins(20, 0, 20, 0);
    noSourceLayout->addStretch();
    noSourceLayout->addWidget(icon);
    noSourceLayout->addWidget(notice);
    noSourceLayout->addStretch();
    m_stackedWidget->addWidget(m_noSourcePage);
    // The stretch factor gives the pages all the height left over when the dock is made taller.
    root->addWidget(m_stackedWidget, 1);

    m_buttonFrame = new QFrame(form);
    m_buttonFrame->setObjectName(QStringLiteral("buttonFrame"));
    auto *bottom = new QHBoxLayout(m_buttonFrame);
    m_addSourceBtn = new QPushButton(Text("Bgm.Add.Source"), m_buttonFrame);
    m_addSourceBtn->setObjectName(QStringLiteral("addSourceBtn"));
    m_addMusicBtn = new QPushButton(Text("Bgm.Add.Music"), m_buttonFrame);
    m_addMusicBtn->setObjectName(QStringLiteral("addMusicBtn"));
    bottom->addWidget(m_addSourceBtn);
    bottom->addWidget(m_addMusicBtn);
    root->addWidget(m_buttonFrame);

    // The initial state.
    m_currentTimeLabel->setText(QStringLiteral("00:00"));
    // The page-change signal is not connected yet at this point, so OnCurrentPageChanged() does
    // not run and the matching buttons and frames are set by hand below.
    m_stackedWidget->setCurrentWidget(m_noSourcePage);
    m_addSourceBtn->show();
    m_addMusicBtn->hide();
    m_playListFrame->hide();
    m_tabWidget->hide();
    m_loadingBtn->hide();
    m_preBtn->setToolTip(Text("Bgm.Previous"));
    m_nextBtn->setToolTip(Text("Bgm.Next"));
    m_loopBtn->setToolTip(Text("Bgm.Repeat"));
    m_refreshBtn->setToolTip(Text("Bgm.PlayInOrder"));
    m_spinner = new TVCLoadingEvent(this);
    m_toast = new TVCToastMsgFrame(this);
    m_toast->hide();
    ResetPlayerUI();
    SetButtonProperty(m_playBtn, "state", QStringLiteral("play"));
    m_playBtn->setToolTip(Text("Bgm.Play"));
    setAttribute(Qt::WA_AlwaysShowToolTips);
    setHasMaxResButton(true);
    setWindowTitle(Text("Bgm.Title"));
    connect(&m_loadingTimer, &QTimer::timeout, this, &TVCBackgroundMusicView::CheckLoadingTimeout,
            Qt::DirectConnection);
    // Just the starting value; later changes come through the monitor's signal connected in the
    // constructor.
    m_networkAvailable = TVCNetworkMonitor::Instance()->IsInternetAvailable();
}

// The mode button moves the machine between two states, and entering a state is what sends the
// mode to the source. A mode set by code cannot click the button, so PlayModeChanged stores the
// wanted state as the group's initial one and ends the machine, which then starts again in that
// state.
void TVCBackgroundMusicView::InitPlayModeMachine()
{
    m_machine = new QStateMachine(this);
    m_group = new QState(m_machine);
    m_inOrder = new QState(m_group);
    m_random = new QState(m_group);
    auto *final = new QFinalState(m_machine);
    m_group->setInitialState(m_inOrder);
    m_machine->setInitialState(m_group);
    m_inOrder->addTransition(m_refreshBtn, &QPushButton::clicked, m_random);
    m_random->addTransition(m_refreshBtn, &QPushButton::clicked, m_inOrder);
    // The mode set last is the one the machine enters when it starts again.
    connect(this, &TVCBackgroundMusicView::PlayModeChanged, this,
            [this](PlayMode mode) { m_group->setInitialState(mode == RandomMode ? m_random : m_inOrder); });
    // Placed on the group, the transition applies whichever of the two modes is active. The final
    // state is a direct child of the machine, so reaching it makes the machine emit finished.
    m_group->addTransition(this, &TVCBackgroundMusicView::PlayModeChanged, final);
    connect(m_inOrder, &QState::entered, this, [this]() {
        SetButtonProperty(m_refreshBtn, "playMode", QStringLiteral("inOrder"));
        OnPlayModeEntered(InOrderMode, false);
    });
    connect(m_random, &QState::entered, this, [this]() {
        SetButtonProperty(m_refreshBtn, "playMode", QStringLiteral("random"));
        OnPlayModeEntered(RandomMode, false);
    });
    // A mode set from outside: the machine starts again in the state of the stored mode.
    connect(m_machine, &QStateMachine::finished, this, [this]() {
        m_machine->setInitialState(m_group);
        m_machine->start();
    });
    // Starting takes effect from the event loop, so the first mode is entered after the
    // constructor has returned. In the same way, several mode changes made in one go end in one
    // start with the mode set last.
    m_machine->start();
}

// Joins the widgets to the dock's slots. It runs after InitUI() has set the initial page and
// hidden frames, so that setup does not set off the handlers.
void TVCBackgroundMusicView::ConnectSignals()
{
    connect(m_playBtn, &QPushButton::clicked, this, &TVCBackgroundMusicView::OnPlayButtonClicked);
    connect(m_preBtn, &QPushButton::clicked, this, &TVCBackgroundMusicView::OnPreButtonClicked);
    connect(m_nextBtn, &QPushButton::clicked, this, &TVCBackgroundMusicView::OnNextButtonClicked);
    // The clicked signal comes from the user and not from setChecked(), so showing a source's
    // stored loop state does not send the command a second time. The item is read at the time of
    // the click, not when the connection is made.
    connect(m_loopBtn, &QRadioButton::clicked, this,
            [this](bool checked) { OnLoopBtnClicked(m_currentSceneItem, checked); });
    connect(m_addMusicBtn, &QPushButton::clicked, this, &TVCBackgroundMusicView::OnAddMusicBtnClicked);
    connect(m_addSourceBtn, &QPushButton::clicked, this, &TVCBackgroundMusicView::OnAddSourceBtnClicked);
    connect(m_stackedWidget, &QStackedWidget::currentChanged, this, &TVCBackgroundMusicView::OnCurrentPageChanged);
    connect(m_coverLabel, &TVCBgmItemCoverView::CoverPressed, this, &TVCBackgroundMusicView::MoveWindowBy);
    connect(m_noSongLabel, &DragLabel::CoverPressed, this, &TVCBackgroundMusicView::MoveWindowBy);
    connect(m_playListWidget, &TVCBgmDragView::MouseDoublePressedSignal, this,
            &TVCBackgroundMusicView::OnPlayListItemDoublePressed);
    connect(m_playListWidget, &TVCBgmDragView::RowChanged, this, &TVCBackgroundMusicView::OnPlayListItemRowChanged);
    connect(m_playListWidget, &TVCBgmDragView::AudioFileDraggedIn, this, &TVCBackgroundMusicView::OnAudioFileDraggedIn);
    connect(m_playListWidget, &TVCBgmDragView::DelButtonClickedSignal, this,
            [this](const TVCBgmItemData &data, bool) { OnDelButtonClicked(data); });
    connect(m_playListWidget, &TVCBgmDragView::LoadingFailed, this, &TVCBackgroundMusicView::OnLoadFailed);
    connect(m_noPlayListFrame, &DragInFrame::AudioFileDraggedIn, this, &TVCBackgroundMusicView::OnAudioFileDraggedIn);
    // All three direct: a press and its release taken in one go must reach the dock in that order.
    connect(m_playingSlider, &MediaSlider::mediaSliderClicked, this, &TVCBackgroundMusicView::SliderClicked);
    connect(m_playingSlider, &MediaSlider::mediaSliderMoved, this, &TVCBackgroundMusicView::SliderMoved);
    connect(m_playingSlider, &MediaSlider::mediaSliderReleased, this, &TVCBackgroundMusicView::SliderReleased);
    // Losing the focus may mean that no release will follow, so the held flag is dropped here as
    // well.
    connect(m_playingSlider, &MediaSlider::mediaSliderFocusOut, this, [this]() { m_sliderHeld = false; });
    connect(&m_progressTimer, &QTimer::timeout, this, &TVCBackgroundMusicView::SetSliderPos, Qt::QueuedConnection);
}

// Static because the frontend takes a plain function; data is the dock given at registration. The
// work is queued, so it runs in the dock's thread after the frontend has finished with the event.
// The slot is found by its name in text, so renaming OnSceneChanged() needs a change here too.
void TVCBackgroundMusicView::FrontendEvent(enum obs_frontend_event event, void *data)
{
    switch (event) {
    case OBS_FRONTEND_EVENT_SCENE_CHANGED:
    case OBS_FRONTEND_EVENT_SCENE_ADDED:
    case OBS_FRONTEND_EVENT_SCENE_REMOVED:
    case OBS_FRONTEND_EVENT_SCENE_CURRENT_ITEM_CHANGED:
    case OBS_FRONTEND_EVENT_SCENE_COLLECTION_CHANGED:
        QMetaObject::invokeMethod(static_cast<TVCBackgroundMusicView *>(data), "OnSceneChanged", Qt::QueuedConnection);
        break;
    default:
        break;
    }
}

// ---- sources and commands

OBSSource TVCBackgroundMusicView::SourceByName(const QString &name) const
{
    // The lookup's reference is released when this function returns. The returned OBSSource takes
    // a reference of its own before that, so the caller's copy stays valid.
    OBSSourceAutoRelease source = tvc_get_source_by_name(name.toUtf8().constData());
    return OBSSource(source.Get());
}

// The dock remembers an item as a number and resolves it against the current scene each time,
// instead of casting it back to a pointer. The result is null without a main window, without a
// scene or for 0, which stands for "no item".
OBSSceneItem TVCBackgroundMusicView::CurrentSceneItem(qulonglong sceneItem) const
{
    TVCMainWindow *main = TVCMainWindow::Get();
    obs_scene_t *scene = main ? main->currentScene() : nullptr;
    if (!scene || !sceneItem)
        return OBSSceneItem();
    OBSSceneItemAutoRelease item = tvc_get_sceneitem_by_pointer_address(scene, sceneItem);
    return OBSSceneItem(item.Get());
}

// Callers must expect null here: an item that cannot be resolved in the current scene has no
// source for them.
OBSSource TVCBackgroundMusicView::SourceOfItem(qulonglong sceneItem) const
{
    OBSSceneItem item = CurrentSceneItem(sceneItem);
    return item ? OBSSource(obs_sceneitem_get_source(item)) : OBSSource();
}

// Compares the sources and not the items, so two items that show the same source both count as
// current. With no current item the right side is null and the answer is false.
bool TVCBackgroundMusicView::IsCurrentSource(qulonglong sceneItem) const
{
    OBSSource source = SourceOfItem(sceneItem);
    return source && source == SourceOfItem(m_currentSceneItem);
}

// Commands reach a source as private data whose "method" names the action. A null source or
// command is ignored, which spares the callers the test.
void TVCBackgroundMusicView::SendCommand(obs_source_t *source, obs_data_t *command) const
{
    if (source && command)
        obs_source_set_private_data(source, command);
}

// The same object carries the question in and the answer out: the source writes its fields into
// query, and the caller reads them from there afterwards.
void TVCBackgroundMusicView::Query(obs_source_t *source, obs_data_t *query) const
{
    if (source && query)
        obs_source_get_private_data(source, query);
}

void TVCBackgroundMusicView::FillItemSettings(obs_data_t *settings, const TVCBgmItemData &item)
{
    item.WriteTo(settings);
}

// Asks the source itself for its song rather than the list in the dock. Without a source the
// result is a default item.
TVCBgmItemData TVCBackgroundMusicView::CurrentSongOf(obs_source_t *source) const
{
    if (!source)
        return TVCBgmItemData();
    OBSDataAutoRelease query = obs_data_create();
    obs_data_set_string(query, "method", "get_current_url");
    Query(source, query);
    return TVCBgmItemData::ReadFrom(query);
}

TVCBgmItemData TVCBackgroundMusicView::GetCurrentUrl(qulonglong sceneItem) const
{
    return CurrentSongOf(SourceOfItem(sceneItem));
}

TVCBgmItemData TVCBackgroundMusicView::GetCurrentUrlBySourceName(const QString &name) const
{
    return CurrentSongOf(SourceByName(name));
}

// Tells the source in one command which songs are usable again. Each is identified by its address
// and its duration type, and the type goes as text, so 1 is sent as "1". An empty list sends
// nothing.
void TVCBackgroundMusicView::SendEnable(obs_source_t *source, const QVector<TVCBgmItemData> &songs) const
{
    if (!source || songs.isEmpty())
        return;
    OBSDataAutoRelease command = obs_data_create();
    obs_data_set_string(command, "method", "bgm_enable");
    OBSDataArrayAutoRelease urls = obs_data_array_create();
    for (const TVCBgmItemData &song : songs) {
        OBSDataAutoRelease entry = obs_data_create();
        obs_data_set_string(entry, "music", song.GetUrl().toUtf8().constData());
        obs_data_set_string(entry, "duration_type", QByteArray::number(song.duration_type).constData());
        obs_data_array_push_back(urls, entry);
    }
    obs_data_set_array(command, "urls", urls);
    SendCommand(source, command);
}

void TVCBackgroundMusicView::SendPlayItem(obs_source_t *source, const TVCBgmItemData &item)
{
    if (!source)
        return;
    OBSDataAutoRelease command = obs_data_create();
    // The item's fields go in first and the method after them, so nothing among the fields can
    // replace it.
    FillItemSettings(command, item);
    obs_data_set_string(command, "method", "bgm_play");
    SendCommand(source, command);
    // The restart comes after the command, so that the source already has the new song when it
    // begins again.
    obs_source_media_restart(source);
}

// Reads a source's stored state and shows it. A new source is made current before the update,
// because UpdateUIBySourceSettings() turns away any source but the current one. For the same
// reason a call with createNew false has no effect on the dock for other sources.
void TVCBackgroundMusicView::InitSourceSettingsData(QString sourceName, qulonglong sceneItem, bool createNew, bool)
{
    OBSSource source = SourceByName(sourceName);
    if (!source)
        return;
    OBSDataAutoRelease state = obs_data_create();
    Query(source, state);
    if (createNew) {
        m_currentSceneItem = sceneItem;
        m_currentSourceName = sourceName;
    }
    UpdateUIBySourceSettings(state, source, sceneItem, createNew);
}

void TVCBackgroundMusicView::UpdateUIBySourceSettings(obs_data_t *settings, OBSSource source, qulonglong sceneItem,
                                                      bool createNew)
{
    if (!settings || !source || source != SourceOfItem(m_currentSceneItem) || SourceOfItem(sceneItem) != source)
        return;
    // The comparisons avoid restarting the mode machine when the mode already fits. With neither
    // flag the mode is in order. With both flags random wins, since its test comes second and sees
    // the mode the first one has just set.
    const bool inOrder = obs_data_get_bool(settings, "play in order");
    const bool random = obs_data_get_bool(settings, "random play");
    if (inOrder && m_playMode != InOrderMode)
        SetPlayMode(InOrderMode);
    if (random && m_playMode != RandomMode)
        SetPlayMode(RandomMode);
    if (!inOrder && !random)
        SetPlayMode(InOrderMode);
    // A new source starts with looping on, whatever its state says. SetLoop() then sends the value
    // to the source, so that the button and the source agree.
    const bool loop = createNew ? true : obs_data_get_bool(settings, "is_loop");
    m_loopBtn->setChecked(loop);
    SetLoop(sceneItem, loop);
    RefreshPlayList(sceneItem);
}

// Rebuilds the list from what the source reports, puts disabled songs on their way back, and then
// brings the loading state and the player controls in line with the source's media state. A source
// that has gone leaves everything as it is; an empty list clears the rows and the player.
void TVCBackgroundMusicView::RefreshPlayList(qulonglong sceneItem)
{
    OBSSource source = SourceOfItem(sceneItem);
    if (!source)
        return;
    OBSDataAutoRelease state = obs_data_create();
    Query(source, state);
    const QVector<TVCBgmItemData> list = TVCBgmItemData::ReadList(state);
    if (list.isEmpty()) {
        m_playListWidget->RemoveAll();
        ResetPlayerUI();
        return;
    }
    const obs_media_state mediaState = obs_source_media_get_state(source);
    QVector<TVCBgmItemData> items;
    QVector<TVCBgmItemData> reenable;
    TVCBgmItemData current;
    bool hasCurrent = false;
    for (TVCBgmItemData item : list) {
        if (item.is_current) {
            // A song is still marked as current when the source has no media state at all. Such a
            // mark is taken off the row, so no song looks as if it were playing.
            if (mediaState != OBS_MEDIA_STATE_NONE) {
                current = item;
                hasCurrent = true;
            } else {
                item.is_current = false;
            }
        }
        // A disabled local file goes to a check and stays disabled in this list. A disabled web
        // song is enabled at once, without a test, as long as there is a network; offline it stays
        // disabled.
        if (item.is_disable) {
            if (item.is_local_file) {
                CheckUrlAvailable(item);
            } else if (m_networkAvailable) {
                item.is_disable = false;
                reenable.append(item);
            }
        }
        items.append(item);
    }
    // The source hears of the re-enabled songs as well, so its own list does not keep them
    // disabled while the rows here show them as usable.
    SendEnable(source, reenable);
    m_playListWidget->SetAllData(items);
    UpdateAllRowStatus();

    // Asked after SetAllData(), because the row has to fit the new rows. A current song may still
    // have no row, in which case no loading state is shown.
    const int row = m_playListWidget->GetCurrentRow();
    if (!hasCurrent || row < 0) {
        StopLoadingTimer();
        return;
    }
    if (isVisible())
        m_playListWidget->scrollTo(m_playListWidget->model()->index(row, 0), QAbstractItemView::EnsureVisible);
    m_loadingRow = row;
    if (mediaState == OBS_MEDIA_STATE_PLAYING || mediaState == OBS_MEDIA_STATE_OPENING) {
        // Playing or opening alone does not say that the song is ready. Until the source reports
        // its update as done, the row is shown as opening and m_loading stays set, which
        // SetSourceSelect() looks at when the user moves to another source.
        if (obs_source_media_is_update_done(source)) {
            SetLoadingRowStatus(row, MediaStatusPlaying, 21);
            m_loading = false;
        } else {
            SetLoadingRowStatus(row, MediaStatusOpening, 8);
            m_loading = true;
        }
        StartLoadingTimer(200);
    } else {
        StopLoadingTimer();
    }
    UpdatePlayerUI(sceneItem, true);
}

// ---- which source is current

void TVCBackgroundMusicView::SelectSource()
{
    if (!TVCMainWindow::Get())
        return;
    const TVCBgmHost &host = TVCBgmHost::Get();
    QString selectedName;
    quint64 selectedItem = 0;
    // True when the host offers the call and it reports a selection. The name and item are of use
    // in that case alone.
    const bool selected = host.selectBgmSourceName && host.selectBgmSourceName(selectedName, selectedItem);
    const BgmSourceVecType list = host.currentSceneBgmSourceList ? host.currentSceneBgmSourceList() : BgmSourceVecType();
    // Forgets the item and the name before the page changes, because the page change runs
    // OnCurrentPageChanged() straight away.
    auto showNoSource = [this]() {
        m_currentSceneItem = 0;
        m_currentSourceName.clear();
        m_stackedWidget->setCurrentWidget(m_noSourcePage);
    };
    if (list.empty()) {
        showNoSource();
        return;
    }
    // The selected source comes first, provided that its item is in the current scene and visible.
    // A hidden one is passed over like any other.
    OBSSceneItem selectedSceneItem = selected ? CurrentSceneItem(selectedItem) : OBSSceneItem();
    if (selectedSceneItem && obs_sceneitem_visible(selectedSceneItem)) {
        SetSourceSelect(selectedName, selectedItem, true);
        return;
    }
    // Otherwise the first visible source in the host's order is taken. With three sources of which
    // the first is hidden, the second one is chosen.
    for (const auto &[name, item] : list) {
        if (item && obs_sceneitem_visible(item)) {
            SetSourceSelect(name, reinterpret_cast<qulonglong>(item), true);
            return;
        }
    }
    showNoSource();
}

// Makes a visible item's source the one the dock shows. An item that is hidden or not in the
// current scene is refused and the dock keeps what it had. The stored settings are read again when
// the name changes; the page, cover and rows are refreshed in any case.
void TVCBackgroundMusicView::SetSourceSelect(QString sourceName, qulonglong sceneItem, bool)
{
    OBSSceneItem item = CurrentSceneItem(sceneItem);
    if (!item || !obs_sceneitem_visible(item))
        return;
    if (sourceName != m_currentSourceName) {
        // A song still loading without a network is reported as failed for the source being left.
        // This has to come before the name below is replaced.
        if (m_loading && !m_networkAvailable)
            OnLoadFailed(m_currentSourceName);
        // Set before the settings are read, since that update compares against the current item
        // and would otherwise be turned away.
        m_currentSceneItem = sceneItem;
        m_currentSourceName = sourceName;
        m_loading = false;
        InitSourceSettingsData(sourceName, sceneItem, false);
    }
    // Needed for an unchanged name too: the same source can be in another scene under a different
    // item. It must stand before the page is switched, as the page's handler uses it.
    m_currentSceneItem = sceneItem;
    m_sourceNameLabel->SetText(m_currentSourceName);
    m_stackedWidget->setCurrentWidget(m_playListPage);
    UpdatePlayListVisible(sceneItem);
    UpdatePlayerUI(sceneItem, false);
    UpdateCover(GetCurrentUrlBySourceName(m_currentSourceName));
    UpdateAllRowStatus();
}

// The arguments are not needed. Hiding the current source calls for a replacement and showing one
// may provide it, so the choice is simply made afresh.
void TVCBackgroundMusicView::SetSourceVisible(QString, qulonglong, bool)
{
    SelectSource();
}

void TVCBackgroundMusicView::OnSceneChanged()
{
    const TVCBgmHost &host = TVCBgmHost::Get();
    QString selectedName;
    quint64 selectedItem = 0;
    const bool selected = host.selectBgmSourceName && host.selectBgmSourceName(selectedName, selectedItem);
    const BgmSourceVecType list = host.currentSceneBgmSourceList ? host.currentSceneBgmSourceList() : BgmSourceVecType();
    OBSSceneItem selectedSceneItem = selected ? CurrentSceneItem(selectedItem) : OBSSceneItem();
    if (selectedSceneItem && obs_sceneitem_visible(selectedSceneItem)) {
        // Each source of the scene is offered, but the update lets through just the one the dock
        // is showing.
        for (const auto &[name, item] : list)
            InitSourceSettingsData(name, reinterpret_cast<qulonglong>(item), false);
    }
    // Nothing is selected and nothing was shown before, so the dock is put into its empty look
    // before the choice below.
    if (!selected && m_currentSourceName.isEmpty()) {
        ResetPlayerUI();
        m_tabWidget->hide();
        m_playListFrame->hide();
        m_noPlayListFrame->show();
    }
    m_sourceNameLabel->SetText(m_currentSourceName);
    SelectSource();
}

// The new source becomes the current one and starts with looping switched on.
void TVCBackgroundMusicView::AddSourceAndRefresh(QString sourceName, qulonglong sceneItem)
{
    InitSourceSettingsData(sourceName, sceneItem, true);
}

// Clears the player display for an item that is going. The list and the remembered name are
// dropped when it is the current item, so removing another one leaves them in place.
void TVCBackgroundMusicView::ResetForRemovedItem(const QString &, qulonglong sceneItem)
{
    UpdatePlayerUI(sceneItem, false);
    SetPlayMode(InOrderMode);
    UpdatePlayListVisible(sceneItem);
    m_loadingBtn->hide();
    m_spinner->stopLoadingTimer();
    if (sceneItem == m_currentSceneItem) {
        m_playListWidget->RemoveAll();
        m_currentSceneItem = 0;
        m_currentSourceName.clear();
    }
}

// The reset comes first, so that the choice of a successor does not start from the removed item.
void TVCBackgroundMusicView::RemoveSourceAndRefresh(QString sourceName, qulonglong sceneItem)
{
    ResetForRemovedItem(sourceName, sceneItem);
    SelectSource();
}

// Resets for each item but chooses no successor, unlike RemoveSourceAndRefresh().
void TVCBackgroundMusicView::RemoveBgmSourceList(BgmSourceVecType sourceList)
{
    for (const auto &[name, item] : sourceList)
        ResetForRemovedItem(name, reinterpret_cast<qulonglong>(item));
}

// The dock finds the current source by name when it sends the play mode and reads the cover, so
// the stored name must follow a rename. The item number is not touched by it.
void TVCBackgroundMusicView::RenameSourceName(const QString &newName, const QString &oldName)
{
    if (oldName != m_currentSourceName)
        return;
    m_currentSourceName = newName;
    m_sourceNameLabel->SetText(newName);
}

// Runs when the page really changes, not on each SetSourceSelect(). Going to the list page swaps
// the bottom buttons and fills the list if it is still empty; going to the other page clears the
// player, the rows and the source name.
void TVCBackgroundMusicView::OnCurrentPageChanged(int index)
{
    if (m_stackedWidget->widget(index) == m_playListPage) {
        UpdatePlayListVisible(m_currentSceneItem);
        // Rows that are already there were filled when the source's settings were read, so they
        // are not fetched again.
        if (m_playListWidget->GetCount() == 0)
            RefreshPlayList(m_currentSceneItem);
        m_addSourceBtn->hide();
        m_addMusicBtn->show();
        m_tabWidget->show();
        const int row = m_playListWidget->GetCurrentRow();
        if (isVisible() && row >= 0)
            m_playListWidget->scrollTo(m_playListWidget->model()->index(row, 0), QAbstractItemView::EnsureVisible);
    } else {
        ResetPlayerUI();
        m_playListWidget->RemoveAll();
        m_sourceNameLabel->SetText(QString());
        m_addSourceBtn->show();
        m_addMusicBtn->hide();
        m_tabWidget->hide();
    }
}

// ---- play mode and loop

void TVCBackgroundMusicView::SetPlayMode(PlayMode mode)
{
    // Stored at once, so that callers which compare the mode right afterwards see the new value.
    // The source is told later, when the restarted machine enters the state and calls
    // OnPlayModeEntered().
    m_playMode = mode;
    m_refreshBtn->setToolTip(Text(mode != InOrderMode ? "Bgm.Shuffle" : "Bgm.PlayInOrder"));
    emit PlayModeChanged(mode, false);
}

// Reached both from a click on the mode button and from a restart after SetPlayMode(), so this is
// where the source learns its mode. With ignoreUpdate the display changes and the source is left
// alone.
void TVCBackgroundMusicView::OnPlayModeEntered(PlayMode mode, bool ignoreUpdate)
{
    m_playMode = mode;
    m_refreshBtn->setToolTip(Text(mode != InOrderMode ? "Bgm.Shuffle" : "Bgm.PlayInOrder"));
    tvc_info(false, kModule, __FILE__, __LINE__, 1, "Set Play Mode: %s",
             QMetaEnum::fromType<PlayMode>().valueToKey(mode));
    if (ignoreUpdate)
        return;
    OBSSource source = SourceByName(m_currentSourceName);
    if (!source)
        return;
    OBSDataAutoRelease command = obs_data_create();
    obs_data_set_string(command, "method", "bgm_play_mode");
    // The two flags are each other's opposite. UpdateUIBySourceSettings() reads the same two keys
    // back, so their spelling must stay the same in both places.
    obs_data_set_bool(command, "play in order", mode == InOrderMode);
    obs_data_set_bool(command, "random play", mode == RandomMode);
    SendCommand(source, command);
}

// The button's look changes even if the item has no source; the command is sent when there is one.
void TVCBackgroundMusicView::SetLoop(qulonglong sceneItem, bool on)
{
    SetButtonProperty(m_loopBtn, "pressed", on);
    OBSSource source = SourceOfItem(sceneItem);
    if (!source)
        return;
    OBSDataAutoRelease command = obs_data_create();
    obs_data_set_string(command, "method", "bgm_loop");
    obs_data_set_bool(command, "is_loop", on);
    SendCommand(source, command);
}

void TVCBackgroundMusicView::OnLoopBtnClicked(qulonglong sceneItem, bool checked)
{
    tvc_ui_step(false, kModule, "Loop Button", "Click", __FILE__, __LINE__);
    SetLoop(sceneItem, checked);
}

// ---- stopping and disconnecting

void TVCBackgroundMusicView::StopAllBgmSources()
{
    const TVCBgmHost &host = TVCBgmHost::Get();
    if (!host.enumAllBgmSource)
        return;
    // Stopping means playing an empty song: the default item replaces whatever the source had, and
    // the restart makes it take effect. Items that do not resolve to a source are skipped.
    TVCBgmItemData empty;
    for (const auto &[name, item] : host.enumAllBgmSource()) {
        OBSSource source = SourceOfItem(reinterpret_cast<qulonglong>(item));
        if (source)
            SendPlayItem(source, empty);
    }
}

// Hands each background-music source to the host's disconnect function. libobs takes a plain
// callback, so the lambda captures nothing and the function travels through the untyped parameter.
// The const_cast is there for that parameter; the callback turns it back to const.
void TVCBackgroundMusicView::DisconnectSourceSignals()
{
    const TVCBgmHost &host = TVCBgmHost::Get();
    if (!TVCMainWindow::Get() || !host.disconnectMediaSignals)
        return;
    obs_enum_sources(
        [](void *param, obs_source_t *source) {
            if (strcmp(obs_source_get_id(source), kBgmSourceId) == 0)
                (*static_cast<const std::function<void(obs_source_t *)> *>(param))(source);
            // Returning true keeps the enumeration going to the next source.
            return true;
        },
        const_cast<std::function<void(obs_source_t *)> *>(&host.disconnectMediaSignals));
}

void TVCBackgroundMusicView::EmitRefreshSourceProperty()
{
    if (!m_currentSourceName.isEmpty())
        emit RefreshSourceProperty(m_currentSourceName, isVisible());
}

void TVCBackgroundMusicView::SaveProject()
{
    if (TVCMainWindow *main = TVCMainWindow::Get())
        main->SaveProject();
}

// ---- window behaviour

void TVCBackgroundMusicView::showEvent(QShowEvent *event)
{
    TVCDialogView::showEvent(event);
    OnRetryNetwork();
    // The source is chosen again on each showing, since the scene may have changed while the dock
    // was hidden.
    SelectSource();
    auto *app = qobject_cast<TVCApplication *>(qApp);
    // The main view is looked up with checked casts, so a different application object or a
    // missing view just leaves the sidebar button alone.
    if (auto *mainView = qobject_cast<TVCMainView *>(app ? app->GetMainView() : nullptr))
        mainView->setSidebarButtonShowMode(3, true);
}

void TVCBackgroundMusicView::hideEvent(QHideEvent *event)
{
    TVCDialogView::hideEvent(event);
    auto *app = qobject_cast<TVCApplication *>(qApp);
    if (auto *mainView = qobject_cast<TVCMainView *>(app ? app->GetMainView() : nullptr))
        mainView->setSidebarButtonShowMode(3, false);
}

void TVCBackgroundMusicView::resizeEvent(QResizeEvent *event)
{
    TVCDialogView::resizeEvent(event);
    // Deferred to the next turn of the event loop, when the layout has taken on the new size. The
    // null test covers a resize that comes before InitUI() has made the toast.
    if (m_toast && m_toast->isVisible())
        QTimer::singleShot(0, this, &TVCBackgroundMusicView::LayoutToast);
}

void TVCBackgroundMusicView::onDpiChanged(double dpi, double oldDpi, bool firstShow)
{
    TVCDialogView::onDpiChanged(dpi, oldDpi, firstShow);
    m_playListWidget->SetDpi(dpi);
    m_coverLabel->OnDpiChanged();
}

// The point is an offset and not a target: a window at 100, 50 given 5, -3 goes to 105, 47. The
// frame's corner is used because move() places the frame too; the inner corner would shift the
// window by its border at each step.
void TVCBackgroundMusicView::MoveWindowBy(const QPoint &point)
{
    move(frameGeometry().topLeft() + point);
}
