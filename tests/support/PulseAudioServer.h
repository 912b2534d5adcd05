#pragma once
// A PulseAudio server of the test's own: runtime folder, socket and home in a temporary folder,
// one null sink (with its monitor source) as the default. Clients of this process reach it
// through PULSE_SERVER, set while the server runs. It is ended by its own process id.

#include "TestChildProcess.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace tvc::test {

class PulseAudioServer {
public:
    PulseAudioServer() = default;
    ~PulseAudioServer();
    PulseAudioServer(const PulseAudioServer &) = delete;
    PulseAudioServer &operator=(const PulseAudioServer &) = delete;

    // Starts the server with the sink of that name and waits until it answers; false (with the
    // server's output in error()) when it does not within timeoutMs.
    bool start(const QString &sinkName = QStringLiteral("tvc_null"), int timeoutMs = 20000);
    void stop();
    bool running() const { return m_process.state() == QProcess::Running; }
    qint64 processId() const { return m_process.processId(); }

    QString sinkName() const { return m_sink; }
    QString monitorName() const { return m_sink + QStringLiteral(".monitor"); }
    // "unix:" and the socket path.
    QString serverAddress() const;
    QString error() const { return m_error; }

    // Runs pactl against this server; its exit code, or -1 when it could not run.
    int pactl(const QStringList &arguments, QByteArray *output = nullptr) const;
    // Starts playing a WAV file into the sink; the player is ended with the server.
    bool play(const QString &wavPath);
    // Writes a stereo 16-bit sine tone at 44.1 kHz.
    static bool writeTone(const QString &wavPath, double seconds, double frequency = 440.0);

private:
    QProcessEnvironment clientEnvironment() const;

    QTemporaryDir m_dir;
    TestChildProcess m_process;
    TestChildProcess m_player;
    QString m_sink;
    QString m_error;
    QByteArray m_previousServer;
    bool m_hadServer = false;
};

} // namespace tvc::test
