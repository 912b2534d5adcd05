#pragma once
// The local services program (build/bin/talvo-services) for a test: started on a free loopback
// port with a temporary state folder, a generated gateway key and one seeded user whose session
// the services know. Gives the addresses, key, cookies and the parsed request log; ends the
// process it started (by its id) when destroyed.

#include <QJsonObject>
#include <QList>
#include "TestChildProcess.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace tvc::test {

class ServicesStandIn {
public:
    // Seeded user.
    static constexpr const char *kEmail = "tester@talvo.test";
    static constexpr const char *kPassword = "Tester!2345";

    ServicesStandIn();
    ~ServicesStandIn();
    ServicesStandIn(const ServicesStandIn &) = delete;
    ServicesStandIn &operator=(const ServicesStandIn &) = delete;

    // Starts the program and waits for its port line; false when it does not come within
    // timeoutMs (error() then says why). `rtmpBase` ("rtmp://127.0.0.1:<port>/live") is the
    // relaying ingest of relayed starts; empty leaves them refused.
    bool start(const QString &rtmpBase = QString(), int timeoutMs = 30000);
    // Ends the process and starts it again on the same state folder (a new port).
    bool restart(int timeoutMs = 30000);
    // SIGTERM, then SIGKILL when it does not end; waits for its end.
    void stop();

    bool running() const { return m_process.state() == QProcess::Running; }
    qint64 processId() const { return m_process.processId(); }
    quint16 port() const { return m_port; }
    // "http://127.0.0.1:<port>": the gateway base, "%1" of the URL templates.
    QString baseUrl() const;
    // The API base below the gateway base ("<base>/talvo_pc/api").
    QString apiBase() const;
    QByteArray key() const { return m_key; }
    QString keyFile() const;
    // The seeded user's session (value of NEO_SES) and check cookie (value of NEO_CHK).
    QByteArray sessionToken() const { return m_session; }
    QByteArray checkToken() const { return m_check; }
    // "NEO_SES=<session>" and "NEO_SES=<session>; NEO_CHK=<check>", as Cookie header values.
    QByteArray sessionCookie() const;
    QByteArray liveCookies() const;
    QString stateFolder() const;
    // Every line of the request log so far: {method, path, query, signatureOk, session (the
    // user code of a known session, "unknown", or empty for none), status}.
    QList<QJsonObject> requestLog() const;
    // The log lines of one path (and method, when given).
    QList<QJsonObject> requestsTo(const QString &path, const QString &method = QString()) const;
    // A JSON document of the state folder ("rtmp", "lives", "users", ...); empty when missing.
    QJsonObject stateDocument(const QString &name) const;
    // Replaces a document of the state folder; the program reads it at its next request.
    bool writeStateDocument(const QString &name, const QJsonObject &document) const;
    QString error() const { return m_error; }

    // Points a studio at these services: the [Services] and [resources] keys that
    // scripts/services.sh writes (with the installer's [setup]), into the services.ini at `iniPath`
    // (other keys stay).
    bool writeServiceSettings(const QString &iniPath) const;
    // The seeded user's code (the services' own; the name of the user's broker account too).
    QString userCode() const;
    // The services' own admin key ("admin.key" of the state, made at their first start).
    QByteArray adminKey() const;
    // Another signed-in user, written into the state (it counts from the next request).
    struct User {
        QString userCode;
        QByteArray session;
        QByteArray check;
        // "NEO_SES=<session>; NEO_CHK=<check>".
        QByteArray liveCookies() const { return "NEO_SES=" + session + "; NEO_CHK=" + check; }
    };
    User addUser(const QString &email) const;
    // The seeded user's record as the user cache holds it (email, nickname, userCode, token,
    // NEO_SES as "NEO_SES=<session>", NEO_CHK, ...); the user code is the services' own.
    QJsonObject userRecord() const;

    static QString programPath();

private:
    bool launch(int timeoutMs);

    QTemporaryDir m_dir;
    // Killed with the test process, so an interrupted test leaves no services behind.
    TestChildProcess m_process;
    quint16 m_port = 0;
    QByteArray m_key;
    QByteArray m_session;
    QByteArray m_check;
    QString m_rtmpBase;
    QString m_error;
};

} // namespace tvc::test
