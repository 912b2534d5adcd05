#pragma once
// The remote-configuration store, as far as start-up uses it: read from the cached
// "TalvoCast/user/varno.json" on first use.

#include "frontkit.h"

#include <QJsonObject>

#include <mutex>

class TVCVarnoData {
public:
    static TVCVarnoData *instance();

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

private:
    TVCVarnoData();
    void readConnection();

    mutable std::mutex m_mutex;
    QJsonObject m_data;
    Connection m_connection;
};
