#pragma once
// least form until the go-live coordinator lands: a platform of a broadcast over its channel
// record, with no VOD link and no extra end fields of its own.

#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QString>
#include <QVariantMap>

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

    // ---- mqtt: least form until golive lands: the per-broadcast values the live-status
    // messages read and set (TVCPlatformApi_LiveStatus.cpp)
public:
    // The service type (0 custom RTMP, 1 Twitch ... 8 shopping-live), here from the record.
    virtual int getServiceType() const;
    int simulcastSeq = 0;
    int mqttStatus = 0;
    // The status text as its number (1 "ON_BROADCAST" ... 8 "WAITING_TO_BROADCAST", else 0).
    void setMqttStatus(const QString &status);
    virtual bool isMqttChatCanShow(const QJsonObject &) { return true; }
};
