#pragma once
// The MQTT client that follows one running broadcast: subscribes its status, statistics and
// chat topics on the message broker and hands every message to the go-live coordinator.

#include <QObject>
#include <QString>

#include <mosquittopp.h>

#include <atomic>

class QThread;

class TVCMosquitto : public QObject, public mosqpp::mosquittopp {
    Q_OBJECT

public:
    // The broker as the settings of [Services] in services.ini give it: MqttServer (host; empty:
    // no client), MqttServerPort (1883, or 8883 with TLS), MqttServerUser ("client"),
    // MqttServerPassword, MqttServerTls ("true" or "1"), MqttServerCaFile (the system's CA
    // folder when empty). A broker that is not on this machine is used only over TLS.
    // The password is kept in its protected form (UserDataProtection): a plain one is replaced
    // by it at the first read where the user's Secret Service gives one.
    struct Settings {
        QString host;
        int port = 0;
        QString user;
        QString password;
        bool tls = false;
        QString caFile;
        // The protected password could not be opened (another user's, or a lost key).
        bool passwordUnreadable = false;
    };
    static Settings settings();
    // True when a broker host is set.
    static bool isConfigured();
    // Whether the host is this machine's loopback: "localhost", 127.0.0.0/8, ::1 (also mapped).
    static bool isLoopbackHost(const QString &host);

    TVCMosquitto();
    ~TVCMosquitto() override;

    // Once, on the owner's thread: connects on a thread of its own and subscribes the topics of
    // videoSeq (the statistics topic only with subscribeStat). Returns at once.
    void start(int videoSeq, bool subscribeStat);
    // Once, on the owner's thread: disconnects and waits at most 3 s for the network thread;
    // the client and its thread are deleted later, once that thread has ended.
    void stop();

    int getVideoSeq() const { return videoSeq; }
    QString topicOf(const char *pattern) const;

signals:
    // On the network thread, for every message of a subscribed topic (payload as UTF-8).
    void onMessage(QString topic, QString payload);

protected:
    void on_connect(int rc) override;
    void on_disconnect(int rc) override;
    void on_message(const struct mosquitto_message *message) override;

private:
    void connectThread();
    void subscribeAll();
    void deleteWhenEnded();

    // Why no connection may be made with these settings; empty when one may.
    QString refusal() const;

    int videoSeq = 0;
    bool subscribeStat = true;
    QString mqttUrl;
    QThread *loopThread = nullptr;

    Settings m_settings;
    // The library's answer to the TLS set-up (MOSQ_ERR_SUCCESS without TLS).
    int m_tlsResult = 0;
    std::atomic<bool> m_stopping{false};
    bool m_stopped = false;
};
