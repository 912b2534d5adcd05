/*
 * Runs the TCP control servers that phones connect to, one per uuid, and answers their framed
 * commands. The single manager lives in a thread of its own, and queued connections from its
 * signals to its own slots bring requests from other threads there. Bytes go from a socket through
 * the record's FrameReader to processBuffer, which emits a signal or replies, and writeToClient
 * sends the answer. A connect request passes through one open pairing question at a time.
 * m_tablesLock guards the tables of servers, clients and pairings, holdersLock the table of
 * holders.
 */
#include "ConnectionsManager.h"

#include "MobileApiLog.h"

#include <frontkit-masking.h>
#include <ConnectionBudget.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QHostInfo>
#include <QMetaObject>
#include <QNetworkInterface>
#include <QSysInfo>
#include <QThread>

#include <atomic>

using namespace connection_space;

namespace {

QString ipv4Text(const QHostAddress &address)
{
    bool ok = false;
    const quint32 v4 = address.toIPv4Address(&ok);
    return ok ? QHostAddress(v4).toString() : QStringLiteral("0.0.0.0");
}

// Built on first use, so it does not depend on the order in which statics are set up. An empty
// function means that the interfaces are scanned instead.
std::function<QStringList()> &addressProvider()
{
    static std::function<QStringList()> provider;
    return provider;
}

// Atomic because the setters may run in another thread than the manager's. Each value is read when
// a timer or pause starts, so a change leaves those already running as they are.
std::atomic<int> g_firstMessageMs {ConnectionsManager::kFirstMessageMs};
std::atomic<int> g_pairingQuestionMs {ConnectionsManager::kPairingQuestionMs};
std::atomic<int> g_refusalPauseMs {ConnectionsManager::kRefusalPauseMs};

// A socket's place in the connection budget: the peer it counts under, and whether it was given
// back before the object goes.
const char *const kBudgetPeer = "tvcBudgetPeer";
const char *const kBudgetGiven = "tvcBudgetGiven";

} // namespace

// The first caller builds the manager in its own thread and then hands it over; C++ lets just one
// thread run this initializer while others wait. The manager is not deleted at exit, only its
// thread is stopped.
ConnectionsManager *ConnectionsManager::instance()
{
    static ConnectionsManager *manager = [] {
        qRegisterMetaType<UniqueIDType>("UniqueIDType");
        qRegisterMetaType<AddressIdType>("AddressIdType");
        qRegisterMetaType<ClientInfoPtr>("ClientInfoPtr");
        qRegisterMetaType<QAbstractSocket::SocketError>("QAbstractSocket::SocketError");
        auto *thread = new QThread;
        thread->setObjectName(QStringLiteral("ConnectionsManagerThread"));
        auto *created = new ConnectionsManager;
        // Done before the thread starts. The pairing timer moves along because it is a child of
        // the manager; a QTimer must be started and stopped in the thread it lives in.
        created->moveToThread(thread);
        // After the manager's own quit handler, which still needs the thread.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, thread, [thread] {
            // The direct connection runs this in the thread that emits aboutToQuit. quit() ends
            // the event loop once the current event is done, and wait() returns after that, so no
            // slot of the manager runs later.
            thread->quit();
            thread->wait();
        }, Qt::DirectConnection);
        // A program that never quits its event loop stops the thread with its application
        // object instead: one still running through exit would meet the statics as they go.
        qAddPostRoutine(&ConnectionsManager::finishWithApplication);
        thread->start(QThread::InheritPriority);
        return created;
    }();
    return manager;
}

// Runs as a post routine when the application object is destroyed. If aboutToQuit has already
// stopped the thread, nothing is left to do; a blocking call to a thread without an event loop
// would not return.
void ConnectionsManager::finishWithApplication()
{
    ConnectionsManager *manager = instance();
    QThread *thread = manager->thread();
    if (!thread->isRunning())
        return;
    QMetaObject::invokeMethod(manager, &ConnectionsManager::onAppQuit, Qt::BlockingQueuedConnection);
    thread->quit();
    thread->wait();
}

ConnectionsManager::ConnectionsManager(QObject *parent) : QObject(parent)
{
    qRegisterMetaType<UniqueIDType>("UniqueIDType");
    qRegisterMetaType<AddressIdType>("AddressIdType");
    qRegisterMetaType<ClientInfoPtr>("ClientInfoPtr");
    qRegisterMetaType<QAbstractSocket::SocketError>("QAbstractSocket::SocketError");
    // Queued even for signals emitted in the manager's own thread, so a slot runs after the
    // current handler has returned. When one read brings Connect and then DeviceInfo,
    // processBuffer handles both first; onConnectRequested then finds the phone described and asks
    // the user at once.
    const auto q = Qt::QueuedConnection;
    connect(this, &ConnectionsManager::sigRemoveServer, this, &ConnectionsManager::removeServer, q);
    connect(this, &ConnectionsManager::sigClearServerClients, this, &ConnectionsManager::clearServerClients, q);
    connect(this, &ConnectionsManager::sigConnectRequested, this, &ConnectionsManager::onConnectRequested, q);
    connect(this, &ConnectionsManager::sigDeviceInfoRequsted, this, &ConnectionsManager::sendMyDeviceInfo, q);
    connect(this, &ConnectionsManager::sigDeviceInfoGot, this, &ConnectionsManager::onDeviceInfoGot, q);
    connect(this, &ConnectionsManager::sigTryGetClientDeviceInfo, this, &ConnectionsManager::sendToGetDeviceInfo, q);
    connect(this, &ConnectionsManager::sigRTMPInfoRequested, this, &ConnectionsManager::sendRTMPInfo, q);
    connect(this, &ConnectionsManager::sigTryDisconnect, this,
            qOverload<AddressIdType>(&ConnectionsManager::sendDisconnect), q);
    connect(this, &ConnectionsManager::sigTrySendModeChanged, this, &ConnectionsManager::onModeChange, q);
    m_budget = std::make_unique<tvc::platform::ConnectionBudget>(kMaxSockets, kMaxSocketsPerAddress);
    m_pendingTimer = new QTimer(this);
    m_pendingTimer->setSingleShot(true);
    // One timer serves two stages of a pairing. While asked is false, its end means that the phone
    // did not name itself in time, and the question is shown without a name. While asked is true,
    // its end means that the user gave no answer, which counts as a refusal.
    connect(m_pendingTimer, &QTimer::timeout, this, [this] {
        if (!m_pending)
            return;
        if (!m_pending->asked) {
            askPairing();
            return;
        }
        // Copied first, because finishPairing resets m_pending and the withdrawer still needs the
        // id.
        const quint64 id = m_pending->id;
        finishPairing(false, QStringLiteral("no answer in time"));
        PairingWithdrawer withdrawer;
        {
            QReadLocker lock(&m_tablesLock);
            withdrawer = m_withdrawer;
        }
        if (withdrawer)
            withdrawer(id);
    });
    // The phones hear "disconnect" from the sockets' own thread before the program ends.
    if (qApp)
        connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
            // A blocking queued call from the manager's own thread would wait for itself, so there
            // the slot is called directly. A stopped thread is skipped, since it would never take
            // the call.
            if (thread() == QThread::currentThread())
                onAppQuit();
            else if (thread()->isRunning())
                QMetaObject::invokeMethod(this, &ConnectionsManager::onAppQuit, Qt::BlockingQueuedConnection);
        }, Qt::DirectConnection);
}

