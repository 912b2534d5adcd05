/*
 * Runs a private PulseAudio daemon as a child process and lets tests play WAV tones into its null
 * sink. start() prepares the folders, launches the daemon, waits until pactl gets an answer, and
 * only then points this process at the socket through PULSE_SERVER. The pactl and paplay children
 * get their surroundings from clientEnvironment() instead, so they can be used before that
 * variable is set. stop() ends the player before the daemon and also serves the destructor and the
 * failure path of start().
 */
#include "PulseAudioServer.h"

#include "TestWait.h"

#include <QDir>
#include <QFile>

#include <cmath>

namespace tvc::test {

PulseAudioServer::~PulseAudioServer()
{
    stop();
}

QString PulseAudioServer::serverAddress() const
{
    // The same socket path is given to the protocol module in start(), so the two must change
    // together.
    return QStringLiteral("unix:") + m_dir.filePath(QStringLiteral("native"));
}

QProcessEnvironment PulseAudioServer::clientEnvironment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PULSE_SERVER"), serverAddress());
    env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), m_dir.filePath(QStringLiteral("runtime")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.filePath(QStringLiteral("runtime")));
    env.insert(QStringLiteral("HOME"), m_dir.filePath(QStringLiteral("home")));
    return env;
}

bool PulseAudioServer::start(const QString &sinkName, int timeoutMs)
{
    // A second call keeps the running server and its first sink; the new sinkName is ignored.
    if (running())
        return true;
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    m_sink = sinkName;
    QDir(m_dir.path()).mkpath(QStringLiteral("runtime"));
    QDir(m_dir.path()).mkpath(QStringLiteral("home"));
    // Runtime folders are meant to be open to their owner only, as the XDG rules ask of
    // XDG_RUNTIME_DIR.
    QFile::setPermissions(m_dir.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // The daemon shares the clients' folders but must not be told of a server address, since it is
    // the one that creates it.
    QProcessEnvironment env = clientEnvironment();
    env.remove(QStringLiteral("PULSE_SERVER"));
    m_process.setProcessEnvironment(env);
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    // No configuration file and no session: only what is loaded here. Running as root is
    // allowed (with a warning) outside system mode.
    m_process.start(QStringLiteral("pulseaudio"),
                    {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                     QStringLiteral("--use-pid-file=no"), QStringLiteral("--disable-shm=yes"),
                     QStringLiteral("--log-target=stderr"),
                     QStringLiteral("-L"), QStringLiteral("module-null-sink sink_name=") + sinkName,
                     QStringLiteral("-L"),
                     QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=") +
                         m_dir.filePath(QStringLiteral("native"))});
    if (!m_process.waitForStarted(timeoutMs)) {
        m_error = m_process.errorString();
        return false;
    }
    // The wait also ends when the daemon exits, so a failed start does not use up the whole
    // timeout. The socket file is checked first to avoid running pactl too early, and pactl then
    // proves that the server really answers.
    const bool answered = waitFor(
        [this] {
            return !running() || (QFile::exists(m_dir.filePath(QStringLiteral("native"))) &&
                                  pactl({QStringLiteral("info")}) == 0);
        },
        timeoutMs);
    // An ended daemon also satisfies the wait, so running() has to be asked again.
    if (!answered || !running()) {
        m_error = QString::fromLocal8Bit(m_process.readAll());
        stop();
        return false;
    }
    pactl({QStringLiteral("set-default-sink"), sinkName});
    // Clients that record without naming a source then hear what is played into the sink.
    pactl({QStringLiteral("set-default-source"), monitorName()});

    // qgetenv() gives an empty value for both an unset and an empty variable; the flag keeps the
    // two apart.
    m_hadServer = qEnvironmentVariableIsSet("PULSE_SERVER");
    m_previousServer = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", serverAddress().toLocal8Bit());
    return true;
}

void PulseAudioServer::stop()
{
    // Each process is handled only while it runs, so the destructor can follow an explicit stop().
    if (m_player.state() != QProcess::NotRunning) {
        m_player.kill();
        m_player.waitForFinished(5000);
    }
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
        if (m_hadServer)
            qputenv("PULSE_SERVER", m_previousServer);
        else
            qunsetenv("PULSE_SERVER");
    }
}

int PulseAudioServer::pactl(const QStringList &arguments, QByteArray *output) const
{
    QProcess client;
    client.setProcessEnvironment(clientEnvironment());
    client.start(QStringLiteral("pactl"), arguments);
    // waitForFinished() is also false when pactl could not be started. On -1 the output argument
    // is left untouched.
    if (!client.waitForFinished(10000) || client.exitStatus() != QProcess::NormalExit) {
        client.kill();
        client.waitForFinished(1000);
        return -1;
    }
    if (output)
        *output = client.readAllStandardOutput();
    return client.exitCode();
}

bool PulseAudioServer::play(const QString &wavPath)
{
    // A QProcess runs one program at a time, so a new sound cuts off the one still playing.
    if (m_player.state() != QProcess::NotRunning) {
        m_player.kill();
        m_player.waitForFinished(5000);
    }
    m_player.setProcessEnvironment(clientEnvironment());
    m_player.start(QStringLiteral("paplay"), {QStringLiteral("--device=") + m_sink, wavPath});
    // True means that paplay started, not that the file was valid or has been played to its end.
    return m_player.waitForStarted(5000);
}

bool PulseAudioServer::writeTone(const QString &wavPath, double seconds, double frequency)
{
    const quint32 rate = 44100;
    // Half a second gives 22050 frames of 4 bytes, so 88200 bytes of samples.
    const quint32 frames = quint32(seconds * rate);
    QByteArray data;
    data.reserve(int(frames * 4));
    for (quint32 i = 0; i < frames; ++i) {
        // The peak of 16000 is about half of the 16-bit range, which leaves room against clipping.
        // Both channels get the same sample, low byte first.
        const qint16 sample = qint16(16000 * std::sin(2.0 * M_PI * frequency * i / rate));
        for (int channel = 0; channel < 2; ++channel) {
            data.append(char(sample & 0xff));
            data.append(char((sample >> 8) & 0xff));
        }
    }
    auto le32 = [](quint32 v) {
        QByteArray bytes;
        for (int shift = 0; shift < 32; shift += 8)
            bytes.append(char((v >> shift) & 0xff));
        return bytes;
    };
    // The low bytes come first, so the first two of the four are the 16-bit value: 44100 is 44 AC
    // 00 00 in hex, and 16 becomes 10 00.
    auto le16 = [&le32](quint16 v) { return le32(v).left(2); };
    // The RIFF size counts everything after its own first 8 bytes: 36 header bytes plus the
    // samples, so 88236 for half a second. The format block says PCM, 2 channels, 176400 bytes a
    // second, 4 bytes a frame and 16 bits a sample.
    QByteArray wav = "RIFF" + le32(quint32(36 + data.size())) + "WAVEfmt " + le32(16) + le16(1) + le16(2) +
                     le32(rate) + le32(rate * 4) + le16(4) + le16(16) + "data" + le32(quint32(data.size())) + data;
    QFile file(wavPath);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(wav) == wav.size();
}

} // namespace tvc::test
