#include "ApngImageHandler.h"

#include <QIODevice>
#include <QSize>
#include <QVariant>
#include <QtEndian>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace {

constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr int kIoBufferSize = 32 * 1024;
// Frames larger than this are refused rather than allocated.
constexpr int kMaxSide = 8192;

int readPacket(void *opaque, uint8_t *buffer, int size)
{
    auto *device = static_cast<QIODevice *>(opaque);
    const qint64 n = device->read(reinterpret_cast<char *>(buffer), size);
    if (n < 0)
        return AVERROR(EIO);
    return n == 0 ? AVERROR_EOF : int(n);
}

int64_t seekDevice(void *opaque, int64_t offset, int whence)
{
    auto *device = static_cast<QIODevice *>(opaque);
    if (whence == AVSEEK_SIZE)
        return device->isSequential() ? -1 : device->size();
    qint64 target = offset;
    if ((whence & ~AVSEEK_FORCE) == SEEK_CUR)
        target = device->pos() + offset;
    else if ((whence & ~AVSEEK_FORCE) == SEEK_END)
        target = device->size() + offset;
    return device->seek(target) ? target : -1;
}

} // namespace

// One open demuxer and decoder over the handler's device, from the device's position when it
// was opened.
class ApngDecoder {
public:
    ~ApngDecoder()
    {
        sws_freeContext(scaler);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
        if (io) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    }

    bool open(QIODevice *device)
    {
        auto *buffer = static_cast<unsigned char *>(av_malloc(kIoBufferSize));
        if (!buffer)
            return false;
        io = avio_alloc_context(buffer, kIoBufferSize, 0, device, readPacket, nullptr, device->isSequential() ? nullptr : seekDevice);
        if (!io) {
            av_free(buffer);
            return false;
        }
        format = avformat_alloc_context();
        if (!format)
            return false;
        format->pb = io;
        format->flags |= AVFMT_FLAG_CUSTOM_IO;
        const AVInputFormat *apng = av_find_input_format("apng");
        if (!apng || avformat_open_input(&format, nullptr, apng, nullptr) < 0)
            return false; // avformat_open_input freed the context
        if (format->nb_streams < 1)
            return false;
        AVStream *stream = format->streams[0];
        const AVCodec *decoder = avcodec_find_decoder(stream->codecpar->codec_id);
        if (!decoder)
            return false;
        codec = avcodec_alloc_context3(decoder);
        if (!codec || avcodec_parameters_to_context(codec, stream->codecpar) < 0 || avcodec_open2(codec, decoder, nullptr) < 0)
            return false;
        if (codec->width <= 0 || codec->height <= 0 || codec->width > kMaxSide || codec->height > kMaxSide)
            return false;
        timeBase = stream->time_base;
        size = QSize(codec->width, codec->height);
        packet = av_packet_alloc();
        frame = av_frame_alloc();
        return packet && frame;
    }

    // The next frame and its display time in milliseconds; false at the end or on an error.
    bool next(QImage *image, int *delayMs)
    {
        for (;;) {
            const int received = avcodec_receive_frame(codec, frame);
            if (received == 0)
                return convert(image, delayMs);
            if (received != AVERROR(EAGAIN))
                return false;
            if (drained)
                return false;
            const int read = av_read_frame(format, packet);
            if (read < 0) {
                drained = true;
                avcodec_send_packet(codec, nullptr);
                continue;
            }
            const int sent = avcodec_send_packet(codec, packet);
            av_packet_unref(packet);
            if (sent < 0 && sent != AVERROR(EAGAIN))
                return false;
        }
    }

    QSize size;
    int loops = 0; // 0: forever

private:
    bool convert(QImage *image, int *delayMs)
    {
        if (frame->width != size.width() || frame->height != size.height())
            return false;
        scaler = sws_getCachedContext(scaler, frame->width, frame->height, AVPixelFormat(frame->format), frame->width,
                                      frame->height, AV_PIX_FMT_RGBA, SWS_POINT, nullptr, nullptr, nullptr);
        if (!scaler)
            return false;
        QImage out(size, QImage::Format_RGBA8888);
        if (out.isNull())
            return false;
        uint8_t *planes[4] = {out.bits(), nullptr, nullptr, nullptr};
        int strides[4] = {int(out.bytesPerLine()), 0, 0, 0};
        sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
        const int64_t duration = frame->pkt_duration;
        *delayMs = duration > 0 ? int(av_rescale_q(duration, timeBase, AVRational {1, 1000})) : 100;
        *image = std::move(out);
        av_frame_unref(frame);
        return true;
    }