// Defined here because deleting m_budget needs the full ConnectionBudget type, which this source
// includes.
ConnectionsManager::~ConnectionsManager() = default;

// The message goes to two logs: MOBILE_API_LOG gets the address masked, MOBILE_API_LOG_KR gets it
// whole. A message that names an address belongs here, so that the plain log does not receive the
// full one.
void ConnectionsManager::logAddress(const QString &before, const AddressIdType &address, const QString &after) const
{
    MOBILE_API_LOG(before + tvc_masking_ip_info(address) + after);
    MOBILE_API_LOG_KR(before + address + after);
}

// Returns the port of the uuid's server and creates the server on first demand; 0 means that
// listening failed. The QTcpServer has to be created in the manager's thread, so another thread
// waits there for the result, while a call from the manager's thread goes straight to createServer
// to avoid waiting for itself.
quint16 ConnectionsManager::serverPortFor(const UniqueIDType &uuid)
{
    {
        // Let go at the end of this block. createServer takes the same lock for writing, and a
        // caller still holding it for reading would block the manager's thread while waiting for
        // it.
        QReadLocker lock(&m_tablesLock);
        const auto it = servers.constFind(uuid);
        if (it != servers.constEnd())
            return it.value()->serverPort();
    }
    if (QThread::currentThread() == thread())
        return createServer(uuid, 0);
    quint16 port = 0;
    QMetaObject::invokeMethod(this, [&] { port = createServer(uuid, 0); }, Qt::BlockingQueuedConnection);
    return port;
}

// Port 0 lets the system pick a free port, which is read back after listen(). The server enters
// the table only once it listens, so a failure leaves no entry behind. The deleter uses
// deleteLater, so the last reference may be dropped in any thread while the object is destroyed in
// its own.
quint16 ConnectionsManager::createServer(const UniqueIDType &uuid, quint16 port)
{
    QSharedPointer<QTcpServer> server(new QTcpServer, [](QTcpServer *s) {
        qDebug() << " delete server ";
        s->deleteLater();
    });
    // Being queued, the slot may run when several connections are already waiting; onNewConnection
    // therefore takes them until none is left.
    connect(server.data(), &QTcpServer::newConnection, this, &ConnectionsManager::onNewConnection, Qt::QueuedConnection);
    connect(server.data(), &QTcpServer::acceptError, this, &ConnectionsManager::onAcceptError, Qt::QueuedConnection);
    if (!server->listen(QHostAddress::Any, port)) {
        MOBILE_API_LOG("error listen");
        return 0;
    }
    const bool changed = interfacesChanged();
    {
        QWriteLocker lock(&m_tablesLock);
        servers.insert(uuid, server);
    }
    MOBILE_API_LOG(QStringLiteral("create server successfull ,id :%1 port %2%3")
                       .arg(uuid)
                       .arg(server->serverPort())
                       .arg(changed ? QStringLiteral(" interfaces has changed ")
                                    : QStringLiteral(" interfaces is same as before ")));
    return server->serverPort();
}

// Compares the number of interfaces with the one seen last time, and -1 means not counted yet.
// Going from 3 to 4 gives true and stores 4, so the next call with 4 gives false. createServer
// uses the result for its log line.
bool ConnectionsManager::interfacesChanged()
{
    const int count = QNetworkInterface::allInterfaces().size();
    if (lastInterfaceCount == -1) {
        lastInterfaceCount = count;
        return false;
    }
    if (count != lastInterfaceCount) {
        lastInterfaceCount = count;
        return true;
    }
    return false;
}

void ConnectionsManager::setFirstMessageTimeout(int ms)
{
    // Zero or a negative value brings the default back, here and in the two setters below.
    g_firstMessageMs = ms > 0 ? ms : kFirstMessageMs;
}

void ConnectionsManager::setPairingQuestionTimeout(int ms)
{
    g_pairingQuestionMs = ms > 0 ? ms : kPairingQuestionMs;
}

void ConnectionsManager::setRefusalPause(int ms)
{
    g_refusalPauseMs = ms > 0 ? ms : kRefusalPauseMs;
}

void ConnectionsManager::setAddressProvider(std::function<QStringList()> provider)
{
    addressProvider() = std::move(provider);
}

QStringList ConnectionsManager::availableAddresses() const
{
    if (addressProvider())
        return addressProvider()();
    return interfaceAddresses();
}

// Lists the IPv4 addresses under which a phone on the local network can reach this PC, leaving out
// interfaces and addresses that fail a check. The list may be empty. sendFailReply puts the
// addresses from availableAddresses into its answer.
QStringList ConnectionsManager::interfaceAddresses()
{
    QStringList list;
    const auto interfaces = QNetworkInterface::allInterfaces();
    qDebug() << "net interface fond" << interfaces.size();
    for (const QNetworkInterface &iface : interfaces) {
        if (!iface.isValid()) {
            qDebug() << " invalid interface " << iface;
            continue;
        }
        if (iface.type() != QNetworkInterface::Ethernet && iface.type() != QNetworkInterface::Wifi) {
            qDebug() << " not wifi or ethernet ";
            continue;
        }
        const auto flags = iface.flags();
        const auto needed = QNetworkInterface::IsUp | QNetworkInterface::IsRunning | QNetworkInterface::CanBroadcast |
                            QNetworkInterface::CanMulticast;
        // All the needed flags must be set together, while either one of loopback and
        // point-to-point is enough to rule the interface out.
        if ((flags & needed) != needed || (flags & (QNetworkInterface::IsLoopBack | QNetworkInterface::IsPointToPoint))) {
            qDebug() << " flags not right ";
            continue;
        }
        for (const QNetworkAddressEntry &entry : iface.addressEntries()) {
            if (entry.dnsEligibility() == QNetworkAddressEntry::DnsIneligible) {
                qDebug() << " dns is not compable" << entry.ip();
                continue;
            }
            const QHostAddress ip = entry.ip();
            if (ip.isLoopback() || !ip.isGlobal() || ip.isLinkLocal() || ip.isSiteLocal() || ip.isUniqueLocalUnicast() ||
                ip.isMulticast() || ip.isBroadcast() || ip.protocol() != QAbstractSocket::IPv4Protocol) {
                qDebug() << " local address";
                continue;
            }
            list << ip.toString();
        }
    }
    qDebug() << " available ips " << list;
    return list;
}

// Gives a shared pointer, so the record outlives its removal from the table as long as the caller
// holds it. An unknown address gives null, which callers have to test.
ClientInfoPtr ConnectionsManager::clientInfo(const AddressIdType &address) const
{
    QReadLocker lock(&m_tablesLock);
    return clients.value(address);
}

// Copies the fields while the lock is held, so a caller in another thread does not read them while
// a DeviceInfo frame rewrites the name. The view is left untouched when the address is unknown.
bool ConnectionsManager::clientView(const AddressIdType &address, ClientView *view) const
{
    QReadLocker lock(&m_tablesLock);
    const ClientInfoPtr client = clients.value(address);
    if (!client)
        return false;
    *view = {client->serverUuid, client->name, client->localAddress};
    return true;
}

bool ConnectionsManager::hasServer(const UniqueIDType &uuid) const
{
    QReadLocker lock(&m_tablesLock);
    return servers.contains(uuid);
}

