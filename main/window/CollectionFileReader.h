#pragma once
// A scene collection's file (or its backup) read on a worker thread while the main thread goes
// on: a switch saves and clears the old collection meanwhile. One read waits at a time, for the
// next load of its path. Main thread only.

#include <obs.h>

#include <cstddef>
#include <string>

namespace CollectionFileReader {

// Starts reading the file; a read already waiting for another path is dropped.
void start(const std::string &path);
// The file's data, with a reference for the caller: the waiting read of that path when there is
// one (the caller parses the elements of its "sources" array that are left, beside the worker,
// instead of waiting idle), else read now. Null when neither the file nor its backup holds a JSON
// object.
obs_data_t *take(const std::string &path);
// The file's data as libobs's own reader makes it from the file or its backup, read in one pass
// without libobs's intermediate JSON tree; whatever that pass cannot take as libobs would
// (a damaged file, duplicate keys, a number out of range) goes to libobs's reader. Any thread.
obs_data_t *read(const std::string &path);
// The one pass on its own: the data of a JSON object text, or null where libobs's reader must
// decide.
obs_data_t *parse(const char *text, size_t size);

} // namespace CollectionFileReader
