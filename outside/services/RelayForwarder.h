#pragma once
// Forwards a relayed broadcast's stream on the relaying nginx to each of its targets (the
// platforms' ingest addresses with their keys), copying the packets as they come (no encode), for
// as long as the broadcast runs. In-process, so that no stream key shows on a command line.

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class RelayForwarder {
public:
    RelayForwarder() = default;
    ~RelayForwarder();
    RelayForwarder(const RelayForwarder &) = delete;
    RelayForwarder &operator=(const RelayForwarder &) = delete;

    // Starts copying `source` to each target (a target equal to the source is skipped); the
    // copies wait for the source's stream and take it up again when it comes back.
    void start(const std::string &seq, const std::string &source, const std::vector<std::string> &targets);
    // Ends the broadcast's copies and waits for their threads.
    void stop(const std::string &seq);

private:
    struct Copy {
        std::atomic<bool> stopping{false};
        std::thread thread;
    };
    static void run(Copy *copy, std::string source, std::string target);

    std::mutex m_mutex;
    std::map<std::string, std::vector<std::unique_ptr<Copy>>> m_copies;
};