// State 3 marks a record already taken out of the table by removeClientInfo; the socket test
// leaves out phones whose record stayed after their connection closed.
bool ConnectionsManager::isConnectedTo(const UniqueIDType &uuid, const AddressIdType &address) const
{
    QReadLocker lock(&m_tablesLock);
    const ClientInfoPtr client = clients.value(address);
    return client && client->socket && client->serverUuid == uuid && client->state != 3;
}

AddressIdType ConnectionsManager::pairedAddressOf(const UniqueIDType &uuid) const
{
    QReadLocker lock(&m_tablesLock);
    return pairings.value(uuid);
}

bool ConnectionsManager::isPairedWith(const UniqueIDType &uuid, const AddressIdType &address) const
{
    QReadLocker lock(&m_tablesLock);
    // A uuid without a pairing reads as an empty string, which an empty address would match, hence
    // the first test. isConnectedTo takes the read lock a second time in the same thread, so this
    // relies on m_tablesLock being recursive, as isServerTakenByOther does.
    return !address.isEmpty() && pairings.value(uuid) == address && isConnectedTo(uuid, address);
}

bool ConnectionsManager::isServerTakenByOther(const AddressIdType &address) const
{
    QReadLocker lock(&m_tablesLock);
    const ClientInfoPtr client = clients.value(address);
    if (!client)
        return false;
    const AddressIdType paired = pairings.value(client->serverUuid);
    return !paired.isEmpty() && paired != address && isConnectedTo(client->serverUuid, paired);
}

int ConnectionsManager::serverConnections(const UniqueIDType &uuid) const
{
    QReadLocker lock(&m_tablesLock);
    int count = 0;
    for (const ClientInfoPtr &client : clients)
        if (client->socket && client->serverUuid == uuid)
            ++count;
    return count;
}

// Call it with m_tablesLock held for writing, as acceptPending does. When the table is full, the
// record without a socket that was accepted longest ago goes. If every record still has a socket,
// nothing is removed and the new phone is turned away.
bool ConnectionsManager::makeRoomForRecord()
{
    if (clients.size() < kMaxClientRecords)
        return true;
    ClientInfoPtr oldest;
    for (const ClientInfoPtr &client : qAsConst(clients))
        if (!client->socket && (!oldest || client->acceptOrder < oldest->acceptOrder))
            oldest = client;
    if (!oldest)
        return false;
    clients.remove(oldest->address);
    MOBILE_API_LOG(" client record dropped: too many phones ");
    return true;
}

void ConnectionsManager::setRtmpUrlResolver(RtmpUrlResolver resolver)
{
    QWriteLocker lock(&m_tablesLock);
    m_urlResolver = std::move(resolver);
}

void ConnectionsManager::setRtmpUrl(const AddressIdType &address, const QString &url)
{
    QWriteLocker lock(&m_tablesLock);
    if (const ClientInfoPtr client = clients.value(address))
        client->rtmpUrl = url;
}

// The order is id, name, system, version; sendMyDeviceInfo reads the entries by index, so the
// order and the number of entries must stay.
QStringList ConnectionsManager::myDeviceInfo()
{
    // The protocol knows four systems; a PC always names itself "windows".
    return {QString::fromLatin1(QSysInfo::machineUniqueId()), QHostInfo::localHostName(), QStringLiteral("windows"),
            QSysInfo::productVersion()};
}

// Takes a place in the budget, or returns false with nothing taken. Only a budget that is full as
// a whole pushes out a silent connection; one address at its own limit is refused without costing
// another phone its place.
bool ConnectionsManager::takeSocket(const QSharedPointer<QTcpSocket> &socket)
{
    const std::string peer = socket->peerAddress().toString().toStdString();
    auto verdict = m_budget->take(peer);
    if (verdict == tvc::platform::ConnectionBudget::Verdict::Full) {
        // A slow sender loses its place to a waiting one: the oldest connection that has not yet
        // said what a phone says.
        ClientInfoPtr slowest;
        {
            // The lock covers the search alone, because dropSocket takes the same lock for
            // writing.
            QReadLocker lock(&m_tablesLock);
            for (const ClientInfoPtr &client : clients)
                if (client->socket && !client->spoke && (!slowest || client->acceptOrder < slowest->acceptOrder))
                    slowest = client;
        }
        if (slowest) {
            // dropSocket ends in releaseSocket, which gives the place back at once, so the second
            // take can succeed. It is judged anew and may still be refused, for instance because
            // this address is at its own limit.
            dropSocket(slowest, "phone control: a silent connection gave its place to a new one");
            verdict = m_budget->take(peer);
        }
    }
    if (verdict == tvc::platform::ConnectionBudget::Verdict::Full) {
        refuse("phone control: the control servers hold all the connections they may");
        return false;
    }
    if (verdict == tvc::platform::ConnectionBudget::Verdict::AddressFull) {
        refuse("phone control: one address holds all the connections it may");
        return false;
    }
    // Counted until the socket is closed for good: aborted, or gone with its object.
    socket->setProperty(kBudgetPeer, QString::fromStdString(peer));
    // Covers sockets that go without releaseSocket, such as one closed by the phone. Qt emits
    // destroyed even when the object's signals are blocked, so the blockSignals call in
    // removeClientSocket does not lose the place. The given flag keeps a socket already released
    // from being counted back twice.
    connect(socket.data(), &QObject::destroyed, this, [this, peer](QObject *object) {
        if (!object->property(kBudgetGiven).toBool())
            m_budget->give(peer);
    });
    return true;
}

// May be called more than once for a socket: the place is given back the first time and the flag
// stops the rest. A socket that never took a place has no peer property and is merely aborted.
void ConnectionsManager::releaseSocket(QTcpSocket *socket)
{
    // The descriptor is closed now: its place goes back at once, not when the object goes.
    socket->abort();
    if (socket->property(kBudgetPeer).isValid() && !socket->property(kBudgetGiven).toBool()) {
        socket->setProperty(kBudgetGiven, true);
        m_budget->give(socket->property(kBudgetPeer).toString().toStdString());
    }
}

void ConnectionsManager::onNewConnection()
{
    auto *server = qobject_cast<QTcpServer *>(sender());
    if (!server)
        return;
    while (server->hasPendingConnections())
        acceptPending(server);
}

