#pragma once
// The one process-wide store of channel records: it lives on a thread of its own, keeps the
// records under a lock, announces every change by a signal, runs the live and record state
// machines, persists the records in the channel cache file and keeps the handler registry.

#include "ChannelDefines.h"

#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QPixmap>
#include <QPointer>
#include <QReadWriteLock>
#include <QSemaphore>
#include <QSet>
#include <QSharedPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <memory>

class ChannelDataBaseHandler;
class QThread;
class QTimer;

// The image cache's key of a size.
inline uint qHash(const QSize &size, uint seed = 0)
{
    return qHash(size.width() + 1.0 / size.height(), seed);
}

// The store's operations that the widgets and the platforms reach through one interface.
class TVCChannelPublicAPI {
public:
    virtual ~TVCChannelPublicAPI() = default;
    virtual void setChannelInfos(const QVariantMap &info, bool notify = true, bool reloadIcon = false) = 0;
    virtual void addChannelInfo(const QVariantMap &info, bool notify = true) = 0;
    virtual bool isChannelInfoExists(const QString &uuid) = 0;
    virtual bool isEmpty() = 0;
    virtual QVariantMap getChannelInfo(const QString &uuid) = 0;
    virtual ChannelData::ChannelStatus getChannelStatus(const QString &uuid) = 0;
    virtual QMap<QString, QVariantMap> getAllChannelInfo() = 0;
    virtual void removeChannelInfo(const QString &uuid, bool notify = true, bool notifyServer = true) = 0;
    virtual void clearAll() = 0;
};

class TVCChannelDataAPI : public QObject, public TVCChannelPublicAPI {
    Q_OBJECT

public:
    using ChannelsMap = QMap<QString, QVariantMap>;
    using ImagesContainer = QHash<QSize, QPixmap>;

    // First call (on the main thread): constructs the store and starts its thread.
    static TVCChannelDataAPI *getInstance();
    // Ends the store's thread without the exit steps; the store stays valid for late readers.
    static void shutdown();
    // The thread the store lives on.
    static QThread *storeThread();

    // Runs the callable on the image worker thread (created on first use).
    void runInWorkThread(const std::function<void()> &fun);

    // ---- records (TVCChannelDataAPI.cpp)
    void addChannelInfo(const QVariantMap &info, bool notify = true) override;
    void setChannelInfos(const QVariantMap &info, bool notify = true, bool reloadIcon = false) override;
    bool updateChannelInfo(const QString &uuid, QVariantMap &oldInfo, const QVariantMap &newInfo);
    // Queued into the store's thread; one channelModified when the value changed.
    void setChannelStatus(const QString &uuid, ChannelData::ChannelStatus status);
    void setChannelUserStatus(const QString &uuid, ChannelData::ChannelUserStatus status, bool notify = true);
    bool setValueOfChannel(const QString &uuid, const QString &key, const QString &value);
    bool setValueOfChannel(const QString &uuid, const QString &key, ChannelData::ChannelUserStatus value);
    // The one way to change a stored record in place: the function runs under the write lock.
    // False, and nothing run, when the uuid is not stored.
    bool changeChannelInfo(const QString &uuid, const std::function<void(QVariantMap &)> &change);
    void removeChannelInfo(const QString &uuid, bool notify = true, bool notifyServer = true) override;
    void removeChannelsByPlatformName(const QString &platformName, ChannelData::ChannelDataType type,
                                      bool notify = true, bool notifyServer = true);
    void clearAll() override;
    void backupChannelInfo(const QString &uuid);
    void recoverChannelInfo(const QString &uuid);
    void removeBackup(const QString &uuid);
    void addExpiredChannel(const QVariantMap &info);
    void addErrorInfo(const QVariantMap &errorInfo);
    QVariantMap takeLastErrorInfo();

    QVariantMap getChannelInfo(const QString &uuid) override;
    // Copies: no reference into the map leaves the lock.
    QVariantMap getChanelInfoRef(const QString &uuid);
    ChannelsMap getAllChannelInfo() override;
    ChannelsMap getAllChannelInfoReference();
    QVariant getValueOfChannel(const QString &uuid, const QString &key, const QVariant &defaultValue);
    template<typename T> T getValueOfChannel(const QString &uuid, const QString &key, const T &defaultValue)
    {
        return getValueOfChannel(uuid, key, QVariant::fromValue(defaultValue)).template value<T>();
    }
    bool isChannelInfoExists(const QString &uuid) override;
    bool isEmpty() override;
    int channelCount();
    ChannelData::ChannelStatus getChannelStatus(const QString &uuid) override;
    int getChannelUserStatus(const QString &uuid);
    bool isChannelDisplayed(const QString &uuid);
    QVariantMap getChannelInfoByName(const QString &platformName, ChannelData::ChannelDataType type);
    QVariantMap getChannelInfoByNameAndSubId(const QString &subId, const QString &platformName);
    QList<QVariantMap> getChanelInfosByPlatformName(const QString &platformName,
                                                    ChannelData::ChannelDataType type = ChannelData::NoType);
    ChannelsMap getCurrentSelectedChannels(ChannelData::ChannelDataType type = ChannelData::NoType);
    QMap<QString, QVariantMap> getCurrentSelectedPlatformChannels(const QString &platformName,
                                                                  ChannelData::ChannelDataType type);
    int currentSelectedCount();
    int countSelectedValidOrExpired();
    QList<QVariantMap> channelRecordsList();
    QList<QVariantMap> sortChannelsForDisplay();

