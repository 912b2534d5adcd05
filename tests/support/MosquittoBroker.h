#pragma once
// mosquitto as a test's message broker: one process on a free port of one address (loopback
// unless the test names another), in a temporary folder, with a password file, an ACL and a pid
// file. Accounts: "client" may only read talvo/live/#, "service" may only publish there, and
// the users a test adds have no rights until an ACL names them (the services write one, see
// servicesDocument); all get random passwords. The test starts and ends it by its process id;
// restart brings it back on the same port.

#include "TestChildProcess.h"

#include <QByteArray>
#include <QHostAddress>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QPair>
#include <QString>
#include <QTemporaryDir>

namespace tvc::test {

class MosquittoBroker {
public:
    struct Options {
        QHostAddress address = QHostAddress(QHostAddress::LocalHost);
        // TLS on the port under a certificate for the address signed by the test CA (caFile()),
        // or, with foreignCertificate, by another CA the test does not name.
        bool tls = false;
        bool foreignCertificate = false;
    };

    MosquittoBroker();
    ~MosquittoBroker();
    MosquittoBroker(const MosquittoBroker &) = delete;
    MosquittoBroker &operator=(const MosquittoBroker &) = delete;

    // Starts mosquitto and waits until its port accepts connections; false when it does not
    // within timeoutMs (error() then says why).
    bool start(int timeoutMs = 30000) { return start(Options(), timeoutMs); }
    bool start(const Options &options, int timeoutMs = 30000);
    // TLS on loopback under a certificate of the test CA.
    bool startTls(int timeoutMs = 30000)
    {
        Options options;
        options.tls = true;
        return start(options, timeoutMs);
    }
    // The test CA's certificate (PEM).
    QString caFile() const;
    // Ends the process (SIGKILL) and starts it again on the same port.
    bool restart(int timeoutMs = 30000);
    // Ends the process and waits for its end.
    void kill();
    // SIGSTOP and SIGCONT: connections stay open and nothing is answered.
    void pause();
    void resume();

    // An account of that name with a new random password (returned). On a running broker it
    // returns once the broker takes the login; empty when it does not.
    QString addUser(const QString &name, int timeoutMs = 30000);
    QString passwordOf(const QString &name) const { return m_passwords.value(name); }

    bool running() const { return m_process.state() == QProcess::Running; }
    qint64 processId() const { return m_process.processId(); }
    quint16 port() const { return m_port; }
    QString host() const { return m_options.address.toString(); }
    QString error() const { return m_error; }
    QString clientPassword() const { return passwordOf(QStringLiteral("client")); }
    QString servicePassword() const { return passwordOf(QStringLiteral("service")); }

    // The services' state document "mqtt" for this broker: the service account (its password
    // in a file of the broker's folder), and the ACL and pid files, so that the services keep
    // the readers' rights. The ACL written at start is theirs from then on.
    QJsonObject servicesDocument() const;

    // Points a studio at a plain broker: MqttServer, MqttServerPort, MqttServerUser and
    // MqttServerPassword of [Services] in the services.ini of the test's user folder, without
    // the TLS keys (other keys stay).
    static void writeClientSettings(const QString &host, quint16 port, const QString &password,
                                    const QString &user = QStringLiteral("client"));
    void writeClientSettings() const { writeClientSettings(host(), m_port, clientPassword()); }
    void writeClientSettings(const QString &user) const { writeClientSettings(host(), m_port, passwordOf(user), user); }

    // Publishes one message (QoS 1) as that account and waits for the broker's acknowledgement;
    // false when it cannot connect or gets no acknowledgement within timeoutMs. The broker drops
    // what the ACL denies without telling.
    bool publish(const QString &user, const QString &password, const QString &topic, const QByteArray &payload,
                 int timeoutMs = 10000) const;
    bool publishAsService(const QString &topic, const QByteArray &payload) const
    {
        return publish(QStringLiteral("service"), servicePassword(), topic, payload);
    }
    // Whether the broker accepts that login now.
    bool acceptsLogin(const QString &user, const QString &password) const;

private:
    bool writeFiles();
    bool writePasswords();
    bool makeCertificates();
    bool launch(int timeoutMs);
    QString path(const char *name) const;

    QTemporaryDir m_dir;
    TestChildProcess m_process;
    Options m_options;
    quint16 m_port = 0;
    QString m_error;
    QMap<QString, QString> m_passwords;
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
