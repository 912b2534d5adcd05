/*
 * Keeps one record per source key in a locked pool and passes the connection manager's events on
 * to stored callbacks. A record builds its QR code on creation and, when its last reference goes,
 * asks for its control server to be removed unless the pool still holds that key. Events arrive
 * queued on the controller's thread; one that names only a phone address is traced through the
 * manager to a server uuid and so to a record, and is dropped when none is found. Separate locks
 * guard the pool, each record's changing fields and the callbacks.
 */
#include "SourceDataController.h"

#include "ConnectionsManager.h"
#include "MobileApiLog.h"
#include "TVCQRCode.h"

#include <QPointer>
#include <QStringList>

namespace {

const QStringList &connectionTypeNames()
{
    static const QStringList names {QStringLiteral("wifi"), QStringLiteral("usb")};
    return names;
}

} // namespace

SourceDataInfo::SourceDataInfo(const SourceUpdateObject &source, ConnectionsManager *manager,
                               std::function<bool(const UniqueIDType &)> stillPooled)
    : SourceUpdateObject(source), m_manager(manager), m_stillPooled(std::move(stillPooled))
{
    // Set before regenerateQr, which asks the manager for the control port under this uuid.
    uuid = key;
    regenerateQr();
    if (connectionType.isEmpty())
        connectionType = connectionTypeNames().first();
}

SourceDataInfo::~SourceDataInfo()
{
    // A record replaced under the same key leaves the control server to its successor.
    if (m_stillPooled && m_stillPooled(uuid))
        return;
    emit m_manager->sigRemoveServer(uuid);
}

void SourceDataInfo::updateOutputMode(int mode)
{
    // Modes 0 to 2 pass; 3 or -1 is dropped without a signal and the record keeps its last mode.
    if (mode >= 3 || mode < 0)
        return;
    SourceUpdateObject::updateOutputMode(mode);
    // The base call has released fieldsLock by now, so a slot that runs directly can still read
    // the record.
    emit m_manager->sigTrySendModeChanged(uuid, mode);
}

void SourceDataInfo::regenerateQr()
{
    // Building the payload may open the control server and wait for the manager's thread.
    const QByteArray data = buildQrPayload(uuid, m_manager);
    const QImage image = buildQrImage(data);
    // Only the swap is locked, so readers don't wait for the encoding, and snapshot() gets a
    // payload and image that belong together.
    QMutexLocker lock(&fieldsLock);
    qrData = data;
    qrImage = image;
}

QString SourceDataInfo::rtmpUrlFor(const QString &localAddress)
{
    const QString url = QStringLiteral("rtmp://") + localAddress + QLatin1Char(':') + key;
    QMutexLocker lock(&fieldsLock);
    rtmpUrls.insert(url);
    return url;
}

SourceDataController::SourceDataController(ConnectionsManager *manager, QObject *parent)
    : QObject(parent), m_manager(manager ? manager : ConnectionsManager::instance())
{
    // Queued, so the slots run on the controller's thread whichever thread emits. The manager's
    // state may have moved on by then, which is why the slots look the phone up again and accept
    // finding nothing.
    const auto q = Qt::QueuedConnection;
    connect(m_manager, &ConnectionsManager::sigClientConnected, this, &SourceDataController::onDevicesConnected, q);
    connect(m_manager, &ConnectionsManager::sigDeviceInfoUpdated, this, &SourceDataController::onDevicesInfoUpdated, q);
    connect(m_manager, &ConnectionsManager::clientDisconnected, this, &SourceDataController::onDevicesDisconnected, q);
    connect(m_manager, &ConnectionsManager::clientInfoRemoved, this, &SourceDataController::onUserRemoved, q);
    connect(m_manager, &ConnectionsManager::sigNetConfigurationChanged, this, &SourceDataController::onNetworkchanged, q);
    // The resolver can outlive the controller inside the manager. The guarded pointer turns null
    // then, and the answer is an empty URL, as for an unknown key.
    const QPointer<SourceDataController> self(this);
    m_manager->setRtmpUrlResolver([self](const UniqueIDType &uuid, const QString &localAddress) {
        const auto record = self ? self->pooledInfo(uuid) : QSharedPointer<SourceDataInfo>();
        return record ? record->rtmpUrlFor(localAddress) : QString();
    });
}

SourceDataController::~SourceDataController()
{
    // The pool is emptied under the lock but its records die after the lock is released. Their
    // destructors call isPooled, which needs the lock and must find the key gone for the control
    // server to be removed.
    QHash<UniqueIDType, SourceUpdatePtr> pool;
    {
        QWriteLocker lock(&m_poolLock);
        pool.swap(m_pool);
    }
}

bool SourceDataController::isPooled(const UniqueIDType &key)
{
    QReadLocker lock(&m_poolLock);
    return m_pool.contains(key);
}