// Takes one waiting connection through the limits in order: the budget, the server's own limit,
// then room in the clients table. From the moment takeSocket succeeds, each early return must go
// through releaseSocket so that the place is given back. The record is filled before the socket's
// signals are connected, so their slots find it complete.
void ConnectionsManager::acceptPending(QTcpServer *server)
{
    QTcpSocket *pending = server->nextPendingConnection();
    QSharedPointer<QTcpSocket> socket;
    // The socket is also a child of the server; disconnectSockets detaches it, so that a server
    // being deleted does not delete a socket this pointer still owns.
    if (pending)
        socket = QSharedPointer<QTcpSocket>(pending, [](QTcpSocket *s) { s->deleteLater(); });
    if (!socket || !socket->isValid() || socket->error() != QAbstractSocket::UnknownSocketError) {
        refuse("phone control: invalid socket, during server beging paused");
        if (socket)
            socket->abort();
        return;
    }
    if (!takeSocket(socket)) {
        // No place was taken, so a plain abort is enough.
        socket->abort();
        return;
    }
    const AddressIdType address = ipv4Text(socket->peerAddress());
    UniqueIDType uuid;
    {
        QReadLocker lock(&m_tablesLock);
        for (auto it = servers.constBegin(); it != servers.constEnd(); ++it)
            if (it.value().data() == server)
                uuid = it.key();
    }
    // A server takes a few phones at once; more are strangers, turned away before a byte is read.
    const ClientInfoPtr known = clientInfo(address);
    // A phone connecting again to the same server takes over its old place, so the number of
    // connections does not grow and the limit is not applied. With the server full, a phone
    // already on it can therefore still reconnect.
    const bool replacing = known && known->socket && known->serverUuid == uuid;
    if (!replacing && serverConnections(uuid) >= kMaxServerConnections) {
        refuse("phone control: the source's server holds all the connections it may");
        releaseSocket(socket.data());
        return;
    }
    ClientInfoPtr client;
    {
        QWriteLocker lock(&m_tablesLock);
        client = clients.value(address);
        if (!client && !makeRoomForRecord()) {
            lock.unlock();
            refuse("phone control: too many phones");
            releaseSocket(socket.data());
            return;
        }
        if (!client) {
            client = ClientInfoPtr::create();
            client->address = address;
            // Started by sendDisconnect: the phone gets 100 ms to close its side before the record
            // is removed. The timeout carries the address and not the record, so it looks up
            // whatever is in the table by then.
            client->disconnectTimer = QSharedPointer<QTimer>(new QTimer(this), [](QTimer *t) { t->deleteLater(); });
            client->disconnectTimer->setSingleShot(true);
            client->disconnectTimer->setInterval(100);
            connect(client->disconnectTimer.data(), &QTimer::timeout, this,
                    [this, address] { onDisconnectedTimmeout(address); }, Qt::QueuedConnection);
            clients.insert(address, client);
        }
        if (client->socket) {
            // withdrawPairing takes m_tablesLock itself and may call the withdrawer, so the write
            // lock is let go around it.
            lock.unlock();
            withdrawPairing(address);
            lock.relock();
            logAddress(QStringLiteral(" duplicated address :"), address);
            // Silenced before it is aborted, so that the old socket's end is not reported for a
            // record that now belongs to the new one. The disconnect timer is stopped as well, or
            // an earlier farewell could remove the phone that has just come back.
            client->socket->blockSignals(true);
            releaseSocket(client->socket.data());
            client->disconnectTimer->stop();
        }
        client->socket = socket;
        // A new reader, because half a frame left from the old connection would be read as the
        // start of the first new one. The flags below are reset too: the new connection has to
        // speak and name itself again.
        client->reader = mobile_protocol::FrameReader();
        client->peerPort = socket->peerPort();
        client->name = address + QLatin1Char(':') + QString::number(client->peerPort);
        client->state = 1;
        client->spoke = false;
        client->described = false;
        bool mapped = false;
        const quint32 v4 = socket->peerAddress().toIPv4Address(&mapped);
        // The text under which refusal pauses are kept and which the user is shown. An IPv6 peer
        // keeps its full address here, where the table key is 0.0.0.0.
        client->peerText = mapped ? QHostAddress(v4).toString() : socket->peerAddress().toString();
        // A rising number that gives the order of arrival; the lowest one marks the oldest when a
        // record or a silent connection has to make way.
        client->acceptOrder = ++m_accepts;
        client->serverUuid = uuid;
        client->localAddress = ipv4Text(socket->localAddress());
        client->serverPort = server->serverPort();
    }
    // Queued calls carry a weak reference: a socket released meanwhile is not touched.
    const QWeakPointer<QTcpSocket> weak = socket.toWeakRef();
    connect(socket.data(), &QTcpSocket::readyRead, this, [this, weak] {
        if (const auto s = weak.toStrongRef())
            onClientMsgCome(s.data());
    }, Qt::QueuedConnection);
    connect(socket.data(), &QTcpSocket::disconnected, this, [this, weak] {
        if (const auto s = weak.toStrongRef())
            removeClientSocket(s.data());
    }, Qt::QueuedConnection);
    connect(socket.data(), &QTcpSocket::errorOccurred, this, [this, weak] {
        if (const auto s = weak.toStrongRef())
            onClientError(s.data());
    }, Qt::QueuedConnection);
    // A connection that has said nothing a phone says within its time is closed.
    QTimer::singleShot(g_firstMessageMs.load(), this, [this, weak] { closeSilent(weak); });
    emit sigClientConnected(address);
    // Any host may connect: counted, not logged one by one.
    count("phone control: a connection of a phone not yet paired");
}

// Runs once for each accepted connection. A socket that has gone or was replaced meanwhile leads
// to no record, so the timer of an old connection does not close the new one.
void ConnectionsManager::closeSilent(const QWeakPointer<QTcpSocket> &weak)
{
    const QSharedPointer<QTcpSocket> socket = weak.toStrongRef();
    const ClientInfoPtr client = socket ? clientBySocket(socket.data()) : ClientInfoPtr();
    if (client && !client->spoke)
        dropSocket(client, "phone control: nothing said in time, closing");
}

// The record must still have its socket. It is detached first, while clientBySocket can find it,
// and aborted afterwards with its signals blocked. The local reference keeps the socket alive
// between the two, because removeClientSocket resets the record's own.
void ConnectionsManager::dropSocket(const ClientInfoPtr &client, const char *why)
{
    if (isTrusted(client))
        logAddress(QString::fromLatin1(why), client->address);
    else
        refuse(why);
    const QSharedPointer<QTcpSocket> socket = client->socket;
    removeClientSocket(socket.data());
    if (socket)
        releaseSocket(socket.data());
}

void ConnectionsManager::onAcceptError(QAbstractSocket::SocketError error)
{
    auto *server = qobject_cast<QTcpServer *>(sender());
    MOBILE_API_LOG(QStringLiteral(" accept error: %1error:%2").arg(int(error)).arg(server ? server->errorString() : QString()));
}

// Compares the pointer alone, so a socket that was replaced or detached finds nothing. Callers
// rely on this to ignore late events of an old connection.
ClientInfoPtr ConnectionsManager::clientBySocket(QObject *socket) const
{
    QReadLocker lock(&m_tablesLock);
    for (const ClientInfoPtr &client : clients)
        if (client->socket.data() == socket)
            return client;
    return {};
}

void ConnectionsManager::onClientError() { onClientError(qobject_cast<QTcpSocket *>(sender())); }

void ConnectionsManager::onClientError(QTcpSocket *socket)
{
    if (!socket)
        return;
    MOBILE_API_LOG_KR(QStringLiteral(" client error: %1:%2").arg(ipv4Text(socket->peerAddress()), socket->errorString()));
    // When the phone closes the connection, the disconnected signal follows and does the removal;
    // other errors are dealt with here.
    if (socket->error() != QAbstractSocket::RemoteHostClosedError)
        removeClientSocket(socket);
}

void ConnectionsManager::onClientDisconnected() { removeClientSocket(sender()); }

