#pragma once
// Applies the per-platform stream policies to a broadcast: the resolution and frame-rate check of
// every active channel, the outro played when a stream stops, and the watermark handed to libobs
// when a broadcast is prepared (cleared again when a recording starts with no broadcast live).

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

struct config_data;
typedef struct config_data config_t;

class TVCServerStreamHandler : public QObject {
    Q_OBJECT

public:
    // What the policies read of an active platform and its channel record.
    struct ActivePlatform {
        QString channelName;     // "channel_name", e.g. "YouTube"
        int channelDataType = 1; // 1 a platform channel, 3 a custom RTMP channel
        bool isPresetRTMP = false;
        bool zorbiFanship = false; // the video service's live is a membership broadcast
    };

    // Made on first use, on the main thread.
    static TVCServerStreamHandler *instance();

    bool isSupportedResolutionFPS(QString &alertText);
    QString getOutputResolution() const;
    QString getOutputFps() const;
    // The outro clip of the current platform and orientation and its duration in milliseconds;
    // false, leaving both untouched, when there is none.
    bool getOutroPolicy(QString &path, uint32_t &timeoutMs);
    bool isValidOutro();
    void getWatermarkPolicy(QString &tip, bool &canOnOff, bool &selected);
    bool isValidWatermark();
    // Hands the current platform's watermark to libobs.
    void updateWatermark();

    // The active platforms in activation order, from the source the go-live coordinator sets
    // here; empty while none is set.
    static void setActivePlatformsSource(std::function<QList<ActivePlatform>()> source);
    static QList<ActivePlatform> activePlatforms();
    // Where the output settings are read; the main window's profile by default.
    static void setProfileConfigSource(std::function<config_t *()> source);

private:
    TVCServerStreamHandler();
    config_t *profileConfig() const;
    bool isLandscape() const;
    QString outroKey() const;
    QString watermarkKey(bool log) const;
    QVariantMap outroEntry() const;
    QVariantMap watermarkEntry(bool log) const;
    void onRecordStarting();

    // ---- the live thumbnail and the direct-live end (TVCServerStreamHandler_Thumbnail.cpp)
public:
    ~TVCServerStreamHandler() override;
    // The end request of a live started directly on one platform; nothing during a rehearsal.
    void requestLiveDirectEnd();
    // Asks libobs for one 1280x720 frame of the program; the upload follows when it arrives.
    void requestThumbnail();

signals:
    // A frame of this run arrived (emitted on a libobs thread).
    void retriveImagefinished();

private slots:
    void uploadThumbnail();

private:
    static bool onThumbnailFrame(void *param, uint32_t width, uint32_t height, bool success);
    // Writes the thumbnail file from the last frame; false when no frame arrived in this run.
    bool saveThumbnailFile(QString &path);
    void connectThumbnail();

    // The last frame, RGBX rows; written on the libobs thread, read on the main thread.
    std::mutex m_thumbnailLock;
    std::vector<uint8_t> m_thumbnail;
    uint32_t m_thumbnailWidth = 0;
    uint32_t m_thumbnailHeight = 0;
};