SourceUpdatePtr SourceDataController::createSourceData(SourceUpdateObject &source)
{
    // The record is built before the pool is locked, since its constructor makes the QR code and
    // may wait for the manager's thread.
    const QPointer<SourceDataController> self(this);
    const auto record = QSharedPointer<SourceDataInfo>::create(
        source, m_manager, [self](const UniqueIDType &uuid) { return self && self->isPooled(uuid); });
    // Declared outside the locked block so that an old record under this key is destroyed after
    // the unlock. Its destructor takes the read lock through isPooled, which would block for good
    // under this thread's own write lock. By then the new record is in the pool, so the shared
    // control server stays.
    SourceUpdatePtr replaced;
    {
        QWriteLocker lock(&m_poolLock);
        replaced = m_pool.take(source.key);
        m_pool.insert(source.key, record);
    }
    MOBILE_API_LOG(QStringLiteral("create source: ") + source.key);
    return record;
}

SourceUpdatePtr SourceDataController::getSourceData(const UniqueIDType &key)
{
    QReadLocker lock(&m_poolLock);
    MOBILE_API_LOG(QStringLiteral("get source: ") + key + QStringLiteral(",current source pool : ") +
                   QStringList(m_pool.keys()).join(QLatin1Char(',')));
    return m_pool.value(key);
}

QSharedPointer<SourceDataInfo> SourceDataController::pooledInfo(const UniqueIDType &key)
{
    return getSourceData(key).dynamicCast<SourceDataInfo>();
}

void SourceDataController::removeSourceData(const UniqueIDType &key)
{
    // Outlives the write lock for the same reason as in createSourceData. Here the key is gone
    // from the pool, so the destructor asks for the server's removal; if a caller still holds the
    // record, that waits until the caller lets go.
    SourceUpdatePtr removed;
    {
        QWriteLocker lock(&m_poolLock);
        removed = m_pool.take(key);
        m_pool.remove(key);
    }
    MOBILE_API_LOG(QStringLiteral("remove source :") + key);
}

void SourceDataController::clearClients(const UniqueIDType &key)
{
    if (isPooled(key))
        emit m_manager->sigClearServerClients(key);
}

void SourceDataController::holdServer(const UniqueIDType &key, bool held, const AddressIdType &address)
{
    // The call runs on the manager's thread, at once if that is the current one and queued
    // otherwise. Everything is captured by value because the caller's references may be gone by
    // then. Unlike clearClients, the key is not checked against the pool.
    ConnectionsManager *manager = m_manager;
    QMetaObject::invokeMethod(m_manager, [manager, key, held, address] {
        if (held)
            manager->serverHoldOn(key, address);
        else
            manager->serverRelease(key);
    });
}

void SourceDataController::setOutputMode(const UniqueIDType &key, int mode)
{
    // The virtual call reaches SourceDataInfo, which checks the range and emits the change.
    if (const SourceUpdatePtr record = getSourceData(key))
        record->updateOutputMode(mode);
}

QByteArray SourceDataController::getQrData(const UniqueIDType &key)
{
    const SourceUpdatePtr record = getSourceData(key);
    if (!record)
        return {};
    // The shared pointer keeps the record alive even if another thread removes it from the pool
    // now; the returned copy is made before the lock is released.
    QMutexLocker lock(&record->fieldsLock);
    return record->qrData;
}

QImage SourceDataController::getQrImage(const UniqueIDType &key)
{
    const SourceUpdatePtr record = getSourceData(key);
    if (!record)
        return {};
    QMutexLocker lock(&record->fieldsLock);
    return record->qrImage;
}

QImage SourceDataController::refreshQrImage(const UniqueIDType &key)
{
    const QSharedPointer<SourceDataInfo> record = pooledInfo(key);
    if (!record)
        return {};
    // Must come before the lock below: regenerateQr takes the same mutex, which is not recursive.
    record->regenerateQr();
    QMutexLocker lock(&record->fieldsLock);
    return record->qrImage;
}

void SourceDataController::setConnectedCallback(MobileUserCallback callback)
{
    // Replaces the earlier callback; an empty one turns the notification off. The slots call a
    // copy taken under the lock, so a callback may itself set callbacks without blocking.
    store(m_connected, std::move(callback));
}

void SourceDataController::setDeviceInfoUpdatedCallback(MobileUserCallback callback)
{
    store(m_deviceInfoUpdated, std::move(callback));
}

void SourceDataController::setDisconnectedCallback(MobileUserCallback callback)
{
    store(m_disconnected, std::move(callback));
}

void SourceDataController::setPhoneRemovedWithAddressCallback(MobileUserAddressCallback callback)
{
    store(m_phoneRemovedWithAddress, std::move(callback));
}

void SourceDataController::setPhoneRemovedCallback(MobileUserCallback callback)
{
    store(m_phoneRemoved, std::move(callback));
}

void SourceDataController::setNetworkChangedCallback(MobileNetworkCallback callback)
{
    store(m_networkChanged, std::move(callback));
}

bool SourceDataController::mayPublish(const UniqueIDType &key, const AddressIdType &address)
{
    return m_manager->isPairedWith(key, address);
}

