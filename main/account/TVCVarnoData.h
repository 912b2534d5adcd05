#pragma once
// The remote-configuration store, as far as start-up uses it: read from the cached
// "TalvoCast/user/varno.json" on first use.

#include <QJsonObject>

class TVCVarnoData {
public:
    static TVCVarnoData *instance();

    // "talvo_initial_failed_auto_exit_time" in milliseconds, else 30000.
    int getInitialFailedAutoExitTime() const;
    // "ui_blocking_time_s", at least 5; 5 when absent.
    int getUiBlockingTimeS() const;
    // Hands every text of the cached configuration's "injectBlackList" to the library blacklist.
    void getBlacklistInfo() const;

private:
    TVCVarnoData();
    QJsonObject m_data;
};
