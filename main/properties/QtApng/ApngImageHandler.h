#pragma once
// Reads animated PNG through FFmpeg's own APNG demuxer and decoder, frame by frame, for QMovie
// and QImageReader under the format name "apng".

#include <QImage>
#include <QImageIOHandler>

#include <memory>

class ApngDecoder;

class ApngImageHandler : public QImageIOHandler {
public:
    ApngImageHandler();
    ~ApngImageHandler() override;

    // A PNG signature followed by an animation control chunk before the first image data.
    static bool canRead(QIODevice *device);

    bool canRead() const override;
    bool read(QImage *image) override;
    bool supportsOption(ImageOption option) const override;
    QVariant option(ImageOption option) const override;

    bool jumpToNextImage() override;
    int imageCount() const override;
    int loopCount() const override;
    int nextImageDelay() const override;
    int currentImageNumber() const override { return m_current; }

private:
    bool ensureOpen() const;
    void prefetch() const;

    mutable std::unique_ptr<ApngDecoder> m_decoder;
    mutable bool m_failed = false;
    mutable int m_current = -1;
    int m_delay = 0;
    mutable QImage m_pending;
    mutable int m_pendingDelay = 0;
    mutable bool m_hasPending = false;
    mutable qint64 m_devicePos = -1;
};
