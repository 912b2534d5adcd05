/*
 * Follows the topics of one video number on an MQTT broker and passes their messages on as a Qt
 * signal. The constructor reads the settings and prepares login and TLS; start() checks them and
 * launches a thread that connects and then stays in the library's network loop. The library's
 * callbacks run on that thread, and on_connect() makes the subscriptions, so they are renewed
 * after a reconnect. The callbacks read videoSeq, subscribeStat and mqttUrl without a lock, which
 * works because these are written before the loop begins. stop() ends the loop and leaves the
 * deletion of client and thread to the event loop.
 */
#include "TVCMosquitto.h"

#include "UserDataProtection.h"
#include "frontkit.h"
#include "log-setup.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QHostAddress>
#include <QSettings>
#include <QThread>

#include <unistd.h>

namespace {

const char *kModule = "mqtt";
const char *kFlow = "LiveStatus";
// In seconds, as the library's connect() expects it.
const int kKeepAlive = 10;
// The bound for the whole wait in stop(), which blocks the caller's thread.
const int kStopWaitMs = 3000;

// topicOf() puts the video number in place of %1 in these patterns.
const char *kStatTopic = "talvo/live/%1/pub/stat";
const char *kStatusTopic = "talvo/live/%1/priv/status";
const char *kChatTopic = "talvo/live/%1/pub/chat";

// The kernel's thread id, which lets the log lines tell the owner's thread from the network
// thread.
int threadId()
{
    return static_cast<int>(::gettid());
}

// Ignores case and outer blanks: " TRUE " and "1" are true, while "yes" and an empty text are
// false.
bool isTrue(const QString &value)
{
    const QString text = value.trimmed().toLower();
    return text == QLatin1String("true") || text == QLatin1String("1");
}

const QString kPasswordKey = QStringLiteral("MqttServerPassword");

// The broker password in the clear, from its protected form; a plain one is stored protected
// in its place when the Secret Service gives a protected form (else it stays as it is).
QString brokerPassword(bool &unreadable)
{
    unreadable = false;
    const QString stored = tvc_get_service_setting(kPasswordKey);
    if (tvc::platform::isProtectedText(stored)) {
        const std::optional<QString> plain = tvc::platform::unprotectTextForUser(stored);
        // Set only when a protected text cannot be opened, so that start() can tell this case from
        // a password that was never set; both return an empty text.
        unreadable = !plain;
        return plain.value_or(QString());
    }
    if (stored.isEmpty())
        return stored;
    if (const std::optional<QString> protectedText = tvc::platform::protectForUser(stored)) {
        QSettings ini(tvc_get_talvo_subpath(QStringLiteral("services.ini")), QSettings::IniFormat);
        // Only while the file still holds that plain value (another process may have changed it).
        if (ini.value(QStringLiteral("Services/") + kPasswordKey).toString() == stored) {
            ini.setValue(QStringLiteral("Services/") + kPasswordKey, *protectedText);
            ini.sync();
        }
    }
    // The plain value is returned whether or not it was rewritten, so this login does not depend
    // on the Secret Service.
    return stored;
}

} // namespace

// The video number as the log field, none when not positive.
#define MQTT_LOG(level, module, ...)                                                                           \
    do {                                                                                                       \
        const QByteArray seq_ = videoSeq > 0 ? QByteArray::number(videoSeq) : QByteArray();                    \
        TVC_LOG_FLOW_VIDEO_SEQ(level, module, kFlow, seq_.isEmpty() ? nullptr : seq_.constData(), __VA_ARGS__); \
    } while (0)

TVCMosquitto::Settings TVCMosquitto::settings()
{
    Settings s;
    s.host = tvc_get_service_setting(QStringLiteral("MqttServer")).trimmed();
    s.tls = isTrue(tvc_get_service_setting(QStringLiteral("MqttServerTls")));
    bool ok = false;
    const int port = tvc_get_service_setting(QStringLiteral("MqttServerPort")).toInt(&ok);
    // A missing, non-numeric or out-of-range port falls back to the default: "70000" becomes 8883
    // with TLS and 1883 without. TLS must therefore be read before the port.
    s.port = ok && port > 0 && port < 65536 ? port : (s.tls ? 8883 : 1883);
    s.user = tvc_get_service_setting(QStringLiteral("MqttServerUser"));
    if (s.user.isEmpty())
        s.user = QStringLiteral("client");
    s.password = brokerPassword(s.passwordUnreadable);
    s.caFile = tvc_get_service_setting(QStringLiteral("MqttServerCaFile"));
    return s;
}

bool TVCMosquitto::isConfigured()
{
    // Trimmed as in settings(), so a host of blanks counts as none in both places.
    return !tvc_get_service_setting(QStringLiteral("MqttServer")).trimmed().isEmpty();
}

