#pragma once
// A worker thread that runs queued jobs through a processor living on it: the owner appends
// jobs from its thread, the worker takes them one at a time; jobs still queued when the thread
// is destroyed are dropped, the one in progress finishes first.

#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QSemaphore>
#include <QThread>

#include <atomic>

template<typename Processor, typename Job> class TVCResourcesProcessThread : public QThread {
public:
    explicit TVCResourcesProcessThread(Processor *processor_ = new Processor) : processor(processor_)
    {
        processor->moveToThread(this);
    }
    // A subclass's destructor calls stop() first: the job loop is its own virtual.
    ~TVCResourcesProcessThread() override
    {
        stop();
        // A thread that never ran still owns its processor.
        delete processor;
        processor = nullptr;
    }

    // Clears the running flag, wakes the loop and waits for it; the job in progress finishes.
    void stop()
    {
        if (running) {
            running = false;
            semaphore.release();
        }
        wait();
    }

    void setRunning(bool value) { running = value; }
    bool isRunningFlag() const { return running; }

    void addJob(const Job &job)
    {
        {
            QMutexLocker lock(&mutex);
            jobs.append(job);
        }
        semaphore.release();
    }

    int pendingJobs() const
    {
        QMutexLocker lock(&mutex);
        return jobs.size();
    }

protected:
    void run() override
    {
        processJobs();
        delete processor;
        processor = nullptr;
    }
    virtual void processJobs() = 0;

    // Waits up to 1 s for a job; false on time-out, when stopped or when the queue was empty.
    bool takeJob(Job &job)
    {
        if (!semaphore.tryAcquire(1, 1000) || !running)
            return false;
        QMutexLocker lock(&mutex);
        if (jobs.isEmpty())
            return false;
        job = jobs.takeFirst();
        return true;
    }

    std::atomic<bool> running{false};
    QSemaphore semaphore;
    mutable QMutex mutex;
    QList<Job> jobs;
    Processor *processor = nullptr;
};
