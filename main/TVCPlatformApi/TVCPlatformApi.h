#pragma once
// The go-live coordinator: turns the switched-on channels into platform objects, runs every
// broadcast through the live statuses and the platforms' chains, and follows the outputs.

#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QRecursiveMutex>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>

#include "tvc-frontend-api.h"

#include <atomic>
#include <list>
#include <string>

class TVCPlatformBase;

#include <obs.h>

#include "tvc-frontend-api.h"

class TVCPlatformBase;
class TVCPlatformTwitch;
class TVCPlatformYoutube;
class TVCPlatformKeltoTV;
class TVCPlatformAfreecaTV;
class TVCPlatformFacebook;
class TVCPlatformKeltoShoppingLIVE;
class TVCPlatformZorbi;
#include <QJsonObject>
#include <QPointer>
#include <QTimer>
class TVCMosquitto;

class TVCPlatformApi : public QObject {
    Q_OBJECT

public:
    enum LiveStatus {
        Normal = 0,
        PrepareLive = 1,
        ToStart = 2,
        LiveStarted = 3,
        Living = 4,
        PrepareFinish = 5,
        ToStop = 6,
        LiveStopped = 7,
        LiveEnded = 8,
    };

    // The one coordinator, made on first use and moved to the application's thread; it is
    // deleted after the application's event loop has ended and never made again (null then).
    static TVCPlatformApi *instance();
    ~TVCPlatformApi() override;
    // Follows the main window's output events and the channel store, and answers the stream
    // policies and the frontend API with the broadcast's platforms; a second call does nothing.
    bool initialize();
    bool isInitialized() const { return m_initialized; }

    // Stores the live-end reason and asks the channel store to stop the broadcast.
    void stopStreamingWithReason(const QString &reason, int source);
    // Source 0 "MQTT message ", 2 "OBS message " before the text, 3 the text; others change nothing.
    void setLiveEndReason(const QString &reason, int source);
    QString liveEndReason() const { return m_liveEndReason; }
    int getLiveStatus() const { return liveStatus.load(); }
    void setLiveStatus(LiveStatus status);

    // The chains' continuations, called by the live service client after the last platform.
    void prepareLiveCallback(bool value);
    void onLiveStartedByAll(bool value);
    void prepareFinishToStop();
    void liveStoppedToEnded();
    void resetToNormal();

    // Makes name/server/key the frontend's streaming service "default_service"; nothing while
    // living.
    void saveStreamSettings(const QString &name, const QString &server, const QString &key);

    // ---- the service tables
    static QString serviceIdOf(int type);
    static QString displayNameOf(int type);
    static QString serviceNameOf(int type);

    // ---- registry (TVCPlatformApi_Registry.cpp)
    int getServiceType(const QVariantMap &info) const;
    TVCPlatformBase *buildPlatform(int type);
    TVCPlatformBase *getPlatformById(const QString &uuid, const QVariantMap &info, bool findOnly);
    TVCPlatformBase *getExistingPlatformByType(int type);
    TVCPlatformBase *getPlatformByType(int type, bool build);
    // The services' platform objects (the first of their type, built when missing), each defined
    // in its service's folder.
    TVCPlatformTwitch *getPlatformTwitch();
    // The YouTube platform object, built when missing and build is set.
    TVCPlatformYoutube *getPlatformYoutube(bool build = true);
    // The AfreecaTV platform object (type 7), built when missing.
    TVCPlatformAfreecaTV *getPlatformAfreecaTV();
    // The selected YouTube broadcast's id (the chat's address); empty without a YouTube platform.
    QString getYoutubeBroadcastId();
    // The notice about YouTube's auto-start setting, queued once every platform has started.
    static void showYoutubeAutoStartNotice();
    // A refresh of the YouTube channel forgets its platform's selection, outside a broadcast.
    void reInitYoutubeLiveInfo();
    // The Facebook platform object (type 3), built when missing.
    TVCPlatformFacebook *getPlatformFacebook();
    // The TV service's platform objects (type 5), in the coordinator's order.
    QList<TVCPlatformKeltoTV *> getPlatformKeltoTVList();
    QList<TVCPlatformKeltoShoppingLIVE *> getPlatformKeltoShoppingLIVEList();
    // The first active video-service platform (type 4), null when none is active.
    TVCPlatformZorbi *getPlatformZorbiActive();
    QList<TVCPlatformBase *> getPlatformsByType(int type);
    bool isActivePlatformType(int type);
    TVCPlatformBase *getActivePlatformByName(const QString &serviceId);
    TVCPlatformBase *getPlatformByName(const QString &serviceId);
    TVCPlatformBase *getPlatformBySimulcastSeq(int seq);
    TVCPlatformBase *findPlatformByUuid(const QString &uuid);
    bool isValidChannel(const QVariantMap &info) const;
    void sortPlatforms();
    void reportChannelActivated(TVCPlatformBase *platform, bool value);
    void reportChannelDeactivated(TVCPlatformBase *platform, bool value);

