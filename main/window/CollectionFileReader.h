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
// one (the caller checks and fills the elements of its "sources" array beside the worker instead
// of waiting idle), else read now. Null when neither the file nor its backup holds a JSON
// object.
obs_data_t *take(const std::string &path);
// As take(), but the elements of the data's "sources" array may still be being filled on the
// reader's threads when it returns (the whole file is known good by then: a damaged one is read
// by libobs's reader, as take() reads it): the first ones are complete once ready() has reached
// them, all of them after finishLoad().
obs_data_t *takeForLoad(const std::string &path);
// Makes the first count elements of the array being filled complete, filling here those no thread
// has begun.
void ready(size_t count);
// Makes every element complete and lets the read go.
void finishLoad();
// The file's data as libobs's own reader makes it from the file or its backup, read in one pass
// without libobs's intermediate JSON tree; whatever that pass cannot take as libobs would
// (a damaged file, duplicate keys, a number out of range) goes to libobs's reader. Any thread.
obs_data_t *read(const std::string &path);
// The one pass on its own: the data of a JSON object text, or null where libobs's reader must
// decide.
obs_data_t *parse(const char *text, size_t size);

} // namespace CollectionFileReader
