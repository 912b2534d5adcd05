#pragma once
// One channel taking part in broadcasts: its copy of the channel record, the per-broadcast values
// and the five live steps, each handed on to the next active platform and, after the last, to
// the maker's live service client.

#include <QJsonObject>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <string>

// The broadcast status texts that arrive over MQTT, as numbers; 0 for any other text.
int mqttStatusFromString(const QString &text);

#include <QJsonObject>
#include <string>

class TVCPlatformBase : public QObject {
    Q_OBJECT

public:
    explicit TVCPlatformBase(const QVariantMap &channelInfo = {}, QObject *parent = nullptr);
    ~TVCPlatformBase() override;

    // The service type (0 custom RTMP, 1 Twitch ... 8 shopping-live); the base reads it from its
    // channel record, platform objects of their own answer it themselves.
    virtual int getServiceType() const;
    // "CUSTOM", "TWITCH", ... of getServiceType, as the live service names the platforms.
    QString getServiceIdText() const;
    virtual bool isSupportChatWrite() { return false; }
    virtual void setTitle(const std::string &value) { title = value; }
    virtual void setCategory(const std::string &value) { category = value; }
    virtual void onActive();
    virtual void onInactive();
    virtual void onPrepareLive(bool value);
    virtual void onAllPrepareLive(bool value) { Q_UNUSED(value) }
    virtual void onLiveStarted(bool value);
    virtual void onAlLiveStarted(bool value) { Q_UNUSED(value) }
    virtual void onPrepareFinish();
    virtual void onLiveStopped();
    virtual void onLiveEnded();
    virtual void onMqttStatusChanged(int status) { Q_UNUSED(status) }
    virtual void onMqttBroadcastStarted() {}
    virtual QString getShareUrl() { return {}; }
    virtual QString getVodUrl() const { return {}; }
    virtual QString getShareUrlEnc() { return {}; }
    virtual QString getVodUrlEnc() { return {}; }
    virtual QJsonObject getWebChatParams();
    virtual QJsonObject getChatWriteParams();
    virtual QJsonObject getLiveStartParams();
    virtual QJsonObject getAdditionalParams() { return {}; }
    virtual QJsonObject getDirectStartParams() { return {}; }
    virtual QMap<QString, QString> getDirectEndParams() const { return {}; }
    virtual void onInitDataChanged() {}
    virtual bool isMqttChatCanShow(const QJsonObject &item)
    {
        Q_UNUSED(item)
        return true;
    }
    virtual void reloadScheduleList();
    virtual QVariantList &getScheduleList();
    virtual QVariantMap &getSelectedSchedule() { return selectedSchedule; }
    virtual void fillScheduleList() {}
    virtual void updateScheduleList() { emit scheduleListUpdateFinished(); }
    // Runs request once the channel's token can be used: refresh type 0 never refreshes first, 1
    // when it is about to run out, 2 always; a refresh that fails calls failed with its HTTP
    // status and network error instead. The base refreshes nothing and runs request at once.
    virtual void refreshTokenBeforeRequest(int refreshType, const std::function<void()> &request, QObject *receiver,
                                           const std::function<void(int status, int error)> &failed);

    // The platform's copy of its channel record. The main thread's views and the store's
    // look-ups both reach it: it is read and replaced under one lock and handed out by value.
    QVariantMap getInitData() const;
    QVariant channelValue(const QString &key, const QVariant &defaultValue = QVariant()) const;
    // Replaces the copy (unless it is the same shared data), then onInitDataChanged.
    void setInitData(const QVariantMap &info);
    // Changes the copy under its lock; change must not call into this object.
    void changeInitData(const std::function<void(QVariantMap &)> &change);
    // Copies every key of the store's current record into the copy and returns the result.
    QVariantMap syncChannelInfo();
    QString getChannelUUID() const;
    QString getChannelName() const;
    QString getChannelToken() const;
    QString getChannelCookie() const;
    QString getChannelRefreshToken() const;
    int getChannelDataType() const;
    int getChannelDisplayOrder() const;
    bool isValidChannelStatus() const;
    // streamUrl, "/" and streamKey, unchecked.
    QString getStreamUrlWithKey() const;
    void setMqttStatus(const QString &text);
    void setMqttStatusCode(int code);
    // The live-info dialog while it lives, else the main window.
    QWidget *getAlertParent() const;
    // The end of an activation or deactivation the coordinator started.
    void activateCallback(bool value);
    void deactivateCallback(bool value);

    // Fields the coordinator and the live service client read and write (per broadcast unless
    // said otherwise).
    bool isActive = false;
    // One object per service type, kept when its channels go.
    bool isTypeSingleton = false;
    // Kept (only made inactive) when its channel goes or the channels are cleared.
    bool keepObject = false;
    // The channel's id and display name on its service, and the category text.
    std::string channelId;
    std::string channelDisplayName;
    std::string category;
    std::string streamUrl;
    std::string streamKey;
    int stepNumber = 0;
    bool prepareResult = false;
    bool liveStartedResult = false;
    QPointer<QWidget> liveInfoDialog;
    int simulcastSeq = 0;
    int mqttStatus = 0;
    bool mqttBroadcastStarted = false;
    QVariantList scheduleList;
    QVariantMap selectedSchedule;
    std::string title;
    bool isScheduled = false;
    // The selected scheduled broadcast is to be ended when the live ends or the go-live fails
    // (YouTube only).
    bool needEndBroadcast = false;
    // 0 idle, 1 refreshing, 2 failed during this go-live.
    int tokenRefreshState = 0;

signals:
    void scheduleListUpdateFinished();

private:
    mutable QMutex channelInfoLock;
    QVariantMap channelInfo;

    // The next active platform after this one, null when this is the last or not active.
    TVCPlatformBase *nextActivePlatform() const;
    // Hands a finished activation (or deactivation) that the coordinator started to the live
    // service client.
    void reportActivation(bool activate, bool value);
};
