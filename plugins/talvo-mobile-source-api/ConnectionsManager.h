#pragma once
// The PC end of the phone control connections: one control server per mobile source, one record
// per phone address, the phone that holds each source, and the answers to the phones' messages.

#include "TVCQRCodeFunctions.h"

#include <QContiguousCache>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QReadWriteLock>
#include <QSharedPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace tvc::platform {
class ConnectionBudget;
}

struct ClientInfo {
    QString id;
    QString name;
    QString osVersion;
    QString os;
    QSharedPointer<QTcpSocket> socket;
    QContiguousCache<MobilePacket> packets {20};
    QSharedPointer<QTimer> disconnectTimer;
    QString rtmpUrl;
    QString serverUuid;
    QString address;
    quint16 peerPort = 0;
    QString localAddress;
    quint16 serverPort = 0;
    int state = 0; // 0 refused, 1 connected, 2 disconnecting, 3 removed
    // The current connection has sent a frame with a command: it may stay past the first
    // message's deadline.
    bool spoke = false;
    bool described = false; // the current connection has sent its "deviceInfo"
    MobilePacketHeader connectHeader; // of its last "connect": the pairing's answer carries it
    quint64 acceptOrder = 0; // the manager's count of accepts when its last connection came
    QString peerText; // the peer's own address (IPv6 ones too), shown when the user is asked
    // Bytes of the current connection not yet forming a frame; dropped with the connection.
    mobile_protocol::FrameReader reader;
};
using ClientInfoPtr = QSharedPointer<ClientInfo>;

Q_DECLARE_METATYPE(ClientInfoPtr)

class ConnectionsManager : public QObject {
    Q_OBJECT
public:
    // The doors of a control server: connections at once per server, phone records kept, and
    // the time a new connection has for its first frame with a command.
    static constexpr int kMaxServerConnections = 8;
    static constexpr int kMaxClientRecords = 64;
    static constexpr int kFirstMessageMs = 10000;
    // Tests shorten the first message's time; 0 restores it.
    static void setFirstMessageTimeout(int ms);
    // The sockets all control servers hold at once (being read, served or refused), and the share
    // of them one address may hold.
    static constexpr int kMaxSockets = 64;
    static constexpr int kMaxSocketsPerAddress = 4;
    // Answers a connection may leave unread before it is closed.
    static constexpr qint64 kMaxUnreadAnswers = 1 << 20;

    // Pairing needs the user's consent. A "connect" asks the phone its name (for at most
    // kDeviceNameWaitMs), then the asker; one question is open at a time, and it is answered
    // through answerPairing within kPairingQuestionMs or refused. An address refused is not asked
    // again for a while (kRefusalPauseMs, doubling with each refusal).
    struct PairingRequest {
        quint64 id = 0;
        UniqueIDType uuid;
        QString deviceName; // the phone's own word for itself; empty when it gave none
        QString address;
    };
    using PairingAsker = std::function<void(const PairingRequest &request)>;
    using PairingWithdrawer = std::function<void(quint64 id)>;
    static constexpr int kDeviceNameWaitMs = 3000;
    static constexpr int kPairingQuestionMs = 30000;
    static constexpr int kRefusalPauseMs = 10000;
    static constexpr int kMaxRefusalPauseMs = 600000;
    // Without an asker every pairing is refused. Any thread; the asker and the withdrawer are
    // called on the manager's thread.
    void setPairingAsker(PairingAsker asker, PairingWithdrawer withdrawer = {});
    // The user's answer to a question; any thread, once (later answers are ignored).
    void answerPairing(quint64 id, bool allow);
    // Tests shorten the question's time and the first refusal's pause; 0 restores them.
    static void setPairingQuestionTimeout(int ms);
    static void setRefusalPause(int ms);

    // The process-wide manager on its own thread.
    static ConnectionsManager *instance();
    explicit ConnectionsManager(QObject *parent = nullptr);
    ~ConnectionsManager() override;