    // ---- checks (TVCPlatformApi_Checks.cpp)
    void checkPresetRtmpDirectPush();
    bool hasSelectedZorbiChannel();
    bool hasActiveAfreecaTVOrShoppingLive();
    int getCurrentVideoBitrate();

    // ---- usage and result logs (TVCPlatformApi_UsageLogs.cpp)
    // The entry of a go-live attempt or broadcast and of a recording start, to
    // "/talvopc/liverecord".
    void sendLiveResultLog(bool isSuccess, const QString &failReason, int failCode);
    void sendRecordResultLog(bool isSuccess, const QString &failReason, int failCode);
    void sendLiveRecordUsageLog(const QVariantMap &fields);
    void sendUsageLogByType(int type, const QVariantMap &fields);

    // Fields other parts read (the store from its own thread).
    std::atomic<int> liveStatus{Normal};
    std::list<QString> liveChannelUuids;
    int stepCount = 0;
    bool isToTalvo = false;
    bool activatePending = false;
    bool deactivatePending = false;
    bool apiPrepared = false;
    bool apiStarted = false;
    bool replayBufferActive = false;
    bool virtualCamActive = false;

signals:
    void channelActive(const QString &uuid, bool value);
    void channelDeactive(const QString &uuid, bool value);
    void channelSelected(const QString &uuid, bool value);
    void channelRemoved(const QVariantMap &info);
    // Every active platform finished its prepare step; true on success.
    void livePrepared(bool value);
    void liveStarted(bool value);
    void liveToStop();
    void liveEnded(bool apiPrepared, bool apiStarted);
    void liveEndedForUi();
    // No stream, recording, replay buffer or virtual camera runs any more.
    void outputStopped();
    // On while a broadcast is being prepared.
    void enterLivePrepareState(bool isEnterd);

public slots:
    void onActive(const QString &which);
    void onInactive(const QString &which);
    QSet<QString> getValidChannels();
    void checkActivedPlatform(QList<TVCPlatformBase *> &platformActived, const QSet<QString> &setChannelsFromDashboard);
    void onPrepareLive();
    void showResolutionView(bool isRec);
    bool checkWaterMark();
    void checkBitrate(bool &retflag);
    void checkNetwork(bool &retflag);
    void updatePlatformsStep(const QList<TVCPlatformBase *> &platformActived);
    void checkStepState(const QList<TVCPlatformBase *> &platformActived);
    void onLiveStarted();
    void onPrepareFinish();
    void onLiveStopped();
    void onLiveEnded();
    void onRecordingStarted();
    void onRecordingStoped();
    void onReplayBufferStarted();
    void onReplayBufferStoped();
    void onVirtualCameraStarted();
    void onVirtualCameraStopped();
    void ensureStopOutput();
    void onAddChannel(const QString &which);
    void onRemoveChannel(const QString &which);
    void onUpdateChannel(const QString &which);
    void onClearChannel();

private:
    TVCPlatformApi();
    static void onFrontendEvent(enum obs_frontend_event event, void *param);
    void handleFrontendEvent(int event);
    // The extended frontend event with no values.
    void raiseExtendedEvent(int event);
    void resetLiveStatistics();
    void unsupportedResolution(const QString &message);
    QWidget *alertParent() const;

    bool m_initialized = false;
    QString m_liveEndReason;
    std::list<TVCPlatformBase *> platforms;

    // ---- the schedule calls and the signals the channel store follows
    // (TVCPlatformApi_Schedule.cpp)
public:
    // Refreshes every platform's schedule list 200 ms later (calls meanwhile join it);
    // allScheduleListUpdated when all have answered, or after 15 s. The outstanding count while
    // one runs, else 0.
    int startUpdateScheduleList();
    QVariantList getAllScheduleList();
    QVariantList getAllSelectedSchedules();
    // The end page of a broadcast (queued) or a recording: the live-end dialog, a toast or
    // nothing.
    void showEndView(bool isRecord, bool isShowDialog);
    // The recording's end page 100 ms later; from any thread.
    void showRecordEndViewSoon();
    std::atomic<bool> isStopForExit{false};
    std::atomic<bool> recordingActive{false};

public slots:
    void doChannelInitialized();

signals:
    void allScheduleListUpdated();

private:
    // Guards platforms; recursive, since a platform's step may look the list up again.
    mutable QRecursiveMutex platformsMutex;
    QVariantList scheduleList;
    QVariantList selectedSchedules;
    // ---- the end reason and the active platforms that the live thumbnail and the
    // direct-live end read
public:
    QString getLiveEndReason() const { return m_liveEndReason; }
    // A copy of the active platforms, in list order.
    QList<TVCPlatformBase *> getActivePlatforms() const;
    // Platforms made outside the registry (tests) that stand for the active list while it is
    // not empty; they stay owned by whoever set them.
    void setActivePlatforms(const QList<TVCPlatformBase *> &platforms) { m_activePlatforms = platforms; }

private:
    QList<TVCPlatformBase *> m_activePlatforms;
    // ---- the usage log of a confirmed source edit (TVCPlatformApi_SourceUsage.cpp)
public:
    void sendSourceUsageLog(obs_source_t *source, obs_data_t *oldSettings, obs_data_t *newSettings);
    // ---- the activation answers the live service client reports, and whether a Zorbi
    // channel is selected (TVCPlatformTalvo_Peers.cpp)
public:
    void finishActivation(TVCPlatformBase *platform, bool value);
    void finishDeactivation(TVCPlatformBase *platform, bool value);
    bool isZorbiSelected() const;
    // Whether the active video-service live is a membership broadcast (the live end hides its
    // views then).
    static bool isZorbiFanshipLive();