// Separates a record from its socket and decides what becomes of the record. One that was told to
// disconnect, or that belongs to the paired phone, is removed. Another stays in the table without
// a socket, to be reused when the phone returns or dropped by makeRoomForRecord, and
// clientDisconnected is emitted for it.
void ConnectionsManager::removeClientSocket(QObject *socket)
{
    const ClientInfoPtr client = clientBySocket(socket);
    if (!client)
        return;
    socket->blockSignals(true);
    withdrawPairing(client->address);
    {
        QWriteLocker lock(&m_tablesLock);
        client->socket.reset();
        client->reader = mobile_protocol::FrameReader();
    }
    if (client->state == 2) {
        removeClientInfo(client->address);
        return;
    }
    // The paired phone closing its control connection has left: it is let go at once.
    if (client->spoke && pairedAddressOf(client->serverUuid) == client->address) {
        logAddress(QStringLiteral(" paired phone left :"), client->address);
        removeClientInfo(client->address);
        return;
    }
    removeHolderEntries(client->address);
    if (isTrusted(client))
        logAddress(QStringLiteral(" client socket removed:"), client->address,
                   QStringLiteral(", remote port :%1, local server :%2, server port :%3")
                       .arg(client->peerPort)
                       .arg(client->localAddress)
                       .arg(client->serverPort));
    else
        count("phone control: a phone not paired left");
    emit clientDisconnected(client->address);
}

// Takes the record out of the table and clears what refers to its address. State 3 tells code
// still holding the record, such as the loop in processBuffer, to stop. A socket still attached
// goes with the last reference to the record, and its place in the budget returns when it is
// destroyed.
void ConnectionsManager::removeClientInfo(const AddressIdType &address)
{
    ClientInfoPtr client;
    {
        QWriteLocker lock(&m_tablesLock);
        client = clients.take(address);
    }
    removeHolderEntries(address);
    if (!client)
        return;
    withdrawPairing(address);
    client->state = 3;
    emit clientInfoRemoved(client->serverUuid, address);
    if (isTrusted(client))
        logAddress(QStringLiteral(" client info removed  :"), address);
    else
        count("phone control: the record of a phone not paired removed");
}

void ConnectionsManager::disconnectSockets(const QList<QTcpSocket *> &sockets)
{
    for (QTcpSocket *socket : sockets) {
        // Detached from the server, which removeServer lets go right after this: the socket has to
        // live on until the queued sendDisconnect has written its farewell.
        socket->setParent(nullptr);
        const AddressIdType address = ipv4Text(socket->peerAddress());
        if (socket->state() == QAbstractSocket::ConnectedState)
            emit sigTryDisconnect(address);
        else
            removeClientInfo(address);
    }
}

// Sends the farewell once: it sets state 2, and a second call returns at the state test. The
// record is then removed when the phone closes or when the timer ends, whichever comes first.
void ConnectionsManager::sendDisconnect(AddressIdType addr)
{
    // A phone refused as "another device connected" (state 0) is told too, or it would stay
    // connected to a server that no longer exists.
    const ClientInfoPtr client = clientInfo(addr);
    if (!client || !client->socket || (client->state != 1 && client->state != 0))
        return;
    sendDisconnect(client);
    client->disconnectTimer->start();
}

// State 2 means that the phone neither closed nor came back. A reconnect within the 100 ms has set
// state 1 in acceptPending, and the record is kept.
void ConnectionsManager::onDisconnectedTimmeout(AddressIdType addr)
{
    const ClientInfoPtr client = clientInfo(addr);
    if (!client) {
        logAddress(QStringLiteral(" timeout ,but client has been removed ,stop removing :"), addr);
    } else if (client->state == 2) {
        logAddress(QStringLiteral(" timeout, try to remove  :"), addr);
        removeClientInfo(addr);
    } else {
        logAddress(QStringLiteral(" timeout, client has reconnected  ,stop removing :"), addr);
    }
}

// The table entries go first, so an answer to a pairing question arriving later finds no server
// and is dropped by finishPairing. Signals are blocked and accepting is paused before the sockets
// are told, so no new phone gets in meanwhile. An unknown uuid still has its holder cleared.
void ConnectionsManager::removeServer(UniqueIDType uuid)
{
    QSharedPointer<QTcpServer> server;
    {
        QWriteLocker lock(&m_tablesLock);
        server = servers.take(uuid);
        pairings.remove(uuid);
    }
    withdrawPairing(AddressIdType(), uuid);
    if (server) {
        server->blockSignals(true);
        server->pauseAccepting();
        disconnectSockets(server->findChildren<QTcpSocket *>());
        MOBILE_API_LOG(QStringLiteral("remove server ") + uuid);
        server->close();
    }
    serverRelease(uuid);
}

// Sends the phones away but keeps the server listening on its port. The former blocking state of
// the signals is put back, not simply switched off, in case it was already on.
void ConnectionsManager::clearServerClients(UniqueIDType uuid)
{
    QSharedPointer<QTcpServer> server;
    {
        QReadLocker lock(&m_tablesLock);
        server = servers.value(uuid);
    }
    withdrawPairing(AddressIdType(), uuid);
    if (server) {
        const bool blocked = server->blockSignals(true);
        disconnectSockets(server->findChildren<QTcpSocket *>());
        MOBILE_API_LOG(QStringLiteral("clear server clients: ") + uuid);
        server->blockSignals(blocked);
    }
    serverRelease(uuid);
}

void ConnectionsManager::serverHoldOn(const UniqueIDType &uuid, const AddressIdType &address)
{
    logAddress(QStringLiteral("----- server %1 hold on: by ").arg(uuid), address, QStringLiteral(" -------- "));
    if (uuid.isEmpty())
        return;
    {
        QWriteLocker lock(&holdersLock);
        // Surrounding spaces are removed because holders are compared character by character with
        // the addresses in the client records. The lock ends with this block, since onServerBehold
        // reads the table through holderOf.
        holders.insert(uuid, address.simplified());
    }
    onServerBehold(uuid);
}

void ConnectionsManager::onServerBehold(UniqueIDType uuid)
{
    const AddressIdType holder = holderOf(uuid);
    if (holder.isEmpty())
        return;
    QList<AddressIdType> others;
    {
        QReadLocker lock(&m_tablesLock);
        for (const ClientInfoPtr &client : clients)
            if (client->serverUuid == uuid && client->address != holder)
                others << client->address;
    }
    for (const AddressIdType &address : others)
        sendInUsedReply(address);
}

void ConnectionsManager::serverRelease(const UniqueIDType &uuid)
{
    MOBILE_API_LOG(QStringLiteral(" ------ server release ------- ") + uuid);
    QWriteLocker lock(&holdersLock);
    holders.remove(uuid);
}

AddressIdType ConnectionsManager::holderOf(const UniqueIDType &uuid) const
{
    QReadLocker lock(&holdersLock);
    return holders.value(uuid);
}

bool ConnectionsManager::isServerHeld(const UniqueIDType &uuid) const
{
    QReadLocker lock(&holdersLock);
    return holders.contains(uuid);
}

bool ConnectionsManager::isHolder(const AddressIdType &address) const
{
    QReadLocker lock(&holdersLock);
    for (const AddressIdType &holder : holders)
        if (holder == address)
            return true;
    return false;
}

// An address without a record counts as held, so processBuffer refuses it unless it is a holder
// itself.
bool ConnectionsManager::isClientServerHeld(const AddressIdType &address) const
{
    const ClientInfoPtr client = clientInfo(address);
    return !client || isServerHeld(client->serverUuid);
}

void ConnectionsManager::removeHolderEntries(const AddressIdType &address)
{
    QWriteLocker lock(&holdersLock);
    for (auto it = holders.begin(); it != holders.end(); ++it) {
        if (it.value() == address) {
            holders.erase(it);
            // Leaves at once, because erase has made the iterator invalid.
            return;
        }
    }
}

