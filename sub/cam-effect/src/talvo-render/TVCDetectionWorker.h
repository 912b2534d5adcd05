#pragma once
// A thread of its own for one slow detection: the render thread hands it the newest frame copy
// without waiting (a copy the worker has not taken yet is replaced), the worker runs the job on
// it and keeps the newest result, which the render thread takes whenever it draws a frame.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

// The threads a stop let go: each ends with its job, and the process waits for those still
// running when it ends, so that none runs on into the libraries' own teardown.
class TVCLetGoThreads {
public:
    static TVCLetGoThreads &Instance()
    {
        static TVCLetGoThreads instance;
        return instance;
    }
    void Add(std::thread thread, std::function<bool()> ended)
    {
        std::lock_guard<std::mutex> guard(lock);
        for (auto it = threads.begin(); it != threads.end();) {
            if (it->second()) {
                it->first.join();
                it = threads.erase(it);
            } else {
                ++it;
            }
        }
        threads.emplace_back(std::move(thread), std::move(ended));
    }
    ~TVCLetGoThreads()
    {
        for (auto &entry : threads)
            entry.first.join();
    }

private:
    TVCLetGoThreads() = default;
    std::mutex lock;
    std::vector<std::pair<std::thread, std::function<bool()>>> threads;
};

template <class In, class Out> class TVCDetectionWorker {
public:
    using Clock = std::chrono::steady_clock;
    // Runs on the worker; false keeps the earlier result.
    using Job = std::function<bool(const In &, Out &)>;

    // Copies are taken at most once per interval (the job's own time counts in it).
    TVCDetectionWorker(Job job, std::chrono::milliseconds interval) : state(std::make_shared<State>())
    {
        state->interval = interval;
        std::shared_ptr<State> s = state;
        thread = std::thread([s, job = std::move(job)] { Run(*s, job); });
    }
    ~TVCDetectionWorker() { Stop(std::chrono::milliseconds(500)); }
    TVCDetectionWorker(const TVCDetectionWorker &) = delete;
    TVCDetectionWorker &operator=(const TVCDetectionWorker &) = delete;

    // True when a copy handed now would be taken at once: nothing waits, nothing runs and the
    // interval since the last start has passed. The render thread reads a frame back only then.
    bool Wants() const
    {
        std::lock_guard<std::mutex> guard(state->lock);
        return !state->stop && !state->hasInput && !state->running
               && (!state->started || Clock::now() - state->lastStart >= state->interval);
    }
    void Submit(In input)
    {
        {
            std::lock_guard<std::mutex> guard(state->lock);
            if (state->stop)
                return;
            state->input = std::move(input);
            state->hasInput = true;
        }
        state->wake.notify_all();
    }
    // The newest result when it is newer than `seen` (then `seen` moves on to it).
    bool TakeNewer(Out &out, std::uint64_t &seen) const
    {
        std::lock_guard<std::mutex> guard(state->lock);
        if (state->serial == seen)
            return false;
        out = state->result;
        seen = state->serial;
        return true;
    }
    // Waits until the copies handed so far are done, at most `bound`.
    bool WaitIdle(std::chrono::milliseconds bound) const
    {
        std::unique_lock<std::mutex> guard(state->lock);
        return state->done.wait_for(guard, bound, [this] { return !state->hasInput && !state->running; });
    }
    // Asks the worker to end and waits for it at most `bound`; a job that runs longer finishes on
    // its own (it holds what it uses) and its result is dropped. True when the thread ended.
    // The registry of let-go threads is made at the first such stop, after what the jobs used,
    // so it is undone before them.
    bool Stop(std::chrono::milliseconds bound)
    {
        if (!thread.joinable())
            return true;
        std::unique_lock<std::mutex> guard(state->lock);
        state->stop = true;
        state->hasInput = false;
        state->wake.notify_all();
        const bool ended = state->done.wait_for(guard, bound, [this] { return state->exited; });
        guard.unlock();
        if (ended) {
            thread.join();
        } else {
            std::shared_ptr<State> s = state;
            TVCLetGoThreads::Instance().Add(std::move(thread), [s] {
                std::lock_guard<std::mutex> g(s->lock);
                return s->exited;
            });
        }
        return ended;
    }

private:
    struct State {
        std::mutex lock;
        std::condition_variable wake;
        std::condition_variable done;
        In input {};
        bool hasInput = false;
        bool running = false;
        bool stop = false;
        bool exited = false;
        Out result {};
        std::uint64_t serial = 0;
        bool started = false;
        Clock::time_point lastStart {};
        std::chrono::milliseconds interval {0};
    };

    static void Run(State &s, const Job &job)
    {
        std::unique_lock<std::mutex> guard(s.lock);
        for (;;) {
            s.wake.wait(guard, [&s] { return s.stop || s.hasInput; });
            if (s.stop)
                break;
            In input = std::move(s.input);
            s.hasInput = false;
            s.running = true;
            s.started = true;
            s.lastStart = Clock::now();
            guard.unlock();
            Out out {};
            const bool made = job(input, out);
            guard.lock();
            s.running = false;
            if (made && !s.stop) {
                s.result = std::move(out);
                ++s.serial;
            }
            s.done.notify_all();
        }
        s.exited = true;
        s.done.notify_all();
    }

    std::shared_ptr<State> state;
    std::thread thread;
};