    // ---- the live status of a running broadcast over MQTT (TVCPlatformApi_LiveStatus.cpp)
public:
    // A new client for the broadcast of videoSeq, after stopping a running one; none for a
    // rehearsal or without a broker setting (one log line, the broadcast goes on). The duplicate filters start empty;
    // with subscribeStat the message time-out runs.
    void startMqtt(int videoSeq, bool subscribeStat);
    // Stops the running client and the message time-out; nothing when none runs.
    void stopMqtt();
    bool isMqttRunning() const { return !mosquitto.isNull(); }

public slots:
    void onMqttMessage(QString topic, QString payload);
    void doNoticeLong(QJsonObject data);

signals:
    // Accepted chat items of the broadcast, {"message": indented JSON text of the array}.
    void sendWebChatDataJsonObject(QJsonObject data);

private:
    void onMqttStatMessage(const QJsonObject &data);
    void onMqttStatusTypeMessage(const QJsonObject &data);
    void onMqttLiveFinishedByPlatform(const QJsonObject &data);
    void onMqttStatusMessage(const QJsonObject &data);
    void showMqttStatusError(TVCPlatformBase *platform);
    void onMqttChatMessage(const QString &payload);

    QPointer<TVCMosquitto> mosquitto;
    QTimer mqttTimeoutTimer{this};
    QString lastStatusMessage;
    QString lastStatMessage;

    // ---- the web-chat bridge between the coordinator and the chat window's local pages
    // (TVCPlatformApi_WebChat.cpp)
public:
    // Makes the frontend API's page requests reach doWebRequest; called once by instance().
    void installWebBridge();
    void sendWebTalvoEvent(bool onlyYoutube = false);
    void sendWebPermission(bool isPrivate, const QString &serviceId);
    void sendWebBroadcastEvent(const QJsonObject &data);
    void sendWebShowTab(const QString &channelName, bool all);
    void sendWebToken(const QString &serviceId, const QString &token);
    void sendWebPlatformClose(const QString &serviceId);
    // A PUT of the message to every active platform that takes chat writes (or the one of
    // data["platform"]), signed, with the login cookie; the answer is only logged.
    void sendChatMessage(const QJsonObject &data);
    void writeWebPageLogs(const QJsonObject &data);
    // {"type": ..., "data": ...} as a "talvo_events" event to the chat pages.
    static void sendWebEvent(const QJsonObject &message);

public slots:
    void doWebRequest(QString data);
    QJsonObject getWebTalvoInit(bool onlyYoutube = false);
    void handlePlatformJsonData(const QJsonObject &data);

signals:
    void onWebRequest(QString data);

    // ---- the end pages and the schedule refresh (TVCPlatformApi_Schedule.cpp)
public:
    // 1 record, 2 rehearsal, 3 live: the live-end dialog, modal over the main window.
    void showEndViewForLive(int type);
    bool isIgnoreNextRecordShow = false;
    QMap<QString, int> taskCounters;

public slots:
    void onUpdateScheduleListFinished();

signals:
    void liveEndPageShowComplected(bool isRecordEnd);

private:
    void showLiveEndPage(bool isShowDialog, bool recording, bool rehearsal, bool autoStop);
    void showRecordEndPage(bool isShowDialog, bool living, bool rehearsal);
    void refreshScheduleLists();
    void setScheduleTimeout(bool start);
    void onScheduleTimeout();
    QTimer *scheduleStartTimer = nullptr;
    QTimer *scheduleTimeoutTimer = nullptr;
    // The coordinator's own, so that an end page still pending goes with it.
    QTimer recordEndViewTimer{this};

};
