/*
 * Collects what the two threads of a pipe endpoint report, so a test on a third thread can poll
 * for it. The callbacks append under the mutex or set an atomic, and the accessors return copies
 * taken under that same mutex, so a test can walk a list while messages still arrive. A recorder
 * must outlive the endpoint it is given to.
 */
#pragma once
// Records what a pipe endpoint reports, for the tests to wait on.

#include "PipeIO.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QPair>

#include <atomic>

struct PipeRecorder : PipeCallback {
    struct Message {
        std::uint32_t type;
        QByteArray body; // header.length bytes, NUL included
    };
    mutable QMutex mutex;
    QList<Message> received;
    QList<QPair<std::uint32_t, std::uint32_t>> errors;
    std::atomic<int> sent{0};
    std::atomic<bool> readerExited{false};
    std::atomic<bool> writerExited{false};

    void OnPipeError(PipeErrorType type, std::uint32_t code) override
    {
        QMutexLocker lock(&mutex);
        errors.append({type, code});
    }
    void OnPipeMessageReceived(const PipeMessageHeader &header, std::shared_ptr<const char[]> body) override
    {
        QMutexLocker lock(&mutex);
        // The explicit length keeps the closing NUL in the copy. A missing body becomes a null
        // array, which tests tell apart with isNull().
        received.append({header.type, body ? QByteArray(body.get(), int(header.length)) : QByteArray()});
    }
    void OnPipeMessageSent(const PipeMessageHeader &, const std::string &) override { ++sent; }
    void OnPipeWriterExited() override { writerExited = true; }
    void OnPipeReaderExited() override { readerExited = true; }

    int receivedCount() const
    {
        QMutexLocker lock(&mutex);
        return received.size();
    }
    QList<QPair<std::uint32_t, std::uint32_t>> errorList() const
    {
        QMutexLocker lock(&mutex);
        return errors;
    }
    QList<Message> receivedList() const
    {
        QMutexLocker lock(&mutex);
        return received;
    }
};