bool TVCMosquitto::isLoopbackHost(const QString &host)
{
    QString name = host.trimmed().toLower();
    // A fully qualified name may end in a dot: "LocalHost." becomes "localhost" here.
    if (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    if (name == QLatin1String("localhost"))
        return true;
    // Only an address says where a connection goes; any other name may lead anywhere.
    if (name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']')))
        name = name.mid(1, name.size() - 2);
    // Parses address literals only and looks nothing up, so "broker.example" gives a null address
    // and is not loopback.
    const QHostAddress address(name);
    if (address.isNull())
        return false;
    bool mapped = false;
    const quint32 v4 = address.toIPv4Address(&mapped);
    if (mapped)
        return (v4 >> 24) == 127;
    return address.isLoopback();
}

// The null id lets the library make up a client id, and true asks for a clean session: the broker
// keeps no subscriptions between connections, which is why on_connect() subscribes each time.
TVCMosquitto::TVCMosquitto() : QObject(nullptr), mosqpp::mosquittopp(nullptr, true)
{
    m_settings = settings();
    const QByteArray user = m_settings.user.toUtf8();
    const QByteArray password = m_settings.password.toUtf8();
    // A null password sends the user name alone.
    username_pw_set(user.constData(), password.isEmpty() ? nullptr : password.constData());
    if (m_settings.tls) {
        // A failed set-up leaves the library without TLS: refusal() then keeps it from connecting.
        const QByteArray caFile = m_settings.caFile.toUtf8();
        m_tlsResult = caFile.isEmpty() ? tls_set(nullptr, "/etc/ssl/certs") : tls_set(caFile.constData());
    }
    // Tells the library that the application runs the loop on a thread of its own; stop() calls
    // disconnect() from another thread while that loop runs.
    threaded_set(true);
}

QString TVCMosquitto::refusal() const
{
    if (m_settings.tls && m_tlsResult != MOSQ_ERR_SUCCESS) {
        const QString ca = m_settings.caFile.isEmpty() ? QStringLiteral("/etc/ssl/certs") : m_settings.caFile;
        // The library's result code does not say that the path is missing, so that case gets its
        // own words.
        const QString why = QFileInfo::exists(ca) ? QString::fromUtf8(mosqpp::strerror(m_tlsResult))
                                                  : QStringLiteral("no such file");
        return QStringLiteral("TLS cannot be set up with the CAs of %1 (%2)").arg(ca, why);
    }
    if (!m_settings.tls && !isLoopbackHost(m_settings.host))
        return QStringLiteral("the broker %1 is not on this machine and MqttServerTls is off: a plain connection "
                              "would show its password and messages on the network")
            .arg(m_settings.host);
    return QString();
}

// Does not end the network thread. A started client has to go through stop(), because
// connectThread() uses this object until the loop returns.
TVCMosquitto::~TVCMosquitto() = default;

QString TVCMosquitto::topicOf(const char *pattern) const
{
    return QString::fromLatin1(pattern).arg(videoSeq);
}

void TVCMosquitto::start(int seq, bool stat)
{
    // videoSeq is still 0 here, so this line carries no video number.
    MQTT_LOG(TVC_LOG_INFO, kModule, "MQTT status: mqtt start main thread call connnect,Thread=%d ", threadId());
    videoSeq = seq;
    subscribeStat = stat;
    // Tested before refusal(), which would report an empty host as a broker on another machine.
    // Both early returns leave loopThread null, and stop() then deletes the client without
    // waiting.
    if (m_settings.host.isEmpty()) {
        MQTT_LOG(TVC_LOG_WARN, kModule, "MQTT status: no broker configured ([Services] MqttServer), live status not followed");
        return;
    }
    const QString refused = refusal();
    if (!refused.isEmpty()) {
        const QByteArray why = refused.toUtf8();
        MQTT_LOG(TVC_LOG_ERROR, kModule, "MQTT status: no connection, live status not followed: %s", why.constData());
        return;
    }
    if (m_settings.passwordUnreadable)
        MQTT_LOG(TVC_LOG_ERROR, kModule,
                 "MQTT status: the protected MqttServerPassword cannot be opened by this user, connecting without it");
    loopThread = QThread::create([this] { connectThread(); });
    // A loop that ends after stop gave up waiting still deletes both objects.
    QObject::connect(loopThread, &QThread::finished, this, [this] {
        // With this as context the handler runs on the owner's thread, the same one that sets
        // m_stopped in stop(), so a plain bool is enough. A loop that ends by itself before
        // stop(), as after a TLS refusal, deletes nothing.
        if (m_stopped)
            deleteWhenEnded();
    });
    loopThread->start(QThread::InheritPriority);
}

