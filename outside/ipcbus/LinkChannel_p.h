#pragma once
// One end of a link's connection: length-prefixed JSON frames over a local socket whose peer
// has been checked to run as this user.

#include <QJsonObject>
#include <QLocalSocket>
#include <QObject>
#include <QPointer>

#include <functional>

namespace tvc::ipc {

class LinkChannel : public QObject {
    Q_OBJECT
public:
    // Takes the connected socket; a peer of another user is dropped at once (isOpen() false).
    explicit LinkChannel(QLocalSocket *socket, QObject *parent = nullptr);
    ~LinkChannel() override;

    bool isOpen() const;
    qint64 peerPid() const;
    bool sendFrame(const QJsonObject &frame);
    // Reads and emits frames, blocking, until one satisfies match or the time runs out.
    bool waitForFrame(const std::function<bool(const QJsonObject &)> &match, int timeoutMs);
    void close();

signals:
    void frameReceived(const QJsonObject &frame);
    void closed();

private:
    void readFrames();

    QPointer<QLocalSocket> m_socket;
    QByteArray m_buffer;
    qint64 m_peerPid = 0;
    bool m_closedSignalled = false;
    // Set while waitForFrame runs: readyRead may fire inside waitForReadyRead.
    std::function<bool(const QJsonObject &)> m_waitMatch;
    bool m_waitMatched = false;
};

} // namespace tvc::ipc
