#pragma once
// The owner of a pipe server in the tests: it records the log lines and the start, stop and
// heartbeat events ("<GUID> <program>"), and answers the whitelist and queue-token questions as
// set.

#include "vcam-pipe-server.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QStringList>

namespace vcamtest {

struct Owner {
    QMutex lock;
    QList<QPair<int, QByteArray>> events; // code, text
    QStringList logs;
    QByteArray allowAll;
    QByteArray whitelist;
    QByteArray token;
    int tokenQuestions = 0;

    static void log(void *data, int level, const char *text)
    {
        auto *owner = static_cast<Owner *>(data);
        QMutexLocker guard(&owner->lock);
        owner->logs << QStringLiteral("%1 %2").arg(level).arg(QString::fromUtf8(text));
    }
    static void event(void *data, int code, vcam_pipe_event *event)
    {
        auto *owner = static_cast<Owner *>(data);
        QMutexLocker guard(&owner->lock);
        if (code == VCAM_EVENT_ALLOW_ALL)
            qstrncpy(event->text, owner->allowAll.constData(), sizeof event->text);
        else if (code == VCAM_EVENT_WHITELIST_PATH)
            qstrncpy(event->text, owner->whitelist.constData(), sizeof event->text);
        else if (code == VCAM_EVENT_QUEUE_TOKEN) {
            ++owner->tokenQuestions;
            qstrncpy(event->text, owner->token.constData(), sizeof event->text);
        } else {
            owner->events << qMakePair(code, QByteArray(event->guid) + ' ' + QByteArray(event->text));
        }
    }
    int count(int code)
    {
        QMutexLocker guard(&lock);
        int n = 0;
        for (const auto &e : events)
            n += e.first == code;
        return n;
    }
    bool logged(const QString &text)
    {
        QMutexLocker guard(&lock);
        return logs.contains(text);
    }
};

} // namespace vcamtest