void SourceDataController::setPairingAsker(MobilePairingAsker ask, MobilePairingWithdrawer withdraw)
{
    // An empty ask has to reach the manager as an empty function. Wrapped in the lambda below it
    // would look like a working asker and throw when called.
    if (!ask) {
        m_manager->setPairingAsker({}, {});
        return;
    }
    const QPointer<SourceDataController> self(this);
    ConnectionsManager *manager = m_manager;
    m_manager->setPairingAsker(
        [self, manager, ask](const ConnectionsManager::PairingRequest &request) {
            // The manager knows the source by uuid and the asker by userData, so the record is
            // looked up when the question arises, not when the asker is set.
            const SourceUpdatePtr record = self ? self->getSourceData(request.uuid) : SourceUpdatePtr();
            // A source that is gone cannot be asked about.
            if (!record) {
                manager->answerPairing(request.id, false);
                return;
            }
            ask({request.id, record->userData, request.deviceName, request.address});
        },
        std::move(withdraw));
}

void SourceDataController::answerPairing(quint64 id, bool allow)
{
    m_manager->answerPairing(id, allow);
}

SourceUpdatePtr SourceDataController::recordOfPhone(const AddressIdType &addr, QString *localAddress, QString *name)
{
    ConnectionsManager::ClientView client;
    // An unknown address leaves localAddress and name untouched. For a known phone both are filled
    // in even when its source is no longer pooled and the result is null.
    if (!m_manager->clientView(addr, &client))
        return {};
    if (localAddress)
        *localAddress = client.localAddress;
    if (name)
        *name = client.name;
    return getSourceData(client.serverUuid);
}

void SourceDataController::onDevicesConnected(AddressIdType addr)
{
    QString localAddress;
    const auto record = recordOfPhone(addr, &localAddress).dynamicCast<SourceDataInfo>();
    if (!record)
        return;
    // The URL is stored in the record and given to the manager before the callback, which can
    // therefore already find it in rtmpUrlsCopy().
    m_manager->setRtmpUrl(addr, record->rtmpUrlFor(localAddress));
    if (const MobileUserCallback call = callback(m_connected))
        call(record->userData);
}

void SourceDataController::onDevicesInfoUpdated(AddressIdType addr)
{
    QString name;
    const SourceUpdatePtr record = recordOfPhone(addr, nullptr, &name);
    if (!record)
        return;
    {
        // Locked only for the insert: the callback below may call phoneNamesCopy(), which takes
        // this same lock. A repeated update from one address overwrites its name.
        QMutexLocker lock(&record->fieldsLock);
        record->phoneNames.insert(addr, name);
    }
    if (const MobileUserCallback call = callback(m_deviceInfoUpdated))
        call(record->userData);
}

void SourceDataController::onDevicesDisconnected(AddressIdType addr)
{
    const SourceUpdatePtr record = recordOfPhone(addr);
    if (!record)
        return;
    {
        QMutexLocker lock(&record->fieldsLock);
        record->phoneNames.remove(addr);
    }
    if (const MobileUserCallback call = callback(m_disconnected))
        call(record->userData);
}

void SourceDataController::onUserRemoved(UniqueIDType uuid, AddressIdType addr)
{
    // The signal carries the uuid, so this works without the manager's client entry, which the
    // other phone slots depend on.
    const SourceUpdatePtr record = getSourceData(uuid);
    if (!record)
        return;
    {
        QMutexLocker lock(&record->fieldsLock);
        record->phoneNames.remove(addr);
    }
    // Only the source's own phone ends its pairing: a stranger that came and went does not.
    if (addr != m_manager->pairedAddressOf(uuid))
        return;
    if (const MobileUserCallback call = callback(m_phoneRemoved))
        call(record->userData);
    if (const MobileUserAddressCallback call = callback(m_phoneRemovedWithAddress))
        call(record->userData, addr);
}

void SourceDataController::onInformationReceived(UniqueIDType uuid, QString msg)
{
    Q_UNUSED(msg)
    if (const SourceUpdatePtr record = getSourceData(uuid))
        emit sigInformationReceived(record->userData);
}

void SourceDataController::onNetworkchanged()
{
    QReadLocker lock(&m_poolLock);
    // The const view keeps the loop from detaching the hash, which would be a write under a read
    // lock.
    for (const SourceUpdatePtr &record : qAsConst(m_pool))
        if (const auto info = record.dynamicCast<SourceDataInfo>())
            info->regenerateQr();
    // Called after the loop, so the receiver finds the rebuilt QR codes.
    if (const MobileNetworkCallback call = callback(m_networkChanged))
        call();
}

// Tests give the addresses a machine would have (comma-separated); null restores the interfaces'.
extern "C" Q_DECL_EXPORT void talvo_mobile_api_set_addresses(const char *addresses)
{
    if (!addresses) {
        ConnectionsManager::setAddressProvider({});
        return;
    }
    // Empty parts are skipped, so "a,,b" gives a and b, but spaces are kept. The provider holds
    // its own copy of the list, so the caller's buffer is needed only during this call.
    const QStringList list = QString::fromUtf8(addresses).split(QLatin1Char(','), Qt::SkipEmptyParts);
    ConnectionsManager::setAddressProvider([list] { return list; });
}