// Writes the farewell without starting the disconnect timers, since the thread is about to stop.
// The records are copied out first: writeToClient can end in removeClientSocket, which takes the
// lock for writing.
void ConnectionsManager::onAppQuit()
{
    QList<ClientInfoPtr> connected;
    {
        QReadLocker lock(&m_tablesLock);
        for (const ClientInfoPtr &client : clients)
            if (client->socket && client->socket->state() == QAbstractSocket::ConnectedState)
                connected << client;
    }
    for (const ClientInfoPtr &client : connected)
        sendDisconnect(client);
}

// Message handling.

void ConnectionsManager::onClientMsgCome() { onClientMsgCome(qobject_cast<QTcpSocket *>(sender())); }

void ConnectionsManager::onClientMsgCome(QTcpSocket *socket)
{
    const ClientInfoPtr client = clientBySocket(socket);
    if (!client)
        return;
    // Checked again on each round, because handling a frame can drop the connection. What remains
    // of its bytes is then not read.
    while (client->socket == socket && socket->bytesAvailable() > 0) {
        client->reader.append(socket->readAll());
        processBuffer(client);
    }
}

// Handles each complete frame the reader has. With one and a half frames received, the first is
// handled and the loop ends at NeedMore until the next read brings the rest. Replies to most
// commands are sent by queued slots, after the frames already received.
void ConnectionsManager::processBuffer(const ClientInfoPtr &client)
{
    const AddressIdType address = client->address;
    for (;;) {
        MobilePacket packet;
        const auto result = client->reader.next(packet);
        if (result == mobile_protocol::FrameReader::Result::NeedMore)
            return;
        if (result == mobile_protocol::FrameReader::Result::Invalid) {
            // A frame that cannot be delimited ends the connection.
            dropSocket(client, "phone control: frame length out of bounds, closing");
            return;
        }
        packet.address = address;
        // Stored before the command is handled, because replyFrame builds the answer's header from
        // the last packet. An unknown command is stored too but does not count as speaking, so the
        // first message timeout still applies.
        client->packets.append(packet);
        if (packet.commandIndex != NotDefine)
            client->spoke = true;
        // A phone whose source streams to another phone, or that another connected phone has
        // paired with, is refused whatever it says.
        const bool refused = (!isHolder(address) && isClientServerHeld(address)) || isServerTakenByOther(address);
        int command = refused ? int(AnotherDeviceConnected) : packet.commandIndex;
        // The stream's address and the PC's own device information go only to the phone the user
        // allowed ("connect" answered "success").
        if ((command == CreateStream || command == GetCurrentStreamInfo || command == GetDeviceInfo) &&
            !isPairedWith(client->serverUuid, address))
            command = NotDefine;
        // From here on, command is what is acted on and packet.commandIndex what the phone sent;
        // logFrame takes a difference as a refusal. A command turned into NotDefine reaches the
        // default branch and gets the failure reply.
        logFrame(client, packet, command);
        switch (command) {
        case Connect:
            // Kept apart because the user may answer much later. Other frames, such as DeviceInfo,
            // can arrive by then, and the answer must carry the header of the connect request.
            client->connectHeader = packet.header;
            emit sigConnectRequested(address);
            break;
        case GetDeviceInfo: emit sigDeviceInfoRequsted(address); break;
        case DeviceInfo:
            // The device information of this very frame, not of whatever frame came after it.
            {
                // Written under the lock because clientView reads the name from other threads.
                QWriteLocker lock(&m_tablesLock);
                client->id = packet.command.value(QStringLiteral("id")).toString();
                client->name = packet.command.value(QStringLiteral("name")).toString();
                client->os = packet.command.value(QStringLiteral("os")).toString();
                client->osVersion = packet.command.value(QStringLiteral("osVersion")).toString();
                client->described = true;
            }
            emit sigDeviceInfoGot(address);
            // The phone that asks to pair has named itself: the user can be asked now.
            if (m_pending && !m_pending->asked && m_pending->address == address)
                askPairing();
            break;
        case CreateStream:
            emit sigStreamingStarted(address);
            emit sigRTMPInfoRequested(address);
            break;
        case GetCurrentStreamInfo: emit sigRTMPInfoRequested(address); break;
        // These are answers from the phone and end here; the default branch would send a failure
        // back for each.
        case StreamInfo:
        case Success:
        case Failure: break;
        case Endstream: emit sigEndStreaming(address); break;
        case Disconnect: removeClientInfo(address); return;
        case AnotherDeviceConnected: sendInUsedReply(address); break;
        default: sendFailReply(address); break;
        }
        // A handler may have removed the record or dropped its socket, for instance when a reply
        // was written. Frames left in the reader then belong to no connection.
        if (client->state == 3 || !client->socket)
            return;
    }
}

void ConnectionsManager::logFrame(const ClientInfoPtr &client, const MobilePacket &packet, int command)
{
    // The kind and size of a frame, never its text: a phone not paired is anyone on the network.
    if (!isTrusted(client)) {
        if (command == packet.commandIndex)
            count("phone control: a message from a phone not paired");
        else
            refuse("phone control: a message");
        return;
    }
    logAddress(QStringLiteral(" msg received from "), client->address,
               QStringLiteral(" \n cmd: %1 \n tag: %2 \n identify: %3 \n data size: %4 \n")
                   .arg(mobile_protocol::commandName(packet.commandIndex))
                   .arg(packet.header.tag)
                   .arg(packet.header.identify)
                   .arg(packet.header.length));
}

// The file and line passed on are those of this function, so the text alone tells one kind from
// another. Callers give fixed texts without an address or the phone's own words; count works the
// same way.
void ConnectionsManager::refuse(const char *kind)
{
    tvc_log_refusal(MOBILE_API_LOG_MODULE, __FILE__, __LINE__, kind);
}

void ConnectionsManager::count(const char *what)
{
    tvc_log_counted(MOBILE_API_LOG_MODULE, __FILE__, __LINE__, what);
}

// Compares the address with the one paired on the record's server. The empty test matters because
// a server without a pairing also reads as an empty address. Logging uses this to choose between a
// full line and a bare count.
bool ConnectionsManager::isTrusted(const ClientInfoPtr &client) const
{
    return client && !client->address.isEmpty() && pairedAddressOf(client->serverUuid) == client->address;
}

// The checks run in a fixed order: a server in use is refused, a paired phone gets success, an
// open question or a running pause refuses, and only then is a new question opened. None of the
// refusals here adds a pause; that happens when a question ends.
void ConnectionsManager::onConnectRequested(AddressIdType addr)
{
    const ClientInfoPtr client = clientInfo(addr);
    if (!client || !client->socket)
        return;
    if (isServerHeld(client->serverUuid) || isServerTakenByOther(addr)) {
        answerConnect(addr, false);
        return;
    }
    // Allowed already, on this very connection.
    if (isPairedWith(client->serverUuid, addr)) {
        answerConnect(addr, true);
        return;
    }
    if (m_pending) {
        // The same connection asking again gets no second answer now: finishPairing replies once
        // for both requests.
        if (m_pending->address == addr && m_pending->socket == client->socket.toWeakRef())
            return;
        // One question at a time: no one pairs, and no second question stacks on the first.
        refuse("phone control: pairing, a question is open");
        answerConnect(addr, false);
        return;
    }
    if (refusalPauseRuns(client->peerText)) {
        refuse("phone control: pairing, asked again too soon");
        answerConnect(addr, false);
        return;
    }
    // The id grows with each question, so an answer to an earlier one does not fit. The weak
    // reference ties the question to this connection without keeping the socket alive.
    m_pending = PendingPairing {++m_pairingIds, addr, client->serverUuid, client->socket.toWeakRef(), client->peerText,
                                false};
    logAddress(QStringLiteral(" pairing asked by "), addr);
    if (client->described) {
        askPairing();
        return;
    }
    // The user is told the phone's name: the phone is asked for it first, as the PC asks it later.
    MOBILE_API_LOG("try to get device");
    writeToClient(client, mobile_protocol::buildFrame(MobilePacketHeader(), mobile_protocol::getDeviceInfoBody()));
    // If the write above dropped the connection, the question has already been withdrawn, and the
    // timer finds m_pending empty when it ends.
    m_pendingTimer->start(kDeviceNameWaitMs);
}

