#include "MosquittoBroker.h"

#include "TestEnvironment.h"

#include <QDeadlineTimer>
#include <QDir>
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

QString randomPassword()
{
    QByteArray bytes(16, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    return QString::fromLatin1(bytes.toHex());
}

QString ownUser()
{
    const passwd *entry = ::getpwuid(::geteuid());
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QStringLiteral("root");
}

bool writeText(const QString &path, const QByteArray &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

} // namespace

void MosquittoBroker::writeClientSettings(const QString &host, quint16 port, const QString &password)
{
    QSettings ini(TestEnvironment::userFolder() + QStringLiteral("/services.ini"), QSettings::IniFormat);
    ini.setValue(QStringLiteral("Services/MqttServer"), host);
    ini.setValue(QStringLiteral("Services/MqttServerPort"), port);
    ini.setValue(QStringLiteral("Services/MqttServerPassword"), password);
    ini.remove(QStringLiteral("Services/MqttServerTls"));
    ini.remove(QStringLiteral("Services/MqttServerCaFile"));
    ini.sync();
}

MosquittoBroker::MosquittoBroker() : m_clientPassword(randomPassword()), m_servicePassword(randomPassword()) {}

MosquittoBroker::~MosquittoBroker()
{
    kill();
}

bool MosquittoBroker::writeFiles()
{
    const QDir dir(m_dir.path());
    // mosquitto_passwd hashes a file of "user:password" lines in place.
    const QString passwd = dir.filePath(QStringLiteral("passwd"));
    if (!writeText(passwd, QStringLiteral("client:%1\nservice:%2\n").arg(m_clientPassword, m_servicePassword).toUtf8()))
        return false;
    QProcess hash;
    hash.start(QStringLiteral("mosquitto_passwd"), {QStringLiteral("-U"), passwd});
    if (!hash.waitForFinished(30000) || hash.exitStatus() != QProcess::NormalExit || hash.exitCode() != 0) {
        m_error = QStringLiteral("mosquitto_passwd failed: ") + QString::fromLocal8Bit(hash.readAllStandardError());
        return false;
    }
    const QByteArray acl = "user client\ntopic read talvo/live/#\n\nuser service\ntopic write talvo/live/#\n";
    if (!writeText(dir.filePath(QStringLiteral("acl")), acl))
        return false;
    if (!m_tls)
        return true;
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                   QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                   QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"),
                   QStringLiteral("-keyout"), dir.filePath(QStringLiteral("broker.key")), QStringLiteral("-out"), caFile()});
    if (!openssl.waitForFinished(60000) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0) {
        m_error = QStringLiteral("openssl failed: ") + QString::fromLocal8Bit(openssl.readAllStandardError());
        return false;
    }
    return true;
}

bool MosquittoBroker::startTls(int timeoutMs)
{
    m_tls = true;
    return start(timeoutMs);
}

QString MosquittoBroker::caFile() const
{
    return QDir(m_dir.path()).filePath(QStringLiteral("broker.crt"));
}

bool MosquittoBroker::start(int timeoutMs)
{
    if (!m_dir.isValid() || !writeFiles()) {
        if (m_error.isEmpty())
            m_error = QStringLiteral("cannot write the broker's files");
        return false;
    }
    QDeadlineTimer deadline(timeoutMs);
    // A port found free may be taken before mosquitto binds it: try again with another.
    for (int attempt = 0; attempt < 5 && !deadline.hasExpired(); ++attempt) {
        m_port = freeLoopbackPort();
        if (launch(qMax<qint64>(1, deadline.remainingTime())))
            return true;
    }
    return false;
}

bool MosquittoBroker::restart(int timeoutMs)
{
    kill();
    return launch(timeoutMs);
}

