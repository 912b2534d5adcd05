/*
 * Runs a private mosquitto process for tests and talks to it as an MQTT client. Starting writes
 * the password file, the ACL and, for TLS, the certificates into the temporary folder; launch then
 * writes the configuration, starts the process and waits for its port, and a restart reuses the
 * same files and port. The account map holds the plain passwords from which the password file is
 * rebuilt. Login checks and publishing drive a short-lived client by hand on the caller's thread,
 * while the subscriber lets the library's network thread fill a state that the test reads under a
 * mutex.
 */
#include "MosquittoBroker.h"

#include "TestEnvironment.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QJsonObject>
#include <QFile>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <mosquitto.h>

#include <atomic>
#include <csignal>

#include <pwd.h>
#include <unistd.h>

namespace tvc::test {

namespace {

// The result is 32 hex digits, so a password can hold neither the colon nor the line break that
// separate entries in the password file.
QString randomPassword()
{
    QByteArray bytes(16, Qt::Uninitialized);
    // 16 / 4 = 4 words of 32 bits cover the whole array, so no uninitialized byte is left.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    return QString::fromLatin1(bytes.toHex());
}

// Looks up the effective user, the one the broker's files are created as; a user id without an
// account entry falls back to root.
QString ownUser()
{
    const passwd *entry = ::getpwuid(::geteuid());
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QStringLiteral("root");
}

// Replaces the whole content; a short write counts as a failure just like a file that cannot be
// opened.
bool writeText(const QString &path, const QByteArray &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

} // namespace

void MosquittoBroker::writeClientSettings(const QString &host, quint16 port, const QString &password,
                                          const QString &user)
{
    QSettings ini(TestEnvironment::userFolder() + QStringLiteral("/services.ini"), QSettings::IniFormat);
    ini.setValue(QStringLiteral("Services/MqttServer"), host);
    ini.setValue(QStringLiteral("Services/MqttServerPort"), port);
    ini.setValue(QStringLiteral("Services/MqttServerUser"), user);
    ini.setValue(QStringLiteral("Services/MqttServerPassword"), password);
    // QSettings keeps keys that are not written here, so TLS values of an earlier setup would
    // otherwise stay in force.
    ini.remove(QStringLiteral("Services/MqttServerTls"));
    ini.remove(QStringLiteral("Services/MqttServerCaFile"));
    ini.sync();
}

// These are the two names the ACL in writeFiles knows. Their passwords are made once per object,
// so they stay valid across restarts.
MosquittoBroker::MosquittoBroker()
{
    m_passwords.insert(QStringLiteral("client"), randomPassword());
    m_passwords.insert(QStringLiteral("service"), randomPassword());
}

// The process has to end while its folder still exists; m_dir is destroyed only after this body.
MosquittoBroker::~MosquittoBroker()
{
    kill();
}

QString MosquittoBroker::path(const char *name) const
{
    return QDir(m_dir.path()).filePath(QLatin1String(name));
}

// Builds the file anew from the plain passwords each time. Appending to the hashed file would not
// work, because -U hashes every line it finds, including those that are hashes already.
bool MosquittoBroker::writePasswords()
{
    // mosquitto_passwd hashes a file of "user:password" lines in place.
    QByteArray lines;
    for (auto it = m_passwords.cbegin(); it != m_passwords.cend(); ++it)
        lines += it.key().toUtf8() + ':' + it.value().toUtf8() + '\n';
    const QString passwd = path("passwd");
    if (!writeText(passwd, lines)) {
        m_error = QStringLiteral("cannot write the password file");
        return false;
    }
    QProcess hash;
    hash.start(QStringLiteral("mosquitto_passwd"), {QStringLiteral("-U"), passwd});
    // waitForFinished is also false when the program could not be started; the message then ends
    // after the colon, as there is no output to add.
    if (!hash.waitForFinished(30000) || hash.exitStatus() != QProcess::NormalExit || hash.exitCode() != 0) {
        m_error = QStringLiteral("mosquitto_passwd failed: ") + QString::fromLocal8Bit(hash.readAllStandardError());
        return false;
    }
    return true;
}

bool MosquittoBroker::writeFiles()
{
    if (!writePasswords())
        return false;
    // The topic lines belong to the user line above them. A user missing here can log in but has
    // no topic to read or write.
    const QByteArray acl = "user client\ntopic read talvo/live/#\n\nuser service\ntopic write talvo/live/#\n";
    // No text is set on this path; start sees the empty m_error and fills in a general one.
    if (!writeText(path("acl"), acl))
        return false;
    return !m_options.tls || makeCertificates();
}

// Makes two CAs, then a key and a signing request for the broker, and signs the request with the
// CA the options choose. All results are files in the temporary folder, and the first failing step
// ends the chain.
bool MosquittoBroker::makeCertificates()
{
    const auto openssl = [this](const QStringList &arguments) {
        QProcess process;
        process.start(QStringLiteral("openssl"), arguments);
        if (process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
            return true;
        // The first argument is the subcommand, so a failed request reads "openssl req failed:
        // ..." followed by what openssl printed.
        m_error = QStringLiteral("openssl %1 failed: %2")
                      .arg(arguments.value(0), QString::fromLocal8Bit(process.readAllStandardError()));
        return false;
    };
    // With -nodes the keys are stored without a passphrase; otherwise openssl, and later
    // mosquitto, would need one to be typed in.
    const QStringList ecKey{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                            QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
    // Makes a self-signed CA valid for two days: the name "ca" gives ca.key and ca.crt.
    const auto makeCa = [&](const char *name, const QString &subject) {
        return openssl(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ecKey +
                       QStringList{QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"), subject,
                                   QStringLiteral("-addext"), QStringLiteral("basicConstraints=critical,CA:TRUE"),
                                   QStringLiteral("-addext"), QStringLiteral("keyUsage=critical,keyCertSign,cRLSign"),
                                   QStringLiteral("-keyout"), path(name) + QStringLiteral(".key"),
                                   QStringLiteral("-out"), path(name) + QStringLiteral(".crt")});
    };
    // The broker's certificate names its address; the foreign CA has the same name as the test
    // CA, so only its key tells them apart.
    const QString caSubject = QStringLiteral("/CN=TalvoCast test CA");
    if (!makeCa("ca", caSubject) || !makeCa("other-ca", caSubject))
        return false;
    const QString address = host();
    // Clients that connect by address compare it with this entry, for example IP:127.0.0.1. It
    // goes through a file for -extfile, since signing takes the extensions from there.
    if (!writeText(path("broker.ext"), QStringLiteral("subjectAltName=IP:%1\n").arg(address).toUtf8()))
        return false;
    // caFile() names ca.crt in both cases, so with other-ca as the signer a client that trusts
    // caFile() has to refuse the broker.
    const QString signer = m_options.foreignCertificate ? QStringLiteral("other-ca") : QStringLiteral("ca");
    const QString signerPath = QDir(m_dir.path()).filePath(signer);
    return openssl(QStringList{QStringLiteral("req")} + ecKey +
                   QStringList{QStringLiteral("-subj"), QStringLiteral("/CN=") + address, QStringLiteral("-keyout"),
                               path("broker.key"), QStringLiteral("-out"), path("broker.csr")}) &&
           openssl({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), path("broker.csr"),
                    QStringLiteral("-CA"), signerPath + QStringLiteral(".crt"), QStringLiteral("-CAkey"),
                    signerPath + QStringLiteral(".key"), QStringLiteral("-CAcreateserial"), QStringLiteral("-days"),
                    QStringLiteral("2"), QStringLiteral("-extfile"), path("broker.ext"), QStringLiteral("-out"),
                    path("broker.crt")});
}

QString MosquittoBroker::caFile() const
{
    return path("ca.crt");
}

// Writes the files once, then makes up to five launches, each on a newly chosen port, under one
// common deadline.
bool MosquittoBroker::start(const Options &options, int timeoutMs)
{
    m_options = options;
    if (!m_dir.isValid() || !writeFiles()) {
        if (m_error.isEmpty())
            m_error = QStringLiteral("cannot write the broker's files");
        return false;
    }
    // The time starts only here, so hashing passwords and making certificates do not use up
    // timeoutMs.
    QDeadlineTimer deadline(timeoutMs);
    // A port found free may be taken before mosquitto binds it: try again with another.
    for (int attempt = 0; attempt < 5 && !deadline.hasExpired(); ++attempt) {
        QTcpServer probe;
        // Port 0 lets the system pick a free one. The probe must be closed before the launch, or
        // it would hold the port itself; a failed listen gives 0 and ends the start at once.
        m_port = probe.listen(m_options.address, 0) ? probe.serverPort() : 0;
        probe.close();
        if (m_port == 0) {
            m_error = QStringLiteral("no free port on ") + host();
            return false;
        }
        if (launch(qMax<qint64>(1, deadline.remainingTime())))
            return true;
    }
    return false;
}

// Needs an earlier start: m_port, the options and the files are taken over as they are, so clients
// can come back with the same address and login.
bool MosquittoBroker::restart(int timeoutMs)
{
    kill();
    return launch(timeoutMs);
}

bool MosquittoBroker::launch(int timeoutMs)
{
    const QString conf = QStringLiteral("listener %1 %2\n"
                                        "allow_anonymous false\n"
                                        "password_file %3\n"
                                        "acl_file %4\n"
                                        "pid_file %5\n"
                                        "persistence false\n"
                                        // Stay the user that owns the folder when started as root.
                                        "user %6\n"
                                        "log_dest stderr\n"
                                        "log_type all\n")
                             .arg(m_port)
                             .arg(host(), path("passwd"), path("acl"), path("mosquitto.pid"), ownUser()) +
                         (m_options.tls ? QStringLiteral("certfile %1\nkeyfile %2\n").arg(path("broker.crt"), path("broker.key"))
                                        : QString());
    const QString confPath = path("mosquitto.conf");
    if (!writeText(confPath, conf.toUtf8())) {
        m_error = QStringLiteral("cannot write mosquitto.conf");
        return false;
    }
    QDeadlineTimer deadline(timeoutMs);
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    // The broker logs to stderr, which the merged channels bring into this file. Appending keeps
    // the lines from before a restart.
    m_process.setStandardOutputFile(path("mosquitto.log"), QIODevice::Append);
    m_process.start(QStringLiteral("mosquitto"), {QStringLiteral("-c"), confPath});
    if (!m_process.waitForStarted(qMax<qint64>(1, deadline.remainingTime()))) {
        m_error = m_process.errorString();
        return false;
    }
    if (m_process.waitListening(m_port, deadline, m_options.address))
        return true;
    QFile log(path("mosquitto.log"));
    // The last 2000 bytes usually tell why the port never opened; as the file is appended to, they
    // can include lines of an earlier launch.
    m_error = log.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(log.readAll().right(2000))
                                            : QStringLiteral("mosquitto did not listen in time");
    // The process may still run without listening, and the next attempt needs m_process to be
    // free.
    kill();
    return false;
}

void MosquittoBroker::kill()
{
    m_process.killAndWait();
}

void MosquittoBroker::pause()
{
    m_process.pause();
}

void MosquittoBroker::resume()
{
    m_process.resume();
}

// Adding a name that exists replaces its password, since the map holds one per name.
QString MosquittoBroker::addUser(const QString &name, int timeoutMs)
{
    const QString password = randomPassword();
    m_passwords.insert(name, password);
    if (!m_dir.isValid() || !writePasswords())
        return QString();
    // Nothing can be checked without a broker; the next launch reads the new file.
    if (!running())
        return password;
    // mosquitto reads its password file again on SIGHUP.
    ::kill(static_cast<pid_t>(m_process.processId()), SIGHUP);
    QDeadlineTimer deadline(timeoutMs);
    // The signal only asks for the reload, so the login is tried until it works. The deadline is
    // looked at between tries, and one try can take up to 10 seconds by itself.
    while (!acceptsLogin(name, password)) {
        if (deadline.hasExpired()) {
            m_error = QStringLiteral("the broker does not take the login of ") + name;
            return QString();
        }
        QThread::msleep(50);
    }
    return password;
}

QJsonObject MosquittoBroker::servicesDocument() const
{
    // The broker's own password file holds only hashes, so the plain password goes into a separate
    // file for the services to read.
    const QString passwordFile = path("service.password");
    writeText(passwordFile, servicePassword().toUtf8() + '\n');
    return {{QStringLiteral("host"), host()},
            {QStringLiteral("port"), m_port},
            {QStringLiteral("user"), QStringLiteral("service")},
            {QStringLiteral("passwordFile"), passwordFile},
            {QStringLiteral("aclFile"), path("acl")},
            {QStringLiteral("pidFile"), path("mosquitto.pid")}};
}

namespace {

// A client of the test's own, connected as the broker's test CA trusts it.
mosquitto *connectedClient(const QString &host, quint16 port, bool tls, const QString &serverCa, const QString &user,
                           const QString &password, void *data)
{
    // The library must be initialized before its other calls. A client that is returned belongs to
    // the caller, who has to destroy it.
    mosquitto_lib_init();
    // Without an id the library makes up a random one, so several test clients do not push each
    // other off the broker. The data pointer comes back in each callback.
    mosquitto *client = mosquitto_new(nullptr, true, data);
    if (!client)
        return nullptr;
    mosquitto_username_pw_set(client, user.toUtf8().constData(), password.toUtf8().constData());
    if (tls)
        mosquitto_tls_set(client, serverCa.toUtf8().constData(), nullptr, nullptr, nullptr, nullptr);
    // Success means only that the connection was opened and the login sent; the broker's answer is
    // read later, when the caller runs the loop.
    if (mosquitto_connect(client, host.toUtf8().constData(), port, 10) != MOSQ_ERR_SUCCESS) {
        mosquitto_destroy(client);
        return nullptr;
    }
    return client;
}

} // namespace

bool MosquittoBroker::acceptsLogin(const QString &user, const QString &password) const
{
    // -1 while no answer came, else the broker's return code.
    std::atomic<int> answer{-1};
    // Trusts whichever CA signed the broker's certificate, so this check also works against a
    // broker set up to be refused by others.
    const QString serverCa = m_options.foreignCertificate ? path("other-ca.crt") : caFile();
    mosquitto *client = connectedClient(host(), m_port, m_options.tls, serverCa, user, password, &answer);
    if (!client)
        return false;
    // Setting the callback after connecting misses nothing, because callbacks run only inside
    // mosquitto_loop on this thread.
    mosquitto_connect_callback_set(client, [](mosquitto *, void *data, int rc) {
        static_cast<std::atomic<int> *>(data)->store(rc);
    });
    QDeadlineTimer deadline(10000);
    // Each turn waits at most 100 ms for traffic. The loop ends with an answer, at the deadline or
    // when the connection fails.
    while (answer < 0 && !deadline.hasExpired() && mosquitto_loop(client, 100, 1) == MOSQ_ERR_SUCCESS) {
    }
    mosquitto_disconnect(client);
    mosquitto_destroy(client);
    // Code 0 is an accepted login; a refusal such as 5 and the initial -1 both give false.
    return answer == 0;
}

bool MosquittoBroker::publish(const QString &user, const QString &password, const QString &topic,
                              const QByteArray &payload, int timeoutMs) const
{
    std::atomic<bool> acknowledged{false};
    const QString serverCa = m_options.foreignCertificate ? path("other-ca.crt") : caFile();
    mosquitto *client = connectedClient(host(), m_port, m_options.tls, serverCa, user, password, &acknowledged);
    if (!client)
        return false;
    // For QoS 1 the library calls this when the broker's acknowledgement has arrived, not when the
    // message was sent.
    mosquitto_publish_callback_set(client, [](mosquitto *, void *data, int) {
        static_cast<std::atomic<bool> *>(data)->store(true);
    });
    const QByteArray topicText = topic.toUtf8();
    // Success here means only that the library took the message; the loop below carries the
    // exchange with the broker. It is not retained, so later subscribers do not get it.
    bool ok = mosquitto_publish(client, nullptr, topicText.constData(), payload.size(), payload.constData(), 1, false) ==
              MOSQ_ERR_SUCCESS;
    QDeadlineTimer deadline(timeoutMs);
    while (ok && !acknowledged && !deadline.hasExpired())
        ok = mosquitto_loop(client, 100, 1) == MOSQ_ERR_SUCCESS;
    // At the deadline the loop ends with ok still true, so the acknowledgement has to be checked
    // as well.
    ok = ok && acknowledged;
    mosquitto_disconnect(client);
    mosquitto_destroy(client);
    return ok;
}

// Shared by the library's network thread and the test's thread. The mutex guards subscribed and
// messages; client and filter are set before that thread starts and do not change afterwards.
struct MosquittoSubscriber::State {
    mosquitto *client = nullptr;
    QByteArray filter;
    mutable QMutex mutex;
    bool subscribed = false;
    QList<QPair<QString, QByteArray>> messages;
};

MosquittoSubscriber::MosquittoSubscriber(quint16 port, const QString &user, const QString &password,
                                         const QString &filter)
    : m_state(new State)
{
    mosquitto_lib_init();
    m_state->filter = filter.toUtf8();
    m_state->client = mosquitto_new(nullptr, true, m_state);
    if (!m_state->client)
        return;
    mosquitto_username_pw_set(m_state->client, user.toUtf8().constData(), password.toUtf8().constData());
    // Subscribing from here repeats it after a reconnect, which a clean session needs because the
    // broker forgets its subscriptions. The filter is read from the state, as the constructor's
    // arguments may be gone by then.
    mosquitto_connect_callback_set(m_state->client, [](mosquitto *client, void *data, int rc) {
        if (rc == 0)
            mosquitto_subscribe(client, nullptr, static_cast<State *>(data)->filter.constData(), 0);
    });
    mosquitto_subscribe_callback_set(m_state->client, [](mosquitto *, void *data, int, int, const int *) {
        auto *state = static_cast<State *>(data);
        QMutexLocker lock(&state->mutex);
        state->subscribed = true;
    });
    mosquitto_message_callback_set(m_state->client, [](mosquitto *, void *data, const mosquitto_message *message) {
        auto *state = static_cast<State *>(data);
        QMutexLocker lock(&state->mutex);
        // Topic and payload are copied, because the library frees the message after the callback
        // returns.
        state->messages.append({QString::fromUtf8(message->topic),
                                QByteArray(static_cast<const char *>(message->payload), message->payloadlen)});
    });
    // Connects without TLS and on loopback only. If this fails no thread is started, nothing is
    // received and the waits run into their timeouts.
    if (mosquitto_connect(m_state->client, "127.0.0.1", port, 10) == MOSQ_ERR_SUCCESS)
        mosquitto_loop_start(m_state->client);
}

// The order matters: disconnecting lets the network thread finish, loop_stop without force waits
// for that, and only then can the client and the state its callbacks use be freed.
MosquittoSubscriber::~MosquittoSubscriber()
{
    if (m_state->client) {
        mosquitto_disconnect(m_state->client);
        mosquitto_loop_stop(m_state->client, false);
        mosquitto_destroy(m_state->client);
    }
    delete m_state;
}

// Wait for this before publishing: a message that is not retained and arrives at the broker
// earlier is not delivered here.
bool MosquittoSubscriber::waitSubscribed(int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        {
            // The inner scope releases the lock before the sleep, so the callback can set the flag
            // meanwhile.
            QMutexLocker lock(&m_state->mutex);
            if (m_state->subscribed)
                return true;
        }
        if (deadline.hasExpired())
            return false;
        QThread::msleep(5);
    }
}

// The search starts at the oldest message each time and removes none, so a message received before
// the call counts and a repeated call finds the same one. The topic must match exactly, without
// wildcards, and an empty text matches any payload.
bool MosquittoSubscriber::waitForMessage(const QString &topic, const QByteArray &contains, QByteArray *payload,
                                         int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        for (const auto &message : messages()) {
            if (message.first == topic && message.second.contains(contains)) {
                if (payload)
                    *payload = message.second;
                return true;
            }
        }
        if (deadline.hasExpired())
            return false;
        QThread::msleep(5);
    }
}

// Returns a snapshot, so callers can go through it without the lock while more messages arrive.
QList<QPair<QString, QByteArray>> MosquittoSubscriber::messages() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->messages;
}

} // namespace tvc::test
