#pragma once
// A scene collection's file (or its backup) read on a worker thread while the main thread goes
// on: a switch saves and clears the old collection meanwhile. One read waits at a time, for the
// next load of its path. Main thread only.

#include <obs.h>

#include <cstddef>
#include <memory>
#include <string>

namespace CollectionFileReader {

// A file's data taken while the elements of its "sources" array are still parsed, so that the
// caller makes the first sources while the later ones are parsed beside it.
class StreamedRead {
public:
    explicit StreamedRead(obs_data_t *data); // takes the reference
    StreamedRead(StreamedRead &&other) noexcept;
    StreamedRead(const StreamedRead &) = delete;
    StreamedRead &operator=(const StreamedRead &) = delete;
    StreamedRead &operator=(StreamedRead &&) = delete;
    // Waits for the threads still parsing.
    ~StreamedRead();

    // The file's data, with a reference for the caller; null as take() gives it. Where elements()
    // is not 0, its "sources" array is empty and its elements come from element().
    obs_data_t *data() const;
    size_t elements() const;
    // The element's data, with a reference for the caller, once it is parsed (elements after it
    // are parsed here meanwhile); null once any element has failed: the file is then taken as
    // libobs's reader takes it (fallback()).
    obs_data_t *element(size_t index);
    // The whole file (or its backup) as libobs's reader makes it, with a reference for the caller;
    // for a read whose elements come from element().
    obs_data_t *fallback() const;

private:
    friend StreamedRead takeStreamed(const std::string &path);
    struct Pending;
    obs_data_t *m_data = nullptr;
    std::unique_ptr<Pending> m_pending;
};

// Starts reading the file; a read already waiting for another path is dropped.
void start(const std::string &path);
// The file's data, with a reference for the caller: the waiting read of that path when there is
// one (the caller parses the elements of its "sources" array that are left, beside the worker,
// instead of waiting idle), else read now. Null when neither the file nor its backup holds a JSON
// object. The "sources" elements of a read ahead that the one pass took carry the defaults
// libobs's load sets (obs_ext_prepare_source_data).
obs_data_t *take(const std::string &path);
// As take(), but a waiting read of that path whose "sources" array the worker cuts into elements
// hands the data before them and the elements one by one.
StreamedRead takeStreamed(const std::string &path);
// The file's data as libobs's own reader makes it from the file or its backup, read in one pass
// without libobs's intermediate JSON tree; whatever that pass cannot take as libobs would
// (a damaged file, duplicate keys, a number out of range) goes to libobs's reader. Any thread.
obs_data_t *read(const std::string &path);
// The one pass on its own: the data of a JSON object text, or null where libobs's reader must
// decide.
obs_data_t *parse(const char *text, size_t size);

} // namespace CollectionFileReader
