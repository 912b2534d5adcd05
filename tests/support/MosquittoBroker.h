#pragma once
// mosquitto as a test's message broker: one process on a free loopback port, in a temporary
// folder, with a password file and an ACL. Two accounts: "client" may only read talvo/live/#,
// "service" may only publish there; both get random passwords. The test starts and ends it by
// its process id; restart brings it back on the same port.

#include "TestChildProcess.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QString>
#include <QTemporaryDir>

namespace tvc::test {

class MosquittoBroker {
public:
    MosquittoBroker();
    ~MosquittoBroker();
    MosquittoBroker(const MosquittoBroker &) = delete;
    MosquittoBroker &operator=(const MosquittoBroker &) = delete;

    // Starts mosquitto and waits until its port accepts connections; false when it does not
    // within timeoutMs (error() then says why).
    bool start(int timeoutMs = 30000);
    // The same with TLS on its port, under a self-signed certificate for 127.0.0.1 (caFile()).
    bool startTls(int timeoutMs = 30000);
    QString caFile() const;
    // Ends the process (SIGKILL) and starts it again on the same port.
    bool restart(int timeoutMs = 30000);
    // Ends the process and waits for its end.
    void kill();
    // SIGSTOP and SIGCONT: connections stay open and nothing is answered.
    void pause();
    void resume();

    bool running() const { return m_process.state() == QProcess::Running; }
    qint64 processId() const { return m_process.processId(); }
    quint16 port() const { return m_port; }
    QString error() const { return m_error; }
    QString clientPassword() const { return m_clientPassword; }
    QString servicePassword() const { return m_servicePassword; }

    // Points a studio at a plain broker: MqttServer, MqttServerPort and MqttServerPassword of
    // [Services] in the services.ini of the test's user folder, without the TLS keys (other
    // keys stay).
    static void writeClientSettings(const QString &host, quint16 port, const QString &password);
    void writeClientSettings() const { writeClientSettings(QStringLiteral("127.0.0.1"), m_port, m_clientPassword); }

    // Publishes one message (QoS 1) as that account and waits for the broker's acknowledgement;
    // false when it cannot connect or gets no acknowledgement within timeoutMs. The broker drops
    // what the ACL denies without telling.
    bool publish(const QString &user, const QString &password, const QString &topic, const QByteArray &payload,
                 int timeoutMs = 10000) const;
    bool publishAsService(const QString &topic, const QByteArray &payload) const
    {
        return publish(QStringLiteral("service"), m_servicePassword, topic, payload);
    }

private:
    bool writeFiles();
    bool launch(int timeoutMs);

    QTemporaryDir m_dir;
    TestChildProcess m_process;
    quint16 m_port = 0;
    QString m_error;
    QString m_clientPassword;
    QString m_servicePassword;
    bool m_tls = false;
};

// Collects what one account receives on a topic filter, on a network thread of the client
// library; disconnects when destroyed.
class MosquittoSubscriber {
public:
    MosquittoSubscriber(quint16 port, const QString &user, const QString &password, const QString &filter);
    ~MosquittoSubscriber();
    MosquittoSubscriber(const MosquittoSubscriber &) = delete;
    MosquittoSubscriber &operator=(const MosquittoSubscriber &) = delete;

    // True once the broker has granted the subscription.
    bool waitSubscribed(int timeoutMs = 10000) const;
    // The first message of that topic whose payload contains the text; waits for it.
    bool waitForMessage(const QString &topic, const QByteArray &contains, QByteArray *payload = nullptr,
                        int timeoutMs = 10000) const;
    QList<QPair<QString, QByteArray>> messages() const;

private:
    struct State;
    State *m_state;
};

} // namespace tvc::test