    quint16 serverPortFor(const UniqueIDType &uuid);
    quint16 createServer(const UniqueIDType &uuid, quint16 port);
    QStringList availableAddresses() const;
    // Tests give the addresses a machine would have; empty restores the interfaces' own.
    static void setAddressProvider(std::function<QStringList()> provider);
    static QStringList interfaceAddresses();
    ClientInfoPtr clientInfo(const AddressIdType &address) const;
    // The fields the source-data controller reads of a phone's record, copied under the lock.
    struct ClientView {
        QString serverUuid;
        QString name;
        QString localAddress;
    };
    bool clientView(const AddressIdType &address, ClientView *view) const;
    bool hasServer(const UniqueIDType &uuid) const;
    // Whether the address has an open control connection to the source's server.
    bool isConnectedTo(const UniqueIDType &uuid, const AddressIdType &address) const;
    // The phone last paired with the source's server ("connect" answered "success"); it stays
    // named after it left, until another phone pairs or the server goes.
    AddressIdType pairedAddressOf(const UniqueIDType &uuid) const;
    // The paired phone of the source with its control connection open: the one address that may
    // have the stream.
    bool isPairedWith(const UniqueIDType &uuid, const AddressIdType &address) const;
    // Whether another phone than the address's own is paired with the address's server and
    // still connected: the address is then a second phone and refused.
    bool isServerTakenByOther(const AddressIdType &address) const;
    void setRtmpUrl(const AddressIdType &address, const QString &url);
    // Gives the URL of a source (uuid) for a phone connected through localAddress; asked when the
    // phone wants its stream before the controller's thread has set its URL. Any thread.
    using RtmpUrlResolver = std::function<QString(const UniqueIDType &uuid, const QString &localAddress)>;
    void setRtmpUrlResolver(RtmpUrlResolver resolver);

    void serverHoldOn(const UniqueIDType &uuid, const AddressIdType &address);
    void serverRelease(const UniqueIDType &uuid);
    AddressIdType holderOf(const UniqueIDType &uuid) const;
    bool isServerHeld(const UniqueIDType &uuid) const;
    bool isHolder(const AddressIdType &address) const;
    bool isClientServerHeld(const AddressIdType &address) const;
    MobilePacket lastPacket(const AddressIdType &address) const;

