/*
 * Splits a loop into numbered stripes that the calling thread and a few sleeping workers claim one
 * by one from a shared counter. Run posts the job under the lock, raises the generation to wake
 * the workers, takes stripes itself, then waits until all are finished and no worker is still
 * inside. A loop that finds the pool busy runs entirely on its own thread.
 */
#include "TVCRowLoop.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <pthread.h>

namespace {

class RowPool {
public:
    RowPool()
    {
        try {
            for (int i = 1; i < kTVCRowThreads; ++i)
                workers.emplace_back([this] { Work(); });
        } catch (const std::system_error &) {
            // Fewer workers (none at worst): the callers take more stripes themselves.
        }
    }

    ~RowPool()
    {
        {
            std::lock_guard<std::mutex> guard(lock);
            stopping = true;
        }
        wake.notify_all();
        for (std::thread &worker : workers)
            worker.join();
    }

    // On the serial path an exception leaves at once and skips the remaining stripes; on the pool
    // the other stripes still run and the first exception recorded is rethrown at the end.
    void Run(int count, const std::function<void(int)> &stripe)
    {
        std::unique_lock<std::mutex> alone(callers, std::try_to_lock);
        if (!alone.owns_lock() || workers.empty() || count <= 1) {
            for (int s = 0; s < count; ++s)
                stripe(s);
            return;
        }
        {
            std::lock_guard<std::mutex> guard(lock);
            job = &stripe;
            stripes = count;
            next = 0;
            finished = 0;
            failure = nullptr;
            ++generation;
        }
        wake.notify_all();
        Take();
        std::exception_ptr thrown;
        {
            std::unique_lock<std::mutex> guard(lock);
            // Workers that took the job are out of it before it goes.
            done.wait(guard, [this] { return finished == stripes && active == 0; });
            job = nullptr;
            thrown = failure;
        }
        if (thrown)
            std::rethrow_exception(thrown);
    }

private:
    // Stripes until none is left.
    void Take()
    {
        std::unique_lock<std::mutex> guard(lock);
        while (next < stripes) {
            // Claimed under the lock, so each index goes to one thread; the stripe itself runs
            // unlocked so that others can claim meanwhile.
            const int s = next++;
            const std::function<void(int)> *stripe = job;
            guard.unlock();
            std::exception_ptr thrown;
            try {
                (*stripe)(s);
            } catch (...) {
                thrown = std::current_exception();
            }
            guard.lock();
            if (thrown && !failure)
                failure = thrown;
            if (++finished == stripes)
                done.notify_all();
        }
    }

    void Work()
    {
        pthread_setname_np(pthread_self(), "tvc-rows");
        unsigned long long seen = 0;
        std::unique_lock<std::mutex> guard(lock);
        for (;;) {
            // Comparing generations means a loop posted while this worker was busy or still
            // starting is not missed.
            wake.wait(guard, [&] { return stopping || generation != seen; });
            if (stopping)
                return;
            seen = generation;
            // The loop may have ended before this worker woke; its generation then counts as seen.
            if (!job)
                continue;
            ++active;
            guard.unlock();
            Take();
            guard.lock();
            if (--active == 0)
                done.notify_all();
        }
    }

    std::mutex callers; // one loop on the pool at a time
    std::mutex lock;
    std::condition_variable wake, done;
    const std::function<void(int)> *job = nullptr;
    int stripes = 0, next = 0, finished = 0, active = 0;
    unsigned long long generation = 0;
    std::exception_ptr failure;
    bool stopping = false;
    std::vector<std::thread> workers;
};

} // namespace

void TVCRunStripes(int count, const std::function<void(int)> &stripe)
{
    // The threads start with the first call and are joined at process exit.
    static RowPool pool;
    pool.Run(count, stripe);
}
