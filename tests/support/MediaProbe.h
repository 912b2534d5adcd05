#pragma once
// ffprobe's view of a media file: its streams with "codec_name", "codec_type", "width" and
// "height"; empty when ffprobe fails or does not end within timeoutMs.

#include <QJsonArray>
#include <QList>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>

namespace tvc::test {

inline QJsonArray probeStreams(const QString &path, int timeoutMs = 60000)
{
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                             QStringLiteral("stream=codec_name,codec_type,width,height"),
                                             QStringLiteral("-of"), QStringLiteral("json"), path});
    if (!probe.waitForFinished(timeoutMs) || probe.exitCode() != 0)
        return {};
    return QJsonDocument::fromJson(probe.readAllStandardOutput()).object().value(QStringLiteral("streams")).toArray();
}

// Whether the streams hold H.264 video of that size and AAC audio; why gets the streams as JSON.
inline bool hasH264AndAac(const QJsonArray &streams, int width, int height, QString *why)
{
    bool video = false, audio = false;
    for (const QJsonValue &value : streams) {
        const QJsonObject stream = value.toObject();
        const QString codec = stream.value(QStringLiteral("codec_name")).toString();
        if (codec == QLatin1String("h264") && stream.value(QStringLiteral("width")).toInt() == width
            && stream.value(QStringLiteral("height")).toInt() == height)
            video = true;
        if (codec == QLatin1String("aac"))
            audio = true;
    }
    if (why)
        *why = QString::fromUtf8(QJsonDocument(streams).toJson(QJsonDocument::Compact));
    return video && audio;
}

} // namespace tvc::test

// ---- a file's duration in seconds by its container; negative when ffprobe fails.
namespace tvc::test {

inline double probeDuration(const QString &path, int timeoutMs = 60000)
{
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                             QStringLiteral("format=duration"), QStringLiteral("-of"),
                                             QStringLiteral("default=noprint_wrappers=1:nokey=1"), path});
    if (!probe.waitForFinished(timeoutMs) || probe.exitCode() != 0)
        return -1;
    bool ok = false;
    const double seconds = probe.readAllStandardOutput().trimmed().toDouble(&ok);
    return ok ? seconds : -1;
}

} // namespace tvc::test

// ---- media made for a test by ffmpeg (inputs, filters and the output file in the arguments).
namespace tvc::test {

inline bool runFfmpeg(const QStringList &arguments, int timeoutMs = 60000)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-loglevel"), QStringLiteral("error"),
                                                       QStringLiteral("-nostdin"), QStringLiteral("-y")}
                                               + arguments);
    return ffmpeg.waitForFinished(timeoutMs) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

} // namespace tvc::test

// ---- the times in seconds of a file's video key frames, in order; empty when ffprobe fails.
namespace tvc::test {

inline QList<double> probeKeyFrameTimes(const QString &path, int timeoutMs = 60000)
{
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"), QStringLiteral("v:0"),
                 QStringLiteral("-skip_frame"), QStringLiteral("nokey"), QStringLiteral("-show_entries"),
                 QStringLiteral("frame=best_effort_timestamp_time"), QStringLiteral("-of"), QStringLiteral("csv=p=0"),
                 path});
    if (!probe.waitForFinished(timeoutMs) || probe.exitCode() != 0)
        return {};
    QList<double> times;
    for (const QByteArray &line : probe.readAllStandardOutput().split('\n')) {
        bool ok = false;
        const double seconds = line.trimmed().toDouble(&ok);
        if (ok)
            times << seconds;
    }
    return times;
}

} // namespace tvc::test

// ---- one video frame of a file, scaled to size; null when ffmpeg fails.
#include <QImage>
#include <QSize>

namespace tvc::test {

inline QImage probeFrameAt(const QString &path, double seconds, const QSize &size, int timeoutMs = 60000)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-ss"), QString::number(seconds),
                  QStringLiteral("-i"), path, QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-vf"),
                  QStringLiteral("scale=%1:%2:flags=area").arg(size.width()).arg(size.height()),
                  QStringLiteral("-pix_fmt"), QStringLiteral("rgb24"), QStringLiteral("-f"), QStringLiteral("rawvideo"),
                  QStringLiteral("-")});
    if (!ffmpeg.waitForFinished(timeoutMs) || ffmpeg.exitCode() != 0)
        return {};
    const QByteArray bytes = ffmpeg.readAllStandardOutput();
    if (bytes.size() < size.width() * size.height() * 3)
        return {};
    return QImage(reinterpret_cast<const uchar *>(bytes.constData()), size.width(), size.height(), size.width() * 3,
                  QImage::Format_RGB888)
        .copy();
}

} // namespace tvc::test

// ---- ffprobe's "nb_read_frames", "r_frame_rate", "width", "height", "pix_fmt" and "codec_name" of
// a file's first video stream, its frames counted by decoding; empty when ffprobe fails.
namespace tvc::test {

inline QJsonObject probeVideoStream(const QString &path, int timeoutMs = 60000)
{
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-count_frames"),
                 QStringLiteral("-select_streams"), QStringLiteral("v:0"), QStringLiteral("-show_entries"),
                 QStringLiteral("stream=nb_read_frames,r_frame_rate,width,height,pix_fmt,codec_name"),
                 QStringLiteral("-of"), QStringLiteral("json"), path});
    if (!probe.waitForFinished(timeoutMs) || probe.exitCode() != 0)
        return {};
    return QJsonDocument::fromJson(probe.readAllStandardOutput())
        .object()
        .value(QStringLiteral("streams"))
        .toArray()
        .first()
        .toObject();
}

} // namespace tvc::test
