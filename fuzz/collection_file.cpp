// A scene collection's text as the one-pass reader takes it: whatever it takes, libobs's own
// reader takes too, into the same data; whatever it refuses is left to that reader. The same text
// as a file read ahead and taken, its "sources" elements parsed apart: the data libobs's reader
// makes of the file.

#include "FuzzSupport.h"

#include "CollectionFileReader.h"

#include <obs.h>

#include <QString>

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
    // libobs reads a C string: a text with a NUL byte is another text there.
    if (!std::memchr(text, '\0', size)) {
        const std::string path = tvc::fuzz::writeInput(QStringLiteral("collection.json"), data, size).toStdString();
        CollectionFileReader::start(path);
        obs_data_t *taken = CollectionFileReader::take(path);
        obs_data_t *file = obs_data_create_from_json_file_safe(path.c_str(), "bak");
        if (!taken != !file)
            tvc::fuzz::fault("a file taken ahead and libobs's reader disagree on whether it reads");
        else if (taken && std::strcmp(obs_data_get_json(taken), obs_data_get_json(file)) != 0)
            tvc::fuzz::fault("a file taken ahead made other data than libobs's reader");
        obs_data_release(file);
        obs_data_release(taken);
    }
    obs_data_t *ours = CollectionFileReader::parse(text, size);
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