    // The PC's device information: machine id, host name, os and its version.
    static QStringList myDeviceInfo();

signals:
    void sigRemoveServer(UniqueIDType uuid);
    void sigClearServerClients(UniqueIDType uuid);
    void sigClientConnected(AddressIdType addr);
    void sigConnectRequested(AddressIdType addr);
    void sigRTMPInfoRequested(AddressIdType addr);
    void sigStreamingStarted(AddressIdType addr);
    void sigEndStreaming(AddressIdType addr);
    void sigDeviceInfoRequsted(AddressIdType addr);
    void sigDeviceInfoGot(AddressIdType addr);
    void sigTryGetClientDeviceInfo(AddressIdType addr);
    void sigDeviceInfoUpdated(AddressIdType addr);
    void clientDisconnected(AddressIdType address);
    void clientInfoRemoved(UniqueIDType uuid, AddressIdType address);
    void errorOccured(QString errorString);
    void sigInformation(UniqueIDType uuid, QString msg);
    void sigNetConfigurationChanged();
    void sigTryDisconnect(AddressIdType address);
    void sigTrySendModeChanged(UniqueIDType uuid, int mode);

public slots:
    void removeServer(UniqueIDType uuid);
    void clearServerClients(UniqueIDType uuid);
    void onAcceptError(QAbstractSocket::SocketError error);
    void onNewConnection();
    void onClientMsgCome();
    void onClientError();
    void onConnectRequested(AddressIdType addr);
    void sendSuccessReply(AddressIdType addr);
    void sendInUsedReply(AddressIdType addr);
    void onServerBehold(UniqueIDType uuid);
    void sendFailReply(AddressIdType addr);
    void sendDisconnect(AddressIdType addr);
    void sendDisconnect(ClientInfoPtr client);
    void sendRTMPInfo(AddressIdType addr);
    void sendMyDeviceInfo(AddressIdType addr);
    void sendToGetDeviceInfo(AddressIdType addr);
    void onDeviceInfoGot(AddressIdType addr);
    void onClientDisconnected();
    void onDisconnectedTimmeout(AddressIdType addr);
    void onModeChange(UniqueIDType uuid, int mode);
    void sendModeChange(ClientInfoPtr client, int mode);
    void onAppQuit();

private:
    // The process-wide manager's thread stopped as at a quit, when it still runs.
    static void finishWithApplication();
    ClientInfoPtr clientBySocket(QObject *socket) const;
    void onClientMsgCome(QTcpSocket *socket);
    void onClientError(QTcpSocket *socket);
    void processBuffer(const ClientInfoPtr &client);
    // Whether a record for a new address fits, making room by forgetting the oldest phone
    // without a connection; under the tables' write lock.
    bool makeRoomForRecord();
    int serverConnections(const UniqueIDType &uuid) const;
    void closeSilent(const QWeakPointer<QTcpSocket> &socket);
    void dropSocket(const ClientInfoPtr &client, const char *why);
    void acceptPending(QTcpServer *server);
    // Closes the socket at once and gives its place in the budget back.
    void releaseSocket(QTcpSocket *socket);
    void removeClientInfo(const AddressIdType &address);
    void removeClientSocket(QObject *socket);
    // Pairing: the open question, at most one.
    struct PendingPairing {
        quint64 id = 0;
        AddressIdType address;
        UniqueIDType uuid;
        QWeakPointer<QTcpSocket> socket;
        QString peer; // the peer's own address: refusals pause it
        bool asked = false;
    };
    void askPairing();
    void finishPairing(bool allow, const QString &why);
    // The answer to a "connect": its header fields are the ones the "connect" came with.
    void answerConnect(const AddressIdType &address, bool success);
    // Drops the open question when it belongs to the address (or, with an empty address, to the
    // source); the phone gets no answer.
    void withdrawPairing(const AddressIdType &address, const UniqueIDType &uuid = UniqueIDType());
    // Pauses are kept by the peer's own address, IPv6 ones too.
    bool refusalPauseRuns(const QString &peer) const;
    void pauseRefused(const QString &peer);
    // Whether the client is paired and connected: only its messages and answers are logged one
    // by one; a stranger's are counted.
    bool isTrusted(const ClientInfoPtr &client) const;
    void logFrame(const ClientInfoPtr &client, const MobilePacket &packet, int command);
    // A stranger refused, and what a stranger did that is no refusal: both counted, never one
    // line each.
    void refuse(const char *kind);
    void count(const char *what);
    bool takeSocket(const QSharedPointer<QTcpSocket> &socket);
    void removeHolderEntries(const AddressIdType &address);
    void disconnectSockets(const QList<QTcpSocket *> &sockets);
    void setClientState(const AddressIdType &address, int state);
    void writeToClient(const ClientInfoPtr &client, const QByteArray &bytes);
    void writeToAddress(const AddressIdType &address, const QByteArray &bytes);
    QByteArray replyFrame(const AddressIdType &address, const QByteArray &body) const;
    bool interfacesChanged();
    void logAddress(const QString &before, const AddressIdType &address, const QString &after = QString()) const;

    RtmpUrlResolver m_urlResolver; // under m_tablesLock
    // servers, clients and pairings: read by the controller's thread
    mutable QReadWriteLock m_tablesLock {QReadWriteLock::Recursive};
    QHash<UniqueIDType, QSharedPointer<QTcpServer>> servers;
    QHash<AddressIdType, ClientInfoPtr> clients;
    QHash<UniqueIDType, AddressIdType> pairings;
    mutable QReadWriteLock holdersLock {QReadWriteLock::Recursive};
    QMap<UniqueIDType, AddressIdType> holders;
    int lastInterfaceCount = -1;
    quint64 m_accepts = 0;

    std::unique_ptr<tvc::platform::ConnectionBudget> m_budget;
    PairingAsker m_asker;           // under m_tablesLock
    PairingWithdrawer m_withdrawer; // under m_tablesLock
    std::optional<PendingPairing> m_pending;
    QTimer *m_pendingTimer = nullptr;
    quint64 m_pairingIds = 0;
    struct RefusalPause {
        qint64 until = 0; // msecs since epoch
        int refusals = 0;
    };
    QHash<AddressIdType, RefusalPause> m_refusals;
};