bool MosquittoBroker::launch(int timeoutMs)
{
    const QDir dir(m_dir.path());
    const QString conf = QStringLiteral("listener %1 127.0.0.1\n"
                                        "allow_anonymous false\n"
                                        "password_file %2\n"
                                        "acl_file %3\n"
                                        "persistence false\n"
                                        // Stay the user that owns the folder when started as root.
                                        "user %4\n"
                                        "log_dest stderr\n"
                                        "log_type all\n")
                             .arg(m_port)
                             .arg(dir.filePath(QStringLiteral("passwd")), dir.filePath(QStringLiteral("acl")),
                                  ownUser()) +
                         (m_tls ? QStringLiteral("certfile %1\nkeyfile %2\n")
                                      .arg(caFile(), dir.filePath(QStringLiteral("broker.key")))
                                : QString());
    const QString confPath = dir.filePath(QStringLiteral("mosquitto.conf"));
    if (!writeText(confPath, conf.toUtf8())) {
        m_error = QStringLiteral("cannot write mosquitto.conf");
        return false;
    }
    QDeadlineTimer deadline(timeoutMs);
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.setStandardOutputFile(dir.filePath(QStringLiteral("mosquitto.log")), QIODevice::Append);
    m_process.start(QStringLiteral("mosquitto"), {QStringLiteral("-c"), confPath});
    if (!m_process.waitForStarted(qMax<qint64>(1, deadline.remainingTime()))) {
        m_error = m_process.errorString();
        return false;
    }
    if (m_process.waitListening(m_port, deadline))
        return true;
    QFile log(dir.filePath(QStringLiteral("mosquitto.log")));
    m_error = log.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(log.readAll().right(2000))
                                            : QStringLiteral("mosquitto did not listen in time");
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

bool MosquittoBroker::publish(const QString &user, const QString &password, const QString &topic,
                              const QByteArray &payload, int timeoutMs) const
{
    mosquitto_lib_init();
    mosquitto *client = mosquitto_new(nullptr, true, nullptr);
    if (!client)
        return false;
    std::atomic<bool> acknowledged{false};
    mosquitto_user_data_set(client, &acknowledged);
    mosquitto_publish_callback_set(client, [](mosquitto *, void *data, int) {
        static_cast<std::atomic<bool> *>(data)->store(true);
    });
    const QByteArray name = user.toUtf8();
    const QByteArray secret = password.toUtf8();
    const QByteArray topicText = topic.toUtf8();
    mosquitto_username_pw_set(client, name.constData(), secret.constData());
    const QByteArray ca = caFile().toUtf8();
    if (m_tls)
        mosquitto_tls_set(client, ca.constData(), nullptr, nullptr, nullptr, nullptr);
    bool ok = mosquitto_connect(client, "127.0.0.1", m_port, 10) == MOSQ_ERR_SUCCESS &&
              mosquitto_publish(client, nullptr, topicText.constData(), payload.size(), payload.constData(), 1, false) ==
                  MOSQ_ERR_SUCCESS;
    QDeadlineTimer deadline(timeoutMs);
    while (ok && !acknowledged && !deadline.hasExpired())
        ok = mosquitto_loop(client, 100, 1) == MOSQ_ERR_SUCCESS;
    ok = ok && acknowledged;
    mosquitto_disconnect(client);
    mosquitto_destroy(client);
    return ok;
}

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
        state->messages.append({QString::fromUtf8(message->topic),
                                QByteArray(static_cast<const char *>(message->payload), message->payloadlen)});
    });
    if (mosquitto_connect(m_state->client, "127.0.0.1", port, 10) == MOSQ_ERR_SUCCESS)
        mosquitto_loop_start(m_state->client);
}

MosquittoSubscriber::~MosquittoSubscriber()
{
    if (m_state->client) {
        mosquitto_disconnect(m_state->client);
        mosquitto_loop_stop(m_state->client, false);
        mosquitto_destroy(m_state->client);
    }
    delete m_state;
}

bool MosquittoSubscriber::waitSubscribed(int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        {
            QMutexLocker lock(&m_state->mutex);
            if (m_state->subscribed)
                return true;
        }
        if (deadline.hasExpired())
            return false;
        QThread::msleep(5);
    }
}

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

QList<QPair<QString, QByteArray>> MosquittoSubscriber::messages() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->messages;
}

} // namespace tvc::test