// Both callbacks are copied under the lock and called without it, in the manager's thread. They
// may call the manager back, but a slow one holds up all phones.
void ConnectionsManager::setPairingAsker(PairingAsker asker, PairingWithdrawer withdrawer)
{
    QWriteLocker lock(&m_tablesLock);
    m_asker = std::move(asker);
    m_withdrawer = std::move(withdrawer);
}

// May be called from any thread, even from inside the asker, because the answer is queued. If
// question 7 has timed out and 8 is open, a late answer to 7 is ignored.
void ConnectionsManager::answerPairing(quint64 id, bool allow)
{
    QMetaObject::invokeMethod(this, [this, id, allow] {
        if (m_pending && m_pending->asked && m_pending->id == id)
            finishPairing(allow, allow ? QStringLiteral("allowed") : QStringLiteral("denied"));
    }, Qt::QueuedConnection);
}

// Reached from three places: a connect request from a phone already described, the arrival of its
// DeviceInfo, and the end of the wait for its name. The asked flag lets just the first of them
// show the question.
void ConnectionsManager::askPairing()
{
    if (!m_pending || m_pending->asked)
        return;
    m_pending->asked = true;
    const ClientInfoPtr client = clientInfo(m_pending->address);
    PairingRequest request;
    request.id = m_pending->id;
    request.uuid = m_pending->uuid;
    {
        QReadLocker lock(&m_tablesLock);
        // Left empty when the phone has not named itself; until then the record's name is just its
        // address and port.
        if (client && client->described)
            request.deviceName = client->name;
        request.address = client && !client->peerText.isEmpty() ? client->peerText : m_pending->address;
    }
    PairingAsker asker;
    {
        QReadLocker lock(&m_tablesLock);
        asker = m_asker;
    }
    // With no one to ask, the phone is refused, and the pause for refusals applies to it too.
    if (!asker) {
        finishPairing(false, QStringLiteral("no one to ask"));
        return;
    }
    // Starting the timer again replaces what is left of the wait for the name with the time the
    // user has to answer.
    m_pendingTimer->start(g_pairingQuestionMs.load());
    logAddress(QStringLiteral(" pairing question shown for "), m_pending->address);
    asker(request);
}

void ConnectionsManager::finishPairing(bool allow, const QString &why)
{
    if (!m_pending)
        return;
    // Copied and reset before anything is sent. Writing the answer can drop the connection, and
    // removeClientSocket would otherwise withdraw this question a second time and pause the phone
    // for it.
    const PendingPairing pending = *m_pending;
    m_pending.reset();
    m_pendingTimer->stop();
    const ClientInfoPtr client = clientInfo(pending.address);
    const QSharedPointer<QTcpSocket> socket = pending.socket.toStrongRef();
    // The answer holds only for the connection that asked, on a server that is still there.
    if (!client || !socket || client->socket != socket || client->serverUuid != pending.uuid ||
        !hasServer(pending.uuid)) {
        logAddress(QStringLiteral(" pairing dropped, the phone left: "), pending.address);
        return;
    }
    // Checked again because the server may have been taken while the user was deciding; an allowed
    // phone is then refused like any other. On success its refusals are forgotten, so a later one
    // starts again from the shortest pause.
    if (allow && !isServerHeld(pending.uuid) && !isServerTakenByOther(pending.address)) {
        m_refusals.remove(pending.peer);
        {
            QWriteLocker lock(&m_tablesLock);
            // One address per server: the entry replaces an earlier phone's. It is written before
            // the answer goes out, because CreateStream is honoured only for a phone that
            // isPairedWith confirms.
            pairings.insert(pending.uuid, pending.address);
        }
        logAddress(QStringLiteral(" pairing allowed: "), pending.address);
        answerConnect(pending.address, true);
        return;
    }
    pauseRefused(pending.peer);
    logAddress(QStringLiteral(" pairing refused (%1): ").arg(why), pending.address);
    answerConnect(pending.address, false);
}

// Success sets state 1 and a refusal state 0; the connection stays open either way, so the phone
// may ask again.
void ConnectionsManager::answerConnect(const AddressIdType &address, bool success)
{
    const ClientInfoPtr client = clientInfo(address);
    if (!client)
        return;
    setClientState(address, success ? 1 : 0);
    if (isTrusted(client))
        MOBILE_API_LOG(success ? "send success reply " : "send in used reply ");
    writeToClient(client, mobile_protocol::buildFrame(client->connectHeader,
                                                      success ? mobile_protocol::successBody()
                                                              : mobile_protocol::anotherDeviceConnectedBody()));
}

// With an address, withdraws the question of that phone; with an empty address and a uuid, the
// question about that server. When both are empty, nothing happens. The withdrawer is told only if
// the question was really shown.
void ConnectionsManager::withdrawPairing(const AddressIdType &address, const UniqueIDType &uuid)
{
    if (!m_pending)
        return;
    if (!(address.isEmpty() ? (!uuid.isEmpty() && m_pending->uuid == uuid) : m_pending->address == address))
        return;
    const PendingPairing pending = *m_pending;
    m_pending.reset();
    m_pendingTimer->stop();
    // A phone that asks and leaves is paused as a refused one: asking and leaving in a loop
    // would flash questions at the user.
    pauseRefused(pending.peer);
    logAddress(QStringLiteral(" pairing question withdrawn: "), pending.address);
    PairingWithdrawer withdrawer;
    {
        QReadLocker lock(&m_tablesLock);
        withdrawer = m_withdrawer;
    }
    if (pending.asked && withdrawer)
        withdrawer(pending.id);
}

// Lengthens the pause with each refusal of one address. With a base of 1000 ms the first refusal
// gives 1000, the second 2000 and the third 4000, until kMaxRefusalPauseMs caps it.
void ConnectionsManager::pauseRefused(const QString &address)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // An entry stays for kMaxRefusalPauseMs after its pause has ended, so a phone refused again
    // within that time gets a longer pause and not the first one.
    for (auto it = m_refusals.begin(); it != m_refusals.end();)
        it = it->until + kMaxRefusalPauseMs < now ? m_refusals.erase(it) : std::next(it);
    // Kept for a bounded number of addresses: a full table forgets the pause that ends first.
    if (m_refusals.size() >= kMaxClientRecords * 4 && !m_refusals.contains(address)) {
        auto first = m_refusals.begin();
        for (auto it = m_refusals.begin(); it != m_refusals.end(); ++it)
            if (it->until < first->until)
                first = it;
        m_refusals.erase(first);
    }
    RefusalPause &pause = m_refusals[address];
    // The cap of 16 keeps the shift below at 15 places or fewer, so the 64-bit product cannot
    // overflow however often a phone is refused.
    pause.refusals = std::min(pause.refusals + 1, 16);
    const qint64 length =
        std::min<qint64>(qint64(g_refusalPauseMs.load()) << (pause.refusals - 1), kMaxRefusalPauseMs);
    pause.until = now + length;
}

