#pragma once
// The go-live coordinator, as far as start-up and the main window use it.

#include <QObject>
#include <QString>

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

    // ---- props: the usage log of a confirmed source edit (TVCPlatformApi_SourceUsage.cpp)
public:
    void sendSourceUsageLog(obs_source_t *source, obs_data_t *oldSettings, obs_data_t *newSettings);
};
