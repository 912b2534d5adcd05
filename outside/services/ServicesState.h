#pragma once
// The stand-in's state folder: named JSON documents written atomically (temporary file, then
// rename), and the JSON-lines log of every request. Documents are read from the folder at each
// use, so a file replaced there counts from the next request. Thread-safe: one lock for all.

#include <nlohmann/json.hpp>

#include <functional>
#include <mutex>
#include <string>

class ServicesState {
public:
    // Creates the folder when missing; ok() is false when it cannot be made.
    explicit ServicesState(std::string folder);

    bool ok() const { return m_ok; }
    const std::string &folder() const { return m_folder; }
    std::string pathOf(const std::string &name) const;

    // A copy of the document "<name>.json"; `fallback` when the file is missing or no JSON.
    nlohmann::json read(const std::string &name, const nlohmann::json &fallback = nlohmann::json::object());
    // Runs `change` on the document under the lock and writes it back when it returns true.
    // False when the file could not be written (the old file is kept).
    bool update(const std::string &name, const std::function<bool(nlohmann::json &)> &change,
                const nlohmann::json &fallback = nlohmann::json::object());
    // Writes any bytes under the folder atomically; `relative` may hold sub-folders.
    bool writeFile(const std::string &relative, const std::string &bytes);

    // One line of "requests.jsonl".
    void logRequest(const nlohmann::json &entry);
    // One line appended to the file "<name>" of the folder; false when it could not be written.
    bool appendJsonLine(const std::string &name, const nlohmann::json &entry);
    // Ends the process at once, between two writes: every file is whole.
    [[noreturn]] void exitBetweenWrites(int status);

    // Any file replaced in one step (a temporary beside it, then rename), owner-only.
    static bool writeAtomically(const std::string &path, const std::string &bytes);

private:
    nlohmann::json load(const std::string &name, const nlohmann::json &fallback);

    std::string m_folder;
    bool m_ok = false;
    std::mutex m_mutex;
};
