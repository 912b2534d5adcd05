#pragma once
// The mobile source API plug-in's one object: the pool of source records, their QR codes and
// RTMP URLs, and the connection manager's phone events turned into the mobile source's callbacks.

#include "TVCMobileSourceAPI.h"

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QReadWriteLock>

class ConnectionsManager;

// A pool record: the source's pairing under uuid with the connection manager.
class SourceDataInfo : public SourceUpdateObject {
public:
    SourceDataInfo(const SourceUpdateObject &source, ConnectionsManager *manager,
                   std::function<bool(const UniqueIDType &)> stillPooled);
    ~SourceDataInfo() override;
    void updateOutputMode(int mode) override;
    void regenerateQr();
    // The phone's push URL on the PC's local address; remembered in rtmpUrls.
    QString rtmpUrlFor(const QString &localAddress);

    QString uuid;

private:
    ConnectionsManager *m_manager;
    std::function<bool(const UniqueIDType &)> m_stillPooled;
};

class SourceDataController : public QObject, public TVCMobileSourceAPI {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "SourceDataController.plugin")
    Q_INTERFACES(TVCMobileSourceAPI)
public:
    // The manager defaults to the process-wide one.
    explicit SourceDataController(ConnectionsManager *manager = nullptr, QObject *parent = nullptr);
    ~SourceDataController() override;

    SourceUpdatePtr createSourceData(SourceUpdateObject &source) override;
    SourceUpdatePtr getSourceData(const UniqueIDType &key) override;
    void removeSourceData(const UniqueIDType &key) override;
    void clearClients(const UniqueIDType &key) override;
    void holdServer(const UniqueIDType &key, bool held, const AddressIdType &address) override;
    void setOutputMode(const UniqueIDType &key, int mode) override;
    QByteArray getQrData(const UniqueIDType &key) override;
    QImage getQrImage(const UniqueIDType &key) override;
    QImage refreshQrImage(const UniqueIDType &key) override;
    void setConnectedCallback(MobileUserCallback callback) override;
    void setDeviceInfoUpdatedCallback(MobileUserCallback callback) override;
    void setDisconnectedCallback(MobileUserCallback callback) override;
    void setPhoneRemovedWithAddressCallback(MobileUserAddressCallback callback) override;
    void setPhoneRemovedCallback(MobileUserCallback callback) override;
    void setNetworkChangedCallback(MobileNetworkCallback callback) override;
    bool mayPublish(const UniqueIDType &key, const AddressIdType &address) override;
    void setPairingAsker(MobilePairingAsker ask, MobilePairingWithdrawer withdraw) override;
    void answerPairing(quint64 id, bool allow) override;

signals:
    void sigInformationReceived(void *userData);

public slots:
    void onDevicesConnected(AddressIdType addr);
    void onDevicesInfoUpdated(AddressIdType addr);
    void onDevicesDisconnected(AddressIdType addr);
    void onUserRemoved(UniqueIDType uuid, AddressIdType addr);
    void onInformationReceived(UniqueIDType uuid, QString msg);
    void onNetworkchanged();

private:
    QSharedPointer<SourceDataInfo> pooledInfo(const UniqueIDType &key);
    bool isPooled(const UniqueIDType &key);
    // The record of the source whose control server the phone at addr reached.
    SourceUpdatePtr recordOfPhone(const AddressIdType &addr, QString *localAddress = nullptr, QString *name = nullptr);
    template<typename Callback>
    void store(Callback &stored, Callback callback)
    {
        QMutexLocker lock(&m_callbacksLock);
        stored = std::move(callback);
    }
    template<typename Callback>
    Callback callback(const Callback &stored) const
    {
        QMutexLocker lock(&m_callbacksLock);
        return stored;
    }

    mutable QReadWriteLock m_poolLock {QReadWriteLock::Recursive};
    QHash<UniqueIDType, SourceUpdatePtr> m_pool;
    mutable QMutex m_callbacksLock;
    MobileUserCallback m_connected;
    MobileUserCallback m_deviceInfoUpdated;
    MobileUserCallback m_disconnected;
    MobileUserCallback m_phoneRemoved;
    MobileUserAddressCallback m_phoneRemovedWithAddress;
    MobileNetworkCallback m_networkChanged;
    ConnectionsManager *m_manager;
};
