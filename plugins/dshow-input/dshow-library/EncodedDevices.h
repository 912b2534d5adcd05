#pragma once
// The capture devices that deliver a transport stream instead of raw frames, recognised by their
// name or by their transport-stream pin, and their fixed stream layout.

#include "MediaType.h"

#include <string>

namespace DShow {

struct EncodedDevice {
    VideoFormat videoFormat;
    uint32_t videoPacketId;
    int32_t width;
    int32_t height;
    int64_t frameInterval;
    AudioFormat audioFormat;
    uint32_t audioPacketId;
    uint32_t samplesPerSecond;
};

DSHOW_EXPORT extern const EncodedDevice HD_PVR;
DSHOW_EXPORT extern const EncodedDevice PIN_656;
DSHOW_EXPORT extern const EncodedDevice TS_OUT_PIN;
DSHOW_EXPORT extern const EncodedDevice IT9910;
DSHOW_EXPORT extern const EncodedDevice C875_FAMILY;

// The row a listing takes from a name ("C875", "Prif Streambox", "C835", then
// "Hauppauge HD PVR Capture"); null for other names.
DSHOW_EXPORT const EncodedDevice *EncodedRowForListing(const std::u16string &name);
// The row a configuration takes from a name (the listing's, with "IT9910" before the HD PVR).
DSHOW_EXPORT const EncodedDevice *EncodedRowForConfiguration(const std::u16string &name);

} // namespace DShow