void TVCMosquitto::connectThread()
{
    MQTT_LOG(TVC_LOG_INFO, kModule, "MQTT status: mqtt start child thread call connnect,Thread=%d ", threadId());
    mqttUrl = m_settings.host;
    const QByteArray host = mqttUrl.toUtf8();
    // Blocks until the attempt succeeds or fails. A failure is only logged, since the loop below
    // does the reconnecting.
    const int rc = mosqpp::mosquittopp::connect(host.constData(), m_settings.port, kKeepAlive);
    if (rc != MOSQ_ERR_SUCCESS)
        MQTT_LOG(TVC_LOG_ERROR, "PlatformService", "MQTT status: start connected mqtt error");
    // A stop that came while connecting was undone by the connection attempt.
    if (m_stopping)
        mosqpp::mosquittopp::disconnect();
    MQTT_LOG(TVC_LOG_INFO, kModule,
             "MQTT status: mqtt start child thread loop.start,Thread=%d connect retCode: %d,mqttUrl=%s", threadId(), rc,
             host.constData());
    // Blocks until a requested disconnect or an error the library does not retry; -1 selects its
    // default timeout for each round.
    loop_forever(-1, 1);
    MQTT_LOG(TVC_LOG_INFO, kModule, "MQTT status: mqtt start child thread loop.end,Thread=%d", threadId());
}

void TVCMosquitto::on_connect(int rc)
{
    const QByteArray host = mqttUrl.toUtf8();
    if (rc != 0) {
        // Refused by the broker (login, protocol): nothing to subscribe.
        MQTT_LOG(TVC_LOG_ERROR, kModule, "MQTT status: mqtt on_connect refused,Thread=%d,mqttUrl=%s,status=%d",
                 threadId(), host.constData(), rc);
        return;
    }
    MQTT_LOG(TVC_LOG_INFO, kModule, "MQTT status: mqtt on_connect,Thread=%d,mqttUrl=%s,status=%d", threadId(),
             host.constData(), rc);
    subscribeAll();
}

// Only logs, with status 0 for a disconnect this client asked for. Reconnecting is left to
// loop_forever().
void TVCMosquitto::on_disconnect(int rc)
{
    const QByteArray host = mqttUrl.toUtf8();
    MQTT_LOG(TVC_LOG_INFO, kModule, "MQTT status: mqtt on_disconnect,Thread=%d,mqttUrl=%s,status=%d", threadId(),
             host.constData(), rc);
}

void TVCMosquitto::on_message(const struct mosquitto_message *message)
{
    if (!message)
        return;
    // The library frees the message after this callback, so topic and payload are copied into
    // strings before they are emitted. An empty payload is still passed on, as an empty string.
    const QString topic = QString::fromUtf8(message->topic ? message->topic : "");
    const QString payload = message->payload && message->payloadlen > 0
                                ? QString::fromUtf8(static_cast<const char *>(message->payload), message->payloadlen)
                                : QString();
    emit onMessage(topic, payload);
}

void TVCMosquitto::subscribeAll()
{
    const QByteArray host = mqttUrl.toUtf8();
    MQTT_LOG(TVC_LOG_INFO, kModule, "MQTT status: mqtt subscribe all ,Thread=%d,mqttUrl=%s", threadId(),
             host.constData());
    QList<const char *> patterns;
    if (subscribeStat)
        patterns << kStatTopic;
    patterns << kStatusTopic << kChatTopic;
    for (const char *pattern : patterns) {
        const QByteArray topic = topicOf(pattern).toUtf8();
        // The null argument means that the message id is not wanted, and 0 is the quality of
        // service: delivery at most once.
        subscribe(nullptr, topic.constData(), 0);
    }
}

void TVCMosquitto::stop()
{
    if (m_stopped)
        return;
    m_stopped = true;
    MQTT_LOG(TVC_LOG_INFO, kModule, "MQTT status: mqtt start stop,Thread=%d", threadId());
    // Separate from m_stopped because connectThread() reads it on the network thread. It is set
    // before the first disconnect(), so a connection attempt that finishes later still sees it.
    m_stopping = true;
    if (loopThread) {
        // disconnect is asked again while waiting: an attempt to reconnect that was under way
        // when it was first asked undoes it.
        QDeadlineTimer deadline(kStopWaitMs);
        // Waits in slices of at most 100 ms, so about 30 requests fit into 3000 ms. With 40 ms
        // left the slice is 40 ms, and it never drops below 1 ms. A finished thread ends the loop
        // at once.
        do {
            mosqpp::mosquittopp::disconnect();
        } while (!loopThread->wait(qMin<qint64>(100, qMax<qint64>(1, deadline.remainingTime()))) &&
                 !deadline.hasExpired());
    }
    // Destroying a running QThread would abort the process, so a loop that outlasts the wait is
    // left to the finished handler set up in start().
    if (!loopThread || loopThread->isFinished())
        deleteWhenEnded();
    else
        MQTT_LOG(TVC_LOG_WARN, kModule, "MQTT status: mqtt loop still running after stop, deleted once it ends");
    MQTT_LOG(TVC_LOG_INFO, kModule, "MQTT status: mqtt end stop,Thread=%d", threadId());
}

// Can run twice, from stop() and from the queued finished signal; repeated deleteLater() calls
// still lead to one deletion.
void TVCMosquitto::deleteWhenEnded()
{
    if (loopThread)
        loopThread->deleteLater();
    deleteLater();
}
