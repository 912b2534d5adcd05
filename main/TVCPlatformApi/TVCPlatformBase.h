#pragma once
// least form until the go-live coordinator lands: a platform of a broadcast over its channel
// record, with no VOD link and no extra end fields of its own.

#include <QMap>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <QJsonObject>
#include <string>

class TVCPlatformBase : public QObject {
    Q_OBJECT

public:
    explicit TVCPlatformBase(const QVariantMap &channelInfo = {}, QObject *parent = nullptr);

    // The channel record the platform was made for.
    QVariantMap getInitData() const { return m_channelInfo; }
    QString getChannelName() const;
    int getChannelDataType() const;
    QString getChannelUUID() const;

    virtual QString getVodUrl() const { return {}; }
    virtual QMap<QString, QString> getDirectEndParams() const { return {}; }

private:
    QVariantMap m_channelInfo;

    // ---- talvo: least form until golive lands: the fields and steps the live service client
    // reads (TVCPlatformTalvo_Peers.cpp)
public:
    bool isActive = false;
    std::string streamUrl;
    std::string streamKey;
    std::string title;
    bool isScheduled = false;
    int simulcastSeq = 0;
    // 0 idle, 1 refreshing, 2 failed.
    int tokenRefreshState = 0;

    virtual int getServiceType() const { return 0; }
    // "CUSTOM", "TWITCH", ... of getServiceType.
    QString getServiceIdText() const;
    virtual QString getShareUrl() const { return {}; }
    virtual QString getShareUrlEnc() const { return {}; }
    virtual QString getVodUrlEnc() const { return {}; }
    virtual QJsonObject getLiveStartParams();
    virtual QJsonObject getDirectStartParams() { return {}; }
    QString getStreamUrlWithKey() const;
    QVariantMap &syncChannelInfo();
    QString getChannelToken() const;

    // The steps of a broadcast, each handed to the next active platform, the last to the
    // live service client.
    virtual void onPrepareLive(bool value);
    virtual void onLiveStarted(bool value);
    virtual void onPrepareFinish();
    virtual void onLiveStopped();
    virtual void onLiveEnded();
    void activateCallback(bool value);
    void deactivateCallback(bool value);
    // ---- end talvo
};