bool ConnectionsManager::refusalPauseRuns(const QString &address) const
{
    return m_refusals.value(address).until > QDateTime::currentMSecsSinceEpoch();
}

void ConnectionsManager::onDeviceInfoGot(AddressIdType addr)
{
    // processBuffer stored the device information from its own frame.
    const ClientInfoPtr client = clientInfo(addr);
    if (!client)
        return;
    // The phone's own words: logged, shortened, only for the phone the user allowed.
    if (isTrusted(client))
        MOBILE_API_LOG(QStringLiteral("device found  os :") + client->os.left(32));
    emit sigDeviceInfoUpdated(addr);
}

// A phone that has sent no frame gives a default packet with an empty address. processBuffer fills
// the address in for each stored packet, so callers test it to see whether the phone has ever said
// anything.
MobilePacket ConnectionsManager::lastPacket(const AddressIdType &address) const
{
    const ClientInfoPtr client = clientInfo(address);
    if (!client || client->packets.isEmpty())
        return MobilePacket();
    return client->packets.last();
}

// Answers with the header of the phone's newest frame, or a default header if there is none. A
// reply that may come much later needs its own copy of the header, as answerConnect has.
QByteArray ConnectionsManager::replyFrame(const AddressIdType &address, const QByteArray &body) const
{
    const MobilePacket last = lastPacket(address);
    return mobile_protocol::buildFrame(last.header, body);
}

// States used in this source: 1 connected, 0 told that another device is connected, 2 told to
// disconnect, 3 record removed. An unknown address is ignored.
void ConnectionsManager::setClientState(const AddressIdType &address, int state)
{
    if (const ClientInfoPtr client = clientInfo(address))
        client->state = state;
}

void ConnectionsManager::sendSuccessReply(AddressIdType addr)
{
    setClientState(addr, 1);
    MOBILE_API_LOG("send success reply ");
    writeToAddress(addr, replyFrame(addr, mobile_protocol::successBody()));
}

void ConnectionsManager::sendInUsedReply(AddressIdType addr)
{
    setClientState(addr, 0);
    if (isTrusted(clientInfo(addr)))
        MOBILE_API_LOG("send in used reply ");
    writeToAddress(addr, replyFrame(addr, mobile_protocol::anotherDeviceConnectedBody()));
}

void ConnectionsManager::sendFailReply(AddressIdType addr)
{
    if (isTrusted(clientInfo(addr)))
        MOBILE_API_LOG("send fail reply ");
    writeToAddress(addr, replyFrame(addr, mobile_protocol::failureBody(availableAddresses(), lastPacket(addr).errorText)));
}

// Sends the stream's address, from the record if it is known and from the resolver otherwise. The
// values are copied under the lock and the resolver is called without it, because setRtmpUrl then
// takes the lock for writing. If the resolver has no URL either, the frame goes out with an empty
// one.
void ConnectionsManager::sendRTMPInfo(AddressIdType addr)
{
    const ClientInfoPtr client = clientInfo(addr);
    if (!client)
        return;
    QString url;
    RtmpUrlResolver resolver;
    QString uuid;
    QString localAddress;
    {
        QReadLocker lock(&m_tablesLock);
        url = client->rtmpUrl;
        resolver = m_urlResolver;
        uuid = client->serverUuid;
        localAddress = client->localAddress;
    }
    // The controller sets the URL by a queued call: a busy controller thread must not leave the
    // phone with an empty address.
    if (url.isEmpty() && resolver) {
        url = resolver(uuid, localAddress);
        if (!url.isEmpty())
            setRtmpUrl(addr, url);
    }
    MOBILE_API_LOG("send rtmp info to client");
    writeToClient(client, replyFrame(addr, mobile_protocol::streamInfoBody(url)));
}

void ConnectionsManager::sendMyDeviceInfo(AddressIdType addr)
{
    const MobilePacket last = lastPacket(addr);
    if (last.address.isEmpty())
        return;
    MobilePacketHeader header;
    // Only these two fields are taken from the phone's frame; the rest of the header keeps its
    // defaults.
    header.identify = last.header.identify;
    header.tag = last.header.tag;
    const QStringList mine = myDeviceInfo();
    MOBILE_API_LOG("send my device info ");
    writeToAddress(addr, mobile_protocol::buildFrame(header, mobile_protocol::deviceInfoBody(mine[0], mine[1], mine[2],
                                                                                             mine[3])));
    // Queued, so the PC's request for the phone's information is written after the reply above.
    emit sigTryGetClientDeviceInfo(addr);
}

void ConnectionsManager::sendToGetDeviceInfo(AddressIdType addr)
{
    if (lastPacket(addr).address.isEmpty())
        return;
    MOBILE_API_LOG("try to get device");
    writeToAddress(addr, mobile_protocol::buildFrame(MobilePacketHeader(), mobile_protocol::getDeviceInfoBody()));
}

void ConnectionsManager::sendDisconnect(ClientInfoPtr client)
{
    if (!client)
        return;
    client->state = 2;
    MOBILE_API_LOG("send disconnect ");
    writeToClient(client, mobile_protocol::buildFrame(MobilePacketHeader(), mobile_protocol::disconnectBody()));
}

void ConnectionsManager::onModeChange(UniqueIDType uuid, int mode)
{
    QList<ClientInfoPtr> targets;
    {
        QReadLocker lock(&m_tablesLock);
        // Records without a socket are collected as well; writeToClient passes over them.
        for (const ClientInfoPtr &client : clients)
            if (client->serverUuid == uuid)
                targets << client;
    }
    for (const ClientInfoPtr &client : targets)
        sendModeChange(client, mode);
}

void ConnectionsManager::sendModeChange(ClientInfoPtr client, int mode)
{
    const QByteArray body = mobile_protocol::notificationBody(mode);
    MOBILE_API_LOG(QStringLiteral(" send notification to client :%1 data :%2")
                       .arg(mobile_protocol::notificationInfo(mode), QString::fromUtf8(body)));
    writeToClient(client, mobile_protocol::buildFrame(MobilePacketHeader(), body));
}

// Do not call this with m_tablesLock held: a peer that leaves too much unread is dropped here,
// which takes the lock for writing. After it returns, the socket and even the record may be gone
// from the tables, so callers must look again before using them.
void ConnectionsManager::writeToClient(const ClientInfoPtr &client, const QByteArray &bytes)
{
    if (!client || !client->socket)
        return;
    const qint64 written = client->socket->write(bytes);
    // Pushes out what the system takes without waiting; the rest stays in Qt's buffer and is what
    // bytesToWrite counts. The slots for errors and disconnects are queued, so client->socket is
    // still set on the next line even if the peer has just gone.
    client->socket->flush();
    // A peer that reads none of its answers is not given memory without end.
    if (client->socket->bytesToWrite() > kMaxUnreadAnswers) {
        dropSocket(client, "phone control: a peer that reads no answers, closing");
        return;
    }
    if (isTrusted(client))
        logAddress(QStringLiteral(" write to client "), client->address, QStringLiteral(" count %1").arg(written));
}

void ConnectionsManager::writeToAddress(const AddressIdType &address, const QByteArray &bytes)
{
    if (const ClientInfoPtr client = clientInfo(address))
        writeToClient(client, bytes);
}
