/*
 * Implements a libobs video encoder on top of x265 through a table of callbacks. Creation picks an
 * x265 build, fills a parameter set from the settings, opens the encoder and stores its headers
 * and SEI once. After that each encode call hands over one picture, or none to drain, and joins
 * the resulting NAL units into a single packet buffer. An update builds a second parameter set and
 * swaps it in when x265 has accepted it. The state of one encoder lives in one heap object that
 * libobs passes back to the callbacks.
 */
#include "talvo-x265-encoder.h"

#include "talvo-x265-settings.h"

#include "obs-ext.h"
#include "tvc-module-frame.h"

#include <obs.hpp>

#include <algorithm>
#include <cstring>
#include <vector>


namespace {

// State of one encoder. The parameters and the context are owned and released in destroyEncoder;
// the libobs encoder is borrowed.
struct X265Encoder {
    obs_encoder_t *encoder = nullptr;
    const x265_api *api = nullptr;
    x265_param *param = nullptr;
    x265_encoder *context = nullptr;
    // Reused by every encode; grows only when a packet is larger than any before.
    std::vector<uint8_t> packet;
    // Filled once at creation. The callbacks hand out pointers into these two, so they must not
    // change while the encoder lives.
    std::vector<uint8_t> header;
    std::vector<uint8_t> sei;
};

const char *nameOf(const X265Encoder *self)
{
    return obs_encoder_get_name(self->encoder);
}

// Gathers format, frame rate and size for the settings code. Without video output info the format
// and rate keep the struct's initial values.
TvcX265Video videoOf(obs_encoder_t *encoder)
{
    TvcX265Video video;
    const video_output_info *info = video_output_get_info(obs_encoder_video(encoder));
    if (info) {
        video.format = info->format;
        video.fpsNum = info->fps_num;
        video.fpsDen = info->fps_den;
    }
    // An encoder preference for I420 or I444 wins, then the output's own format if it is one of
    // these, else I420. An NV12 output with no such preference thus gives I420.
    video.format = tvc_x265_choose_format(obs_encoder_get_preferred_video_format(encoder), video.format);
    video.width = obs_encoder_get_width(encoder);
    video.height = obs_encoder_get_height(encoder);
    return video;
}

// Appends with at least doubled capacity, so that many small NAL units cause few reallocations.
// With 90 bytes used of 100, adding 20 reserves 200; adding 500 reserves the needed 590.
void appendGrowing(std::vector<uint8_t> &buffer, const uint8_t *data, size_t size)
{
    const size_t needed = buffer.size() + size;
    if (needed > buffer.capacity())
        buffer.reserve(std::max(needed, buffer.capacity() * 2));
    buffer.insert(buffer.end(), data, data + size);
}

// Repeated headers are switched off in the settings, so the parameter sets have to be fetched here
// and reach the outputs through extraData.
void loadHeaders(X265Encoder *self)
{
    self->header.clear();
    self->sei.clear();
    x265_nal *nals = nullptr;
    uint32_t count = 0;
    // Not fatal: the buffers stay empty, and extraData and seiData then report that there is
    // nothing.
    if (self->api->encoder_headers(self->context, &nals, &count) <= 0) {
        plog(LOG_WARNING, "[x265 encoder: '%s' %p] x265 failed to encode headers", nameOf(self), self);
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        // NAL types 39 and 40 are HEVC's prefix and suffix SEI; the rest goes into the header.
        // Payloads are copied because x265 owns their memory.
        const bool sei = nals[i].type == 39 || nals[i].type == 40;
        appendGrowing(sei ? self->sei : self->header, nals[i].payload, nals[i].sizeBytes);
    }
}

// Also used for an encoder whose creation stopped halfway, hence the checks. The context is closed
// before its parameters are freed.
void destroyEncoder(void *data)
{
    auto *self = static_cast<X265Encoder *>(data);
    if (self->context)
        self->api->encoder_close(self->context);
    if (self->param)
        self->api->param_free(self->param);
    delete self;
}

// Runs the steps as one chain in which the first failure sets the message and skips the rest.
// Cleanup and the null result are then handled in one place.
void *createEncoder(obs_data_t *settings, obs_encoder_t *encoder)
{
    auto *self = new X265Encoder;
    self->encoder = encoder;
    const char *failure = nullptr;
    // Asks for the 8-bit build, as the frames carry 8-bit samples; 0 accepts the default build of
    // the linked library.
    self->api = x265_api_get(8);
    if (!self->api)
        self->api = x265_api_get(0);
    if (!self->api)
        failure = "x265 failed to get api";
    else if (!(self->param = self->api->param_alloc()))
        failure = "x265 failed to alloc params object";
    else {
        self->api->param_default(self->param);
        if (!tvc_x265_apply_settings(self->api, self->param, settings, videoOf(encoder), nameOf(self), self))
            failure = "bad settings specified for x265";
        else if (!(self->context = self->api->encoder_open(self->param)))
            failure = "x265 failed to open encoder";
    }
    if (failure) {
        plog(LOG_WARNING, "[x265 encoder: '%s' %p] %s", nameOf(self), self, failure);
        if (self->api)
            destroyEncoder(self);
        else
            delete self;
        return nullptr;
    }
    loadHeaders(self);
    plog(LOG_INFO, "[x265 encoder: '%s' %p] x265 is created successfully", nameOf(self), self);
    return self;
}

// Encodes one frame, or drains delayed pictures when the frame is null. True with received set to
// false means that x265 has no output yet, which is not an error.
bool encode(void *data, encoder_frame *frame, encoder_packet *packet, bool *received)
{
    auto *self = static_cast<X265Encoder *>(data);
    if (!packet || !received) {
        plog(LOG_WARNING, "[x265 encoder: '%s' %p] bad params", nameOf(self), self);
        return false;
    }
    x265_picture in;
    x265_picture out;
    // Initialises both pictures from the current parameters, so it has to precede the planes,
    // strides and bit depth set below.
    self->api->picture_init(self->param, &in);
    self->api->picture_init(self->param, &out);
    if (frame) {
        for (int plane = 0; plane < 3; ++plane) {
            // The planes are passed by pointer without a copy. Both supported formats, I420 and
            // I444, have three.
            in.planes[plane] = frame->data[plane];
            in.stride[plane] = int(frame->linesize[plane]);
        }
        in.pts = frame->pts;
        in.bitDepth = 8;
    }
    x265_nal *nals = nullptr;
    uint32_t count = 0;
    const int result = self->api->encoder_encode(self->context, &nals, &count, frame ? &in : nullptr, &out);
    if (result < 0) {
        obs_send_encoder_error(self->encoder, "x265_api->encoder_encode", result);
        plog(LOG_WARNING, "[x265 encoder: '%s' %p] Failed to encoder video. error_code:%d", nameOf(self), self,
             result);
        return false;
    }
    *received = count > 0;
    // The packet is left untouched here, so the caller has to look at received first.
    if (!count)
        return true;
    // Clearing keeps the capacity, so the memory is reused, but it ends the life of the previous
    // packet's data.
    self->packet.clear();
    bool keyframe = false;
    for (uint32_t i = 0; i < count; ++i) {
        appendGrowing(self->packet, nals[i].payload, nals[i].sizeBytes);
        // One key NAL unit among several is enough to mark the whole packet as a keyframe.
        keyframe = keyframe || obs_hevc_keynal(int(nals[i].type));
    }
    // Taken after the loop, because appending may move the buffer.
    packet->data = self->packet.data();
    packet->size = self->packet.size();
    packet->keyframe = keyframe;
    // The times come from the output picture, since with delay it can belong to an earlier frame
    // than the one just passed in.
    packet->pts = out.pts;
    packet->dts = out.dts;
    packet->type = OBS_ENCODER_VIDEO;
    return true;
}

// Applies new settings to a running encoder. The parameters are built from defaults and not from
// the current set, so nothing of the old settings lingers.
bool update(void *data, obs_data_t *settings)
{
    auto *self = static_cast<X265Encoder *>(data);
    // A failed step leaves the running encoder as it was.
    x265_param *next = self->api->param_alloc();
    if (!next)
        return false;
    self->api->param_default(next);
    if (!tvc_x265_apply_settings(self->api, next, settings, videoOf(self->encoder), nameOf(self), self)) {
        plog(LOG_WARNING, "[x265 encoder: '%s' %p] Failed to update settings for reconfig", nameOf(self), self);
        self->api->param_free(next);
        return false;
    }
    const int result = self->api->encoder_reconfig(self->context, next);
    if (result != 0) {
        plog(LOG_WARNING, "[x265 encoder: '%s' %p] Failed to reconfigure: %d", nameOf(self), self, result);
        self->api->param_free(next);
        return false;
    }
    // The old set is freed after x265 has accepted the new one, which then serves picture_init in
    // later encodes.
    self->api->param_free(self->param);
    self->param = next;
    return true;
}

// Returns a pointer into the encoder's own buffer, valid until the encoder is destroyed. False
// means there are no headers.
bool extraData(void *data, uint8_t **extra, size_t *size)
{
    auto *self = static_cast<X265Encoder *>(data);
    if (!self->context || self->header.empty())
        return false;
    *extra = self->header.data();
    *size = self->header.size();
    return true;
}

bool seiData(void *data, uint8_t **sei, size_t *size)
{
    auto *self = static_cast<X265Encoder *>(data);
    if (!self->context || self->sei.empty())
        return false;
    *sei = self->sei.data();
    *size = self->sei.size();
    return true;
}

// Tells libobs which format to deliver. It follows the same rule as videoOf, so the frames match
// the colour space x265 was opened with.
void videoInfo(void *data, video_scale_info *info)
{
    auto *self = static_cast<X265Encoder *>(data);
    info->format = tvc_x265_choose_format(obs_encoder_get_preferred_video_format(self->encoder), info->format);
}

obs_data_t *propsParams(void *data)
{
    auto *self = static_cast<X265Encoder *>(data);
    OBSDataAutoRelease settings = obs_encoder_get_settings(self->encoder);
    return tvc_x265_summary(settings);
}

} // namespace

// The record is filled on the first call; callbacks not set here stay null from the zero
// initialisation.
const obs_encoder_info &tvc_x265_encoder_info()
{
    static const obs_encoder_info info = [] {
        obs_encoder_info info = {};
        info.id = "talvo_x265";
        info.type = OBS_ENCODER_VIDEO;
        info.codec = "hevc";
        info.get_name = [](void *) { return "x265"; };
        info.create = createEncoder;
        info.destroy = destroyEncoder;
        info.encode = encode;
        info.get_defaults = tvc_x265_defaults;
        info.get_properties = [](void *) { return tvc_x265_properties(); };
        info.update = update;
        info.get_extra_data = extraData;
        info.get_sei_data = seiData;
        info.get_video_info = videoInfo;
        // Declares that the bitrate may change while encoding; such changes arrive through update.
        info.caps = OBS_ENCODER_CAP_DYN_BITRATE;
        return info;
    }();
    return info;
}

obs_data_t *tvc_x265_props_params(void *data)
{
    return propsParams(data);
}
