// A scene collection's text as the one-pass reader takes it: whatever it takes, libobs's own
// reader takes too, into the same data; whatever it refuses is left to that reader.

#include "FuzzSupport.h"

#include "CollectionFileReader.h"

#include <obs.h>

#include <cstring>
#include <string>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    tvc::fuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    tvc::fuzz::nextInput();
    const auto *text = reinterpret_cast<const char *>(data);
    obs_data_t *ours = CollectionFileReader::parse(text, size);
    // libobs reads a C string: a text with a NUL byte is another text there.
    if (!ours || std::memchr(text, '\0', size)) {
        obs_data_release(ours);
        return 0;
    }
    const std::string copy(text, size);
    obs_data_t *theirs = obs_data_create_from_json(copy.c_str());
    if (!theirs)
        tvc::fuzz::fault("the one pass took a text that libobs's reader refuses");
    else if (std::strcmp(obs_data_get_json(ours), obs_data_get_json(theirs)) != 0)
        tvc::fuzz::fault("the one pass made other data than libobs's reader");
    obs_data_release(theirs);
    obs_data_release(ours);
    return 0;
}
