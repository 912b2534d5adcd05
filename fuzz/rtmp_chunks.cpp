// RTMP chunks from a peer: fed whole or byte by byte they give the same messages (Set Chunk Size
// applied as the server applies it), and the bounds on held bytes hold.

#include "FuzzSupport.h"

#include "RtmpChunkStream.h"

#include <vector>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    tvc::fuzz::setUp();
    return 0;
}

namespace {

// Outcome of one pass over the input. The messages stay in delivery order, so two passes can be
// compared index by index.
struct Run {
    std::vector<rtmp::RtmpMessage> messages;
    bool failed = false;
};

// Bytes "abcde" go in as one feed of five when whole, or as five feeds of one when bytewise. The
// first failed feed ends the pass.
Run readAll(const std::string &bytes, bool bytewise)
{
    Run run;
    rtmp::RtmpChunkReader reader;
    reader.setHandler([&](const rtmp::RtmpMessage &m) {
        if (m.payload.size() != m.length)
            tvc::fuzz::fault("a message delivered before it was whole");
        // In RTMP, type 1 is Set Chunk Size: four big-endian bytes whose top bit must be zero. A
        // refused size returns before the message is recorded; a payload under four bytes is
        // recorded without changing the size.
        if (m.type_id == 1 && m.payload.size() >= 4) {
            const uint32_t size = rtmp::ReadBE32(m.payload.data());
            if (size == 0 || (size & 0x80000000u))
                return false;
            // The new size has to apply inside the handler, because in a whole read the chunks
            // that follow are already in the same Feed call.
            reader.SetInChunkSize(size);
        }
        run.messages.push_back(m);
        return true;
    });
    const size_t step = bytewise ? 1 : std::max<size_t>(1, bytes.size());
    for (size_t pos = 0; pos < bytes.size() && !run.failed; pos += step) {
        run.failed = !reader.Feed(bytes.data() + pos, std::min(step, bytes.size() - pos));
        // Checked after every feed, a failed one included.
        if (reader.heldBytes() > rtmp::RtmpChunkReader::kMaxAssembly + 10240)
            tvc::fuzz::fault("held bytes above the bound");
    }
    return run;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    tvc::fuzz::nextInput();
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    const Run whole = readAll(bytes, false);
    const Run bytewise = readAll(bytes, true);
    // Equal counts come first, since the loop below uses one index for both lists.
    if (whole.failed != bytewise.failed || whole.messages.size() != bytewise.messages.size())
        tvc::fuzz::fault("whole and byte-wise reads disagree");
    for (size_t i = 0; i < whole.messages.size(); ++i) {
        const auto &a = whole.messages[i];
        const auto &b = bytewise.messages[i];
        if (a.payload != b.payload || a.timestamp != b.timestamp || a.type_id != b.type_id || a.stream_id != b.stream_id)
            tvc::fuzz::fault("whole and byte-wise messages differ");
    }
    return 0;
}
