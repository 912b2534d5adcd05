/*
 * Holds the fixed stream layouts of known transport-stream devices and picks one by a substring of
 * the device name, handing out a pointer to a constant row that the caller must not free.
 */
#include "EncodedDevices.h"

#include "Text.h"

namespace DShow {

const EncodedDevice HD_PVR{VideoFormat::H264, 0x1011, 720, 480, 166833, AudioFormat::AC3, 0x1100, 48000};
const EncodedDevice PIN_656{VideoFormat::H264, 0x1011, 720, 480, 166833, AudioFormat::AAC, 0x1100, 48000};
const EncodedDevice TS_OUT_PIN{VideoFormat::H264, 0x1011, 720, 480, 166833, AudioFormat::AAC, 0x10F, 48000};
const EncodedDevice IT9910{VideoFormat::H264, 0x7D1, 720, 480, 166833, AudioFormat::AAC, 0x7D2, 48000};
const EncodedDevice C875_FAMILY{VideoFormat::H264, 0x44, 720, 480, 166833, AudioFormat::AAC, 0x45, 48000};

const EncodedDevice *EncodedRowForListing(const std::u16string &name)
{
    if (Contains(name, u"C875") || Contains(name, u"Prif Streambox") || Contains(name, u"C835"))
        return &C875_FAMILY;
    if (Contains(name, u"Hauppauge HD PVR Capture"))
        return &HD_PVR;
    return nullptr;
}

// The first match wins, so a name holding both "IT9910" and "C835" gets C875_FAMILY. "IT9910"
// alone gets a row here but null from EncodedRowForListing.
const EncodedDevice *EncodedRowForConfiguration(const std::u16string &name)
{
    if (Contains(name, u"C875") || Contains(name, u"Prif Streambox") || Contains(name, u"C835"))
        return &C875_FAMILY;
    if (Contains(name, u"IT9910"))
        return &IT9910;
    if (Contains(name, u"Hauppauge HD PVR Capture"))
        return &HD_PVR;
    return nullptr;
}

} // namespace DShow
