#pragma once
// The remote-configuration store, as far as start-up uses it: read from the cached
// "TalvoCast/user/varno.json" on first use and again by initVarnoData.

#include "frontkit.h"

#include <QJsonObject>
#include <QObject>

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

signals:
    void initVarnoDataFinished();
    void initH265Finished();

private:
    TVCVarnoData();
    void readConnection();

    mutable std::mutex m_mutex;
    QJsonObject m_data;
    Connection m_connection;
};
