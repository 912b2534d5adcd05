#include "ActionEvent.h"

#include "usage-statistics.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <mutex>
#include <vector>

namespace {

std::mutex g_mutex;
bool g_senderReady = false;
std::vector<ActionEvent> g_pending;

QString eventText(const ActionEvent &event)
{
    QJsonObject object;
    object.insert(QStringLiteral("eventAt"), event.eventAt);
    object.insert(QStringLiteral("event1"), event.event1);
    object.insert(QStringLiteral("event2"), event.event2);
    object.insert(QStringLiteral("event3"), event.event3);
    object.insert(QStringLiteral("targetId"), event.targetId);
    if (!event.resourceId.isEmpty())
        object.insert(QStringLiteral("resourceId"), event.resourceId);
    return QString::fromUtf8(QJsonDocument(QJsonArray{object}).toJson(QJsonDocument::Compact));
}

void post(const ActionEvent &event)
{
    tvc_post_status(QStringLiteral("/talvopc/action"), eventText(event));
}

} // namespace

void tvc_send_action_event(const ActionEvent &event)
{
    ActionEvent record = event;
    if (record.eventAt.isEmpty())
        record.eventAt = QString::number(QDateTime::currentMSecsSinceEpoch());
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (record.hold && !g_senderReady) {
            g_pending.push_back(record);
            return;
        }
    }
    post(record);
}

void tvc_action_event_sender_ready()
{
    std::vector<ActionEvent> pending;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_senderReady = true;
        pending.swap(g_pending);
    }
    for (const ActionEvent &event : pending)
        post(event);
}