    // ---- handlers, platforms and busy state (TVCChannelDataAPI.cpp)
    void registerHandler(ChannelDataBaseHandler *handler);
    QSharedPointer<ChannelDataBaseHandler> getHandler(const QString &platformName);
    bool isPlatformMultiChildren(const QString &platformName);
    void updatePlatformsStates();
    bool isPlatformEnabled(const QString &platformName);
    void updatePresetRtmpTable();
    QMap<QString, QString> getPresetRtmpUrls();
    QStringList getPresetRtmpNames();
    QPair<bool, bool> checkPlatformVersion(const QString &platformName);
    void beginBusy();
    // Never blocks: an end without its begin is refused as a fault (ChannelData::reportFault).
    void endBusy();
    bool isIdle();
    void setInitialized(bool value);

    // ---- state machines (TVCChannelDataAPI_States.cpp)
    ChannelData::LiveState currentBroadcastState() const;
    ChannelData::RecordState currentRecordState() const;
    int currentLiveState() const { return currentBroadcastState(); }
    bool isLiving() const;
    bool isRecording() const;
    bool isLivingOrRecording() const;
    bool isLiveStateChanging() const;
    // Any thread: the change runs on the store's thread, in arrival order.
    void setBroadcastState(ChannelData::LiveState state);
    void setRecordState(ChannelData::RecordState state);
    void switchStreaming();
    void switchRecording();
    // Calls the main window's slot by name: directly on its thread, else blocking the caller
    // until the main thread answers. No main window, no such slot or an exiting store: false.
    bool invokeMainWindow(const char *slot, bool hasResult = true);
    // The object whose slots the machines call; the main window unless one is set (tests).
    static void setMainWindowTarget(QObject *target);
    static QObject *mainWindowTarget();

    // ---- cache file and image cache (TVCChannelDataAPI_Cache.cpp)
    void reloadData();
    bool writeChannelCache(const ChannelsMap &channelsMap, const QString &path);
    bool readChannelCache(ChannelsMap &channelsMap, const QString &path);
    QPixmap getUserImage(const QString &path, const QSize &size);
    QPixmap getCachedImage(const QString &path, const QSize &size);
    QPixmap cacheImage(const QString &path, const QPixmap &loaded, const QSize &size);
    QPixmap updateUserImage(const QString &oldPath, const QString &newPath, const QSize &size);
    void removeImageCache(const QString &path);
    void removeCachedImages();

    // ---- transactions and the next schedule (TVCChannelDataAPI_Tasks.cpp)
    void setTransactionValue(const QString &key, const QVariant &value);
    ChannelData::CMDTypeValue currentCmdType();
    void addTask(const QVariantMap &task);
    void addTask(const ChannelData::TaskFun &fun, QObject *context = nullptr);
    int countTasksNamed(const QString &name);
    void runTaskQueue();
    // The first future schedule by minute and display order, else the first failed selected
    // schedule when one of them failed for the network; empty when neither.
    QVariantMap nextSchedule(const QVariantList &schedules, const QVariantList &selected, qint64 now);

    // Flags read and written directly by other parts.
    std::atomic<bool> stopRecordingOnly{false};
    std::atomic<bool> clickToStopRecord{false};
    std::atomic<bool> initialized{false};
    std::atomic<bool> exiting{false};
    std::atomic<bool> refreshByUser{false};
    std::atomic<bool> isRehearsal{false};
    std::atomic<bool> channelsLoaded{false};

