#include "CollectionFileReader.h"

#include <future>
#include <system_error>
#include <utility>

namespace {

obs_data_t *readFile(const std::string &path)
{
    return obs_data_create_from_json_file_safe(path.c_str(), "bak");
}

struct PendingRead {
    std::string path;
    std::future<obs_data_t *> result;
};

PendingRead &pending()
{
    static PendingRead read;
    return read;
}

void drop(PendingRead &read)
{
    if (read.result.valid())
        obs_data_release(read.result.get());
    read.path.clear();
}

} // namespace

namespace CollectionFileReader {

void start(const std::string &path)
{
    PendingRead &read = pending();
    if (read.result.valid() && read.path == path)
        return;
    drop(read);
    try {
        read.result = std::async(std::launch::async, readFile, path);
        read.path = path;
    } catch (const std::system_error &) {
        // No thread: take() reads on the caller's.
    }
}

obs_data_t *take(const std::string &path)
{
    PendingRead &read = pending();
    if (read.result.valid() && read.path == path) {
        obs_data_t *data = read.result.get();
        read.path.clear();
        return data;
    }
    drop(read);
    return readFile(path);
}

} // namespace CollectionFileReader
