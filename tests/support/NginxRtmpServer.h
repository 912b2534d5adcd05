#pragma once
// nginx with its RTMP module as a test's ingest server: one process on a free loopback port, in
// a temporary folder, recording every stream it receives into that folder ("record all", one
// FLV file per stream, named after the stream key). The test starts and ends it by its process
// id; SIGSTOP and SIGCONT let a test freeze it.

#include "TestChildProcess.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace tvc::test {

class NginxRtmpServer {
public:
    NginxRtmpServer();
    ~NginxRtmpServer();
    NginxRtmpServer(const NginxRtmpServer &) = delete;
    NginxRtmpServer &operator=(const NginxRtmpServer &) = delete;

    // Starts nginx and waits until its port accepts connections; false when it does not within
    // timeoutMs (error() then says why).
    bool start(int timeoutMs = 30000);
    // The configuration file's text from the template nginx-rtmp.conf.in beside this fixture;
    // empty when the template cannot be read. With onPublish, nginx asks that address before it
    // takes a stream (a form POST with "name", the stream key; any status but 2xx refuses it).
    static QString configuration(const QString &module, const QString &prefix, quint16 port,
                                 const QString &onPublish = QString());
    // The on_publish address of the next start; empty (at first) takes every stream.
    void setOnPublish(const QString &url) { m_onPublish = url; }
    // For the next start, as a bare ingest server (the benchmarks' reference): no recording, the
    // error log at the given level, and the chunk size nginx announces (0 keeps its default).
    void setBare(const QString &logLevel, int chunkSize)
    {
        m_bare = true;
        m_logLevel = logLevel;
        m_chunkSize = chunkSize;
    }
    // Ends the process (SIGKILL) and waits for its end.
    void kill();
    // SIGSTOP and SIGCONT: the connections stay open and nothing is answered.
    void pause();
    void resume();

    bool running() const { return m_process.state() == QProcess::Running; }
    qint64 processId() const { return m_process.processId(); }
    quint16 port() const { return m_port; }
    // "rtmp://127.0.0.1:<port>/live", the server address of a custom RTMP service.
    QString serverUrl() const;
    // The recorded file of a stream key, and every recorded file.
    QString recordingOf(const QString &key) const;
    QStringList recordings() const;
    QString error() const { return m_error; }

    // ---- a server that comes back
    // Ends the process when it runs and starts it again on the same port, as a restarted
    // ingest server would be; false when it does not listen within timeoutMs.
    bool restart(int timeoutMs = 30000);

    // ---- the RTMP module's access log, one line per ended session
    QString accessLogPath() const;

private:
    QTemporaryDir m_dir;
    TestChildProcess m_process;
    quint16 m_port = 0;
    QString m_error;
    QString m_onPublish;
    bool m_keepPort = false;
    bool m_bare = false;
    QString m_logLevel;
    int m_chunkSize = 0;
};

} // namespace tvc::test