    // Guards the records; other parts that read many records take it for reading.
    QReadWriteLock channelsLock{QReadWriteLock::Recursive};
    QReadWriteLock cacheFileLock{QReadWriteLock::Recursive};

public slots:
    void stopAll();
    // Rejects the open modal questions, blocks the store's signals, saves, ends both threads and
    // returns once they have ended, answering the store's waiting main-window calls with a
    // refusal meanwhile (also a call already running, whose answer then goes nowhere).
    void exitApi();
    void finishAdding(const QString &uuid);
    void connectUIsignals();
    void saveData();
    void delaySave();
    void tryRemoveChannel(const QString &uuid, bool notify = true, bool notifyServer = true);
    void onAllScheduleListUpdated();
    void startUpdateScheduleList();

signals:
    void channelAdded(const QString &channelUUID);
    void channelRemoved(const QString &channelUUID);
    void channelCreateError(const QString &channelUUID);
    void channelModified(const QString &channelUUID);
    void channelExpired(const QString &channelUUID, bool toAsk = true);
    void channelGoToInitialize(const QString &channelUUID);
    void channelActiveChanged(const QString &channelUUID, bool enable);

    void toStartRecord();
    void toStopRecord();
    void recordingChanged(int state);
    void sigTrySetRecordState(int state);
    void recordReady();
    void canRecord();
    void recordStarting();
    void recordStarted();
    void recordStopGo();
    void recordStopping();
    void recordStopped();

    void toStartBroadcast();
    void toStopBroadcast();
    void rehearsalBegin();
    void sigTrySetBroadcastState(int state);
    void broadcastGo();
    void canBroadcast();
    void toBeBroadcasting();
    void broadcasting();
    void stopBroadcastGo();
    void canBroadcastStop();
    void stopping();
    void broadcastStopped();
    void broadCastEnded();
    void liveStateChanged(int state);

    void holdOnChannelArea(bool hold = true);
    void lockerReleased();
    void addingHold(bool hold = true);
    void holdOnGolive(bool hold);
    void sigAllClear();
    void toDoinitialize();
    void sigChannelAreaInialized();
    void networkInvalidOcurred();
    void talvoTokenExpired();
    void sigTryToAddChannel(const QString &channelUUID);
    void sigTryToUpdateChannel(const QString &channelUUID);
    void sigTryRemoveChannel(const QString &channelUUID, bool nofify = true, bool nofityServer = true);
    void sigUpdateAllRtmp();
    void sigRefreshAllChannels();
    void sigAllChannelRefreshDone();

private:
    TVCChannelDataAPI();
    ~TVCChannelDataAPI() override;

    bool isOnStoreThread() const;
    void runBroadcastState(ChannelData::LiveState state);
    void runRecordState(ChannelData::RecordState state);
    void applyStatus(const QString &uuid, ChannelData::ChannelStatus status);
    void applyUserStatus(const QString &uuid, ChannelData::ChannelUserStatus status, bool notify);
    void handleExpiredChannels();
    void loadIcon(const QVariantMap &info);
    void serveMainWindowCalls();
    void acceptSecrets(ChannelsMap &loaded);
    // The channels' secrets leave the Secret Service (the channels went): at once, or, while a
    // save talks to the Secret Service, once that save's writes are done.
    void forgetSecrets(const QStringList &uuids);
    // Removes the forgotten channels' secrets; the caller holds secretsOrderMutex.
    void removeForgottenSecrets();

    ChannelsMap channels;
    ChannelsMap backups;
    ChannelsMap expiredChannels;
    QMap<QString, QVariantMap> imageCache;
    QList<QVariantMap> errorInfos;

    QSemaphore busyCounter{0};
    QMutex busyMutex;

    std::atomic<int> broadcastState{ChannelData::ReadyState};
    std::atomic<int> recordState{ChannelData::RecordReady};

    QMap<QString, QString> presetRtmpUrls;
    QStringList presetRtmpNames;
    QMap<QString, bool> platformsEnabled;
    QMap<QString, QSharedPointer<ChannelDataBaseHandler>> handlers;
    QTimer *saveTimer = nullptr;
    QVariantMap transactions;

    // The secrets last handed to the Secret Service, per channel, and the channels whose secrets
    // are still to be removed from it; guarded by cacheFileLock.
    QMap<QString, QVariantMap> storedSecrets;
    QSet<QString> forgottenSecrets;
    // Held by whoever calls the Secret Service to write, and by a save from its snapshot to its
    // file: saves run one after another, so an older snapshot never overwrites a newer one. No
    // lock of the records is held meanwhile.
    QMutex secretsOrderMutex;

    struct MainCall;
    QMutex mainCallsMutex;
    QList<std::shared_ptr<MainCall>> mainCalls;
    bool uiSignalsConnected = false;

    // ---- whether error records wait to be shown (ChannelDataBaseHandler.cpp)
public:
    bool hasErrorInfos();

    // ---- functor calls onto the main window's thread (TVCChannelDataAPI_States.cpp)
public:
    // Runs fun on the main window's thread: directly there, else blocking the caller until it has
    // run. No main window or an exiting store: false, and fun does not run.
    bool callOnMainWindow(const std::function<bool()> &fun);
};

Q_DECLARE_METATYPE(TVCChannelDataAPI::ImagesContainer)
