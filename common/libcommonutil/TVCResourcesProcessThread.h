#pragma once
// A long-lived worker thread that runs queued jobs in order through a processor object living on
// it: the owner posts jobs from its thread, the worker takes them one at a time. Jobs still queued
// when the thread is destroyed are dropped; the one in progress finishes first.

#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QSemaphore>
#include <QThread>

#include <atomic>
#include <utility>

template<typename Processor, typename Job> class TVCResourcesProcessThread : public QThread {
public:
    explicit TVCResourcesProcessThread(Processor *processor_ = new Processor) : m_processor(processor_)
    {
        m_processor->moveToThread(this);
    }
    // A subclass's destructor calls stop() first: the job loop is its own virtual.
    ~TVCResourcesProcessThread() override
    {
        stop();
        // A thread that never ran still owns its processor.
        delete m_processor;
        m_processor = nullptr;
    }

    // Marks the thread running and starts it with the caller's priority; once.
    void startProcessing()
    {
        if (running)
            return;
        running = true;
        start(QThread::InheritPriority);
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

    void postJob(const Job &job)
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

    // Null once the worker has ended.
    Processor *processor() const { return m_processor; }

protected:
    void run() override
    {
        process();
        delete m_processor;
        m_processor = nullptr;
    }
    // The job loop: runs while `running` is set.
    virtual void process() = 0;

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

private:
    Processor *m_processor = nullptr;
};

// Jobs are pairs of the requester that asked (a list view) and one item.
template<typename Processor, typename T>
class TVCResourcesBatchProcessThread : public TVCResourcesProcessThread<Processor, std::pair<QObject *, T>> {
};