    AVIOContext *io = nullptr;
    AVFormatContext *format = nullptr;
    AVCodecContext *codec = nullptr;
    AVPacket *packet = nullptr;
    AVFrame *frame = nullptr;
    SwsContext *scaler = nullptr;
    AVRational timeBase {1, 1000};
    bool drained = false;
};

ApngImageHandler::ApngImageHandler() = default;
ApngImageHandler::~ApngImageHandler() = default;

bool ApngImageHandler::canRead(QIODevice *device)
{
    if (!device)
        return false;
    // The animation control chunk must precede the first image data chunk.
    const QByteArray head = device->peek(4096);
    if (head.size() < 8 || memcmp(head.constData(), kPngSignature, 8) != 0)
        return false;
    int at = 8;
    while (at + 8 <= head.size()) {
        const quint32 length = qFromBigEndian<quint32>(head.constData() + at);
        const QByteArray type = head.mid(at + 4, 4);
        if (type == "acTL")
            return true;
        if (type == "IDAT" || length > 0x7fffffffu)
            return false;
        at += 12 + int(length);
    }
    return false;
}

bool ApngImageHandler::canRead() const
{
    if (!m_decoder && !m_failed && !canRead(device()))
        return false;
    if (!ensureOpen())
        return false;
    setFormat("apng");
    return m_hasPending;
}

bool ApngImageHandler::ensureOpen() const
{
    // A reader that moved the device back (QMovie does at each new play) starts over.
    if (m_decoder && device() && device()->pos() != m_devicePos) {
        m_decoder.reset();
        m_failed = false;
        m_current = -1;
    }
    if (m_decoder || m_failed)
        return !m_failed;
    if (!device() || !canRead(device())) {
        m_failed = true;
        return false;
    }
    // Read the loop count from the animation control chunk before the demuxer consumes it.
    const QByteArray head = device()->peek(4096);
    int loops = 0;
    const int at = head.indexOf("acTL");
    if (at >= 0 && at + 12 <= head.size())
        loops = int(qFromBigEndian<quint32>(head.constData() + at + 8));
    auto decoder = std::make_unique<ApngDecoder>();
    if (!decoder->open(device())) {
        m_failed = true;
        return false;
    }
    decoder->loops = loops;
    m_decoder = std::move(decoder);
    prefetch();
    return true;
}

// The frame after the current one is decoded ahead, so that canRead() tells the end.
void ApngImageHandler::prefetch() const
{
    m_hasPending = m_decoder->next(&m_pending, &m_pendingDelay);
    if (!m_hasPending)
        m_pending = QImage();
    m_devicePos = device()->pos();
}

bool ApngImageHandler::read(QImage *image)
{
    if (!ensureOpen() || !m_hasPending)
        return false;
    *image = m_pending;
    m_delay = m_pendingDelay;
    ++m_current;
    prefetch();
    return true;
}

bool ApngImageHandler::jumpToNextImage()
{
    QImage skipped;
    return read(&skipped);
}

bool ApngImageHandler::supportsOption(ImageOption option) const
{
    return option == Size || option == Animation;
}

QVariant ApngImageHandler::option(ImageOption option) const
{
    if (option == Animation)
        return true;
    if (option == Size && ensureOpen())
        return m_decoder->size;
    return {};
}

int ApngImageHandler::imageCount() const
{
    return 0; // not known until read
}

int ApngImageHandler::loopCount() const
{
    if (!ensureOpen())
        return 0;
    // acTL's 0 plays forever, QMovie's forever is -1; otherwise the repeats after the first play.
    return m_decoder->loops == 0 ? -1 : m_decoder->loops - 1;
}

int ApngImageHandler::nextImageDelay() const
{
    return m_delay;
}
