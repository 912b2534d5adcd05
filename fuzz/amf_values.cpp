// AMF0 values from a peer: reading never runs past the payload, and what was read writes and
// reads back as the same bytes.

#include "FuzzSupport.h"

#include "AmfEncoding.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    tvc::fuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    tvc::fuzz::nextInput();
    const std::string payload(reinterpret_cast<const char *>(data), size);
    size_t pos = 0;
    while (pos < payload.size()) {
        const size_t before = pos;
        const auto value = CAmfValue::ReadValue(payload, pos);
        if (pos > payload.size())
            tvc::fuzz::fault("the reader ran past the payload");
        if (!value || pos == before)
            break;
        std::string written;
        value->Write(written);
        // Compared as bytes: a NaN read is not equal to itself.
        size_t again = 0;
        const auto back = CAmfValue::ReadValue(written, again);
        std::string rewritten;
        if (back)
            back->Write(rewritten);
        if (!back || rewritten != written || again != written.size())
            tvc::fuzz::fault("a value read does not write and read back");
    }
    size_t objectPos = 0;
    CAmfValue::ReadMixedArray(payload, objectPos);
    if (objectPos > payload.size())
        tvc::fuzz::fault("the mixed-array reader ran past the payload");
    return 0;
}
