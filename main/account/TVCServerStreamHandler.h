#pragma once
// The per-platform stream policies, as far as the stop of a stream uses them: the outro of the
// built-in policy library.

#include <QObject>
#include <QString>

#include <cstdint>
#include <mutex>
#include <vector>

class TVCServerStreamHandler : public QObject {
    Q_OBJECT

public:
    // Made on first use.
    static TVCServerStreamHandler *instance();

    // The outro of the policy of key "talvo": the clip as a file the engine can open (written
    // out of the built-in resources into the policy library folder) and the policy's
    // "timeoutMs". False, with path empty, when the policy or its clip is missing.
    bool getOutroPolicy(QString &path, int &timeoutMs);

private:
    TVCServerStreamHandler();

    // ---- acct2: the live thumbnail and the direct-live end (TVCServerStreamHandler_Thumbnail.cpp)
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
