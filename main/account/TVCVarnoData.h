#pragma once
// The remote-configuration store, as far as start-up uses it: read from the cached
// "TalvoCast/user/varno.json" on first use and again by initVarnoData.

#include "frontkit.h"

#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QVariantMap>

#include <mutex>

class TVCVarnoData : public QObject {
    Q_OBJECT

public:
    static TVCVarnoData *instance();

    // Reads the cached configuration again (no server copy is requested here) and then, in a later
    // turn of the main thread's event loop, emits initVarnoDataFinished and initH265Finished.
    void initVarnoData();
    // "h265": whether HEVC encoders are allowed; false when absent.
    bool getH265() const;
    // "camera_auto_restart_times"; 3 when absent.
    int getCameraAutoRestartTimes() const;

    // "talvo_initial_failed_auto_exit_time" in milliseconds, else 30000.
    int getInitialFailedAutoExitTime() const;
    // "ui_blocking_time_s", at least 5; 5 when absent.
    int getUiBlockingTimeS() const;
    // Hands every text of the cached configuration's "injectBlackList" to the library blacklist.
    void getBlacklistInfo() const;
    // The connection record from "apis"; the cache is read again while gatewayUrl is empty.
    // gatewayUrl is the setting "GatewayAddress" (or "DevGatewayAddress" on the development
    // server) of services.ini. Any thread.
    Connection getConnection();

    // The statistics thresholds: a share of dropped frames (0.5 is half) above which dropping is
    // an error, and the buffered stream duration above which buffering is one.
    // "drop_network_frame_precent_threshold" etc.; 0.5 when absent.
    float getDropNetworkFramePercentThreshold() const;
    float getDropRenderingFramePercentThreshold() const;
    float getDropEncodingFramePercentThreshold() const;
    // "buffered_duration_ms"; 3000 when absent.
    int getBufferedDurationMs() const;

signals:
    void initVarnoDataFinished();
    void initH265Finished();

private:
    TVCVarnoData();
    void readConnection();
    double readNumber(const char *key, double fallback) const;

    mutable std::mutex m_mutex;
    QJsonObject m_data;
    Connection m_connection;

    // ---- chstore: least form until acct1 lands (TVCVarnoData_channels.cpp)
public:
    bool isPresetRtmp(const QString &url);
    QMap<int, RtmpDestination> getRtmpDestination();
    ZorbiNotice getZorbiReorganizationNotice();
    const QVariantMap &getPlatformVersionInfo() const;
    // ---- end chstore
};
