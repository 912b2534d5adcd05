#pragma once
// The go-live coordinator, as far as start-up and the main window use it.

#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <atomic>

class TVCPlatformBase;

#include <obs.h>

// ---- mqtt: what the live-status section below needs
#include <QJsonObject>
#include <QPointer>
#include <QTimer>
class TVCMosquitto;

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
    // A copy, in activation order; the platforms stay owned by whoever set them.
    QList<TVCPlatformBase *> getActivePlatforms() const { return m_activePlatforms; }
    void setActivePlatforms(const QList<TVCPlatformBase *> &platforms) { m_activePlatforms = platforms; }

private:
    QList<TVCPlatformBase *> m_activePlatforms;
    // ---- props: the usage log of a confirmed source edit (TVCPlatformApi_SourceUsage.cpp)
public:
    void sendSourceUsageLog(obs_source_t *source, obs_data_t *oldSettings, obs_data_t *newSettings);

    // ---- mqtt: the live status of a running broadcast over MQTT (TVCPlatformApi_LiveStatus.cpp)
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

    // ---- mqtt: least form until golive lands: the live status and the platform lookups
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
        LiveEnded = 8
    };
    std::atomic<int> liveStatus{Normal};
    // Over the active platforms: the first with that number (numbers below 1 match none), the
    // first with that service id, the first of that service type.
    TVCPlatformBase *getPlatformBySimulcastSeq(int seq);
    TVCPlatformBase *getActivePlatformByName(const QString &serviceId);
    TVCPlatformBase *getExistingPlatformByType(int type);
    static QString serviceIdOf(int type);
    static QString displayNameOf(int type);
    // ---- end least form
};
