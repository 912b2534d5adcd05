#pragma once
// The benchmarks' peers: the server with an owner that lets anyone publish (output mode settable,
// decoded pictures counted), nginx-rtmp as a bare ingest server (no recording, warnings only, the
// server's own 64 KiB chunk size), and a prepared 1280x720 30 fps FLV (x264 at 4 Mbit/s, AAC
// stereo) of the given length.

#include "NginxRtmpServer.h"
#include "RtmpClient.h"
#include "RtmpServer.h"
#include "RtmpServerOwner.h"
#include "TestChildProcess.h"

#include <QTemporaryDir>

#include <atomic>

struct BenchOwner : rtmp::RtmpServerOwner {
    std::atomic<int> mode {2};
    std::atomic<int> frames {0};
    void post_media_state(uint8_t) override {}
    void post_output_mode_request() override {}
    void post_resolution(uint32_t, uint32_t) override {}
    int outputMode() const override { return mode; }
    bool mayPublish(const std::string &) override { return true; }
    void output_video(const obs_source_frame2 *, int64_t) override { ++frames; }
};

struct BenchPeers {
    QTemporaryDir dir;
    QString flv;
    BenchOwner owner;
    RtmpServer ours {&owner};
    tvc::test::NginxRtmpServer nginx;
    bool ready = false;

    explicit BenchPeers(int seconds)
    {
        flv = dir.filePath(QStringLiteral("push.flv"));
        tvc::test::TestChildProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {"-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=30", "-f",
                      "lavfi", "-i", "sine=sample_rate=48000", "-t", QString::number(seconds), "-c:v", "libx264",
                      "-preset", "veryfast", "-b:v", "4M", "-g", "60", "-pix_fmt", "yuv420p", "-c:a", "aac", "-ac", "2",
                      flv});
        nginx.setBare(QStringLiteral("warn"), int(rtmp::RtmpClient::kOutChunkSize));
        ready = ffmpeg.waitForFinished(600000) && ffmpeg.exitCode() == 0 && ours.Start(true) && nginx.start();
    }
};
