#pragma once
// The go-live coordinator, as far as start-up and the main window use it.

#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <atomic>
#include <string>

class TVCPlatformBase;

#include <obs.h>

class TVCPlatformApi : public QObject {
    Q_OBJECT

public:
    // Created on first use on the calling thread.
    static TVCPlatformApi *instance();
    // Registers the libobs frontend event callback; a second call does nothing.
    void initialize();
    bool isInitialized() const { return m_initialized; }

    // Stores the live-end reason (source 3: the text unchanged) and asks the channel store to
    // stop the broadcast.
    void stopStreamingWithReason(const QString &reason, int source);
    // Stores the reason of a live end, prefixed "OBS message " for source 2.
    void setLiveEndReason(const QString &reason, int source);
    QString liveEndReason() const { return m_liveEndReason; }
    // Ends the coordinator's live: the channel store goes back to its normal state.
    void onLiveEnded();
    // The usage-statistics entry of a go-live attempt and of a recording start: "isSuccess",
    // "failReason" when not empty, "failCode" when not 0.
    void sendLiveResultLog(bool isSuccess, const QString &failReason, int failCode);
    void sendRecordResultLog(bool isSuccess, const QString &failReason, int failCode);
    // The prepare step before a broadcast: the main window's stream encoder check; livePrepared
    // tells the result (false also without a main window).
    bool onPrepareLive();

signals:
    // On while a broadcast is being prepared.
    void enterLivePrepareState(bool isEnterd);
    // Every active platform finished its prepare step; true on success.
    void livePrepared(bool value);

private:
    TVCPlatformApi() = default;
    void sendLiveRecordUsageLog(bool live, bool isSuccess, const QString &failReason, int failCode);

    bool m_initialized = false;
    QString m_liveEndReason;

    // ---- chstore: the schedule calls and the signals the channel store follows (least form;
    // TVCPlatformApi_Schedule.cpp)
public:
    // No platform objects yet: allScheduleListUpdated follows at once (queued); 0.
    int startUpdateScheduleList();
    QVariantList getAllScheduleList();
    QVariantList getAllSelectedSchedules();
    // The end pages of a broadcast or a recording; none yet.
    void showEndView(bool isRecord, bool isShowDialog);
    std::atomic<bool> isStopForExit{false};
    std::atomic<bool> recordingActive{false};

public slots:
    void doChannelInitialized();

signals:
    void allScheduleListUpdated();
    void liveStarted(bool ok);
    void liveEnded(bool apiPrepared, bool apiStarted);
    void liveEndedForUi();
    void liveToStop();

private:
    QMutex platformsMutex;
    QVariantList scheduleList;
    QVariantList selectedSchedules;
    // ---- end chstore
    // ---- acct2: least form until the go-live coordinator lands: the live start, the end
    // reason and the active platforms that the live thumbnail and the direct-live end read
public:
    QString getLiveEndReason() const { return m_liveEndReason; }
    // A copy of those whose isActive is set, in activation order; the platforms stay owned by
    // whoever set them.
    QList<TVCPlatformBase *> getActivePlatforms() const;
    void setActivePlatforms(const QList<TVCPlatformBase *> &platforms) { m_activePlatforms = platforms; }

private:
    QList<TVCPlatformBase *> m_activePlatforms;
    // ---- props: the usage log of a confirmed source edit (TVCPlatformApi_SourceUsage.cpp)
public:
    void sendSourceUsageLog(obs_source_t *source, obs_data_t *oldSettings, obs_data_t *newSettings);
    // ---- talvo: the streaming service write (TVCPlatformApi_StreamSettings.cpp) and, as least
    // form until golive lands, the coordinator state and steps the live service client calls
    // (TVCPlatformTalvo_Peers.cpp)
public:
    // Writes {"service", "server", "key"} into the main window's streaming service "default_service";
    // nothing while living (4). A name that stock rtmp-services cannot stream (the relay's
    // "Talvo", "rtmp_custom") gets an "rtmp_custom" service with the same server and key.
    void saveStreamSettings(const std::string &name, const std::string &server, const std::string &key);

    enum LiveStatus { Normal = 0, PrepareLive, ToStart, LiveStarted, Living, PrepareFinish, ToStop, LiveStopped, LiveEnded };
    int liveStatus = Normal;
    bool isToTalvo = false;
    bool activatePending = false;
    bool deactivatePending = false;

    void prepareLiveCallback(bool value);
    void onLiveStartedByAll(bool value);
    void prepareFinishToStop();
    void onAllLiveStopped();
    void resetToNormal();
    void finishActivation(TVCPlatformBase *platform, bool value);
    void finishDeactivation(TVCPlatformBase *platform, bool value);
    bool isZorbiSelected() const;

signals:
    void channelSelected(const QString &uuid, bool selected);
    void channelActive(const QString &uuid, bool value);
    void channelDeactive(const QString &uuid, bool value);
    // ---- end talvo
};
