/*
 * Keeps a program's state in one folder as JSON documents, other whole files and JSON-lines logs.
 * read() and update() both go through load(), which takes the file from disk each time. update()
 * holds the mutex from that load until writeAtomically() has put the new file in place, so two
 * threads cannot overwrite each other's change. load() and writeAtomically() take no lock
 * themselves, and the mutex is not recursive: a change passed to update() must not call back into
 * the same object.
 */
#include "ServicesState.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

ServicesState::ServicesState(std::string folder) : m_folder(std::move(folder))
{
    std::error_code error;
    fs::create_directories(m_folder, error);
    m_ok = fs::is_directory(m_folder, error);
    // Stream keys and sessions live here: the folder is the owner's only.
    if (m_ok)
        fs::permissions(m_folder, fs::perms::owner_all, fs::perm_options::replace, error);
}

std::string ServicesState::pathOf(const std::string &name) const
{
    return (fs::path(m_folder) / name).string();
}

nlohmann::json ServicesState::load(const std::string &name, const nlohmann::json &fallback)
{
    // Read at every use: a document replaced in the folder counts from the next request.
    std::ifstream in(pathOf(name + ".json"), std::ios::binary);
    nlohmann::json document = fallback;
    if (in) {
        std::stringstream text;
        text << in.rdbuf();
        nlohmann::json parsed = nlohmann::json::parse(text.str(), nullptr, false);
        // The kind must match the fallback's too: an array in a file whose fallback is an object
        // counts as unusable, so callers can rely on the kind they asked for.
        if (!parsed.is_discarded() && parsed.type() == fallback.type())
            document = std::move(parsed);
        else {
            // Kept aside, not overwritten by the next write.
            const std::string aside = pathOf(name + ".json.unusable");
            std::rename(pathOf(name + ".json").c_str(), aside.c_str());
            std::fprintf(stderr, "talvo-services: %s.json is no usable JSON, kept as %s, starting it anew\n",
                         name.c_str(), aside.c_str());
        }
    }
    return document;
}

nlohmann::json ServicesState::read(const std::string &name, const nlohmann::json &fallback)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return load(name, fallback);
}

bool ServicesState::update(const std::string &name, const std::function<bool(nlohmann::json &)> &change,
                           const nlohmann::json &fallback)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    nlohmann::json document = load(name, fallback);
    // No change wanted counts as success, so true from update() does not mean that a file was
    // written.
    if (!change(document))
        return true;
    return writeAtomically(pathOf(name + ".json"), document.dump(2) + "\n");
}

bool ServicesState::writeFile(const std::string &relative, const std::string &bytes)
{
    const fs::path path = fs::path(m_folder) / relative;
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    std::lock_guard<std::mutex> lock(m_mutex);
    return writeAtomically(path.string(), bytes);
}

bool ServicesState::writeAtomically(const std::string &path, const std::string &bytes)
{
    // Beside the target, thus on the same file system, where rename() replaces the old file in one
    // step.
    const std::string temporary = path + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::fprintf(stderr, "talvo-services: cannot write %s: %s\n", temporary.c_str(), std::strerror(errno));
        return false;
    }
    std::size_t done = 0;
    bool ok = true;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        // A signal came before any byte was written: the same rest is tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += std::size_t(n);
    }
    // The bytes must be on disk before the rename, or a crash could leave the name on an
    // incomplete file.
    ok = ok && ::fsync(fd) == 0;
    // close() stands first so that it runs even when a write has failed.
    ok = ::close(fd) == 0 && ok;
    if (!ok || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::fprintf(stderr, "talvo-services: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

void ServicesState::logRequest(const nlohmann::json &entry)
{
    appendJsonLine("requests.jsonl", entry);
}

bool ServicesState::appendJsonLine(const std::string &name, const nlohmann::json &entry)
{
    const std::string line = entry.dump() + "\n";
    std::lock_guard<std::mutex> lock(m_mutex);
    // Appended whole lines under the lock; readers see complete lines only.
    const int fd = ::open(pathOf(name).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const ssize_t written = ::write(fd, line.data(), line.size());
    ::close(fd);
    return written == static_cast<ssize_t>(line.size());
}

void ServicesState::exitBetweenWrites(int status)
{
    // Waits for a write under way and keeps the lock, so no other one starts before the exit.
    m_mutex.lock();
    ::_exit(status);
}
