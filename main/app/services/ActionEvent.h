#pragma once
// A user action record for the maker's live service (sent through TVCAction.h).

#include <QString>

struct ActionEvent {
    ActionEvent(const QString &event1, const QString &event2, const QString &event3,
                const QString &targetId, const QString &resourceId, bool deferred)
        : event1(event1), event2(event2), event3(event3), targetId(targetId),
          resourceId(resourceId), deferred(deferred)
    {
    }
    ActionEvent(const QString &event1, const QString &event2, const QString &event3,
                const QString &targetId)
        : event1(event1), event2(event2), event3(event3), targetId(targetId)
    {
    }

    QString event1;
    QString event2;
    QString event3;
    QString targetId;
    QString resourceId;
    QString eventAt; // filled when the record is deferred
    bool deferred = false;
};
