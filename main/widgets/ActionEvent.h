#pragma once
// The user action record of the usage statistics, and its sending.

#include <QString>

struct ActionEvent {
    ActionEvent(const QString &event1, const QString &event2, const QString &event3,
                const QString &targetId, const QString &resourceId, bool hold = false)
        : event1(event1), event2(event2), event3(event3), targetId(targetId),
          resourceId(resourceId), hold(hold)
    {
    }

    QString event1;
    QString event2;
    QString event3;
    QString targetId;
    QString resourceId;
    QString eventAt;
    bool hold = false;
};

// Sends the record as a one-element JSON array through the usage-statistics sender; with the
// hold flag and no sender yet it is kept (with eventAt filled in) until the sender is ready.
void tvc_send_action_event(const ActionEvent &event);
// Marks the sender ready and sends the kept records in order.
void tvc_action_event_sender_ready();
