#pragma once
// The platform of a custom RTMP channel: its go-live step copies the destination from the
// channel record; the live service relays to it with the record's credentials.

#include "TVCPlatformBase.h"

class TVCPlatformRtmp : public TVCPlatformBase {
    Q_OBJECT

public:
    using TVCPlatformBase::TVCPlatformBase;

    int getServiceType() const override { return 0; }
    void onPrepareLive(bool value) override;
    void onAlLiveStarted(bool value) override;
    // "id", "password" and "simulcastChannel"; the password only when the live service relays.
    QJsonObject getLiveStartParams() override;
};
