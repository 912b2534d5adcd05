/*
 * Turns user actions into JSON records and passes them to a registered sender, keeping back what
 * cannot go yet. Finished texts wait in g_queued for the sender and its connection; deferred
 * records wait in g_deferred for tvc_action_deferred_ready. g_mutex covers both lists and the
 * sender. tvc_action_audio_capture_edited sits on top: it compares old and new settings by source
 * type and sends the differences through Edit, which logs and calls tvc_send_action_event. Some
 * values are shortened first, such as a web address.
 */
#include "TVCAction.h"

#include "frontkit.h"
#include "obs-ext-camera-keys.h"
#include "obs-test-ext.h"
#include "tracelog.h"
#include "usage-statistics.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <cstring>

#include <atomic>
#include <mutex>
#include <vector>

namespace {

std::function<void(const QString &)> g_actionSender;
std::function<bool()> g_actionConfigured;
std::atomic<bool> g_senderReady{false};
std::atomic<bool> g_deferredReady{false};
std::mutex g_mutex;
// Kept as records and not as texts, since their resourceId, the hashed user code, is looked up
// when they are sent.
std::vector<ActionEvent> g_deferred;
QStringList g_queued;

QString timeText()
{
    const QDateTime now = QDateTime::currentDateTime();
    // Turning local time into a fixed offset makes the ISO text carry it: 7200 seconds ahead of
    // UTC ends in "+02:00".
    return now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

// "resourceId" is left out when empty, unless the deferred path always sends it.
QString wireText(const QString &eventAt, const ActionEvent &event, const QString &resourceId,
                 bool alwaysResourceId = false)
{
    // event.resourceId and event.eventAt are not read here; the arguments decide, as the deferred
    // path puts the user code in place of the record's own id.
    QJsonObject object;
    object.insert(QStringLiteral("eventAt"), eventAt);
    object.insert(QStringLiteral("event1"), event.event1);
    object.insert(QStringLiteral("event2"), event.event2);
    object.insert(QStringLiteral("event3"), event.event3);
    object.insert(QStringLiteral("targetId"), event.targetId);
    if (alwaysResourceId || !resourceId.isEmpty())
        object.insert(QStringLiteral("resourceId"), resourceId);
    return QString::fromUtf8(QJsonDocument(QJsonArray{object}).toJson(QJsonDocument::Indented));
}

// Runs with g_mutex held, so a sender must not call the send, register or ready functions on the
// same thread: the mutex is not recursive. Text posted without a sender is lost.
void post(const QString &text)
{
    if (g_actionSender)
        g_actionSender(text);
}

// Under g_mutex. The queued texts leave in order once the remote configuration names the
// service's connection; until then they wait for the next flush. Without a configured action
// service they are dropped (the client says so once), so nothing waits without bound. False while
// texts are still queued.
bool flushQueuedLocked()
{
    if (g_queued.isEmpty())
        return true;
    // An unset g_actionConfigured counts as configured and goes on to the connection check. In
    // this branch the texts still pass through post, because dropping them is the sender's part.
    if (g_actionConfigured && !g_actionConfigured()) {
        for (const QString &text : g_queued)
            post(text);
        g_queued.clear();
        return true;
    }
    if (tvc_get_varno_connection().url.isEmpty())
        return false;
    for (const QString &text : g_queued)
        post(text);
    g_queued.clear();
    return true;
}

} // namespace

// Both functions change under one lock, so no send sees a mixed pair. Registering sends nothing;
// it belongs before the two ready calls, whose texts could otherwise be posted with no sender to
// take them.
void tvc_register_action_sender(std::function<void(const QString &text)> send,
                                std::function<bool()> configured)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_actionSender = std::move(send);
    g_actionConfigured = std::move(configured);
}

void tvc_send_action_event(ActionEvent event)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!event.deferred || g_deferredReady.load()) {
        const QString text = wireText(timeText(), event, event.resourceId);
        // Deciding under the mutex keeps a record from overtaking those queued before it.
        if (g_senderReady.load() && flushQueuedLocked()) {
            // With two texts waiting, flushQueuedLocked posts them first and this one goes third;
            // if it returns false, this one joins the queue as the third.
            post(text);
        } else {
            g_queued.append(text);
        }
        return;
    }
    // Stamped now, so the record tells when the action happened and not when it left.
    event.eventAt = timeText();
    g_deferred.push_back(event);
}

void tvc_action_sender_ready()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_senderReady.exchange(true);
    // When the connection is still unknown the texts stay queued, and the next ordinary send tries
    // again.
    flushQueuedLocked();
}

void tvc_action_deferred_ready()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // The flag changes under the lock that also covers the loop, so no record can enter g_deferred
    // after it is cleared and wait there for good.
    g_deferredReady.exchange(true);
    const QString userCode = tvc_hashed_user_code();
    // The record's own resourceId does not go out on this path.
    for (const ActionEvent &event : g_deferred)
        post(wireText(event.eventAt, event, userCode, true));
    g_deferred.clear();
}

void tvc_action_log(const char *plugin, const char *name, const char *value)
{
    plugin = plugin ? plugin : "";
    name = name ? name : "";
    value = value ? value : "";
    tvc_logex(false, TVC_LOG_INFO, "action-log", __FILE__, __LINE__,
              {{"plugin", plugin}, {name, value}}, 3, "Quilo action log. <%s> [%s : %s]", plugin,
              name, value);
}

QString tvc_action_source_type(const char *id)
{
    if (!id)
        return QStringLiteral("unknown");
    if (strcmp(id, "scene") == 0)
        return QStringLiteral("scene");
    if (strcmp(id, "group") == 0)
        return QStringLiteral("group");
    // Types named here and in tvc_action_audio_capture_edited use the same words, 4 being
    // audioCaptureDevice in both, so the two change together. An unlisted type falls back to the
    // id.
    switch (static_cast<int>(obs_source_get_icon_type(id))) {
    case 1: return QStringLiteral("image");
    case 2: return QStringLiteral("colorPanel");
    case 3: return QStringLiteral("imageSlide");
    case 4: return QStringLiteral("audioCaptureDevice");
    case 5: return QStringLiteral("Audio Output Capture");
    case 6: return QStringLiteral("monitor");
    case 7: return QStringLiteral("window");
    case 8: return QStringLiteral("game");
    case 9: return QStringLiteral("videoCaptureDevice");
    case 10: return QStringLiteral("text");
    case 11: return QStringLiteral("video");
    case 12: return QStringLiteral("web");
    case 3001: return QStringLiteral("bgm");
    case 3003: return QStringLiteral("Text Template");
    case 3004: return QStringLiteral("TALVO Chat");
    case 3005: return QStringLiteral("Region capture");
    case 3006: return QStringLiteral("Gihpy Sticker");
    case 3009: return QStringLiteral("talvoMobile");
    case 3010: return QStringLiteral("TALVO Sticker");
    case 3011: return QStringLiteral("timer");
    default: return QString::fromUtf8(id);
    }
}

// Two texts a and b go out as "(a,b)" in targetId, an empty list as "()". The record is not
// deferred and has no resourceId.
void tvc_action_join_texts(const QStringList &texts)
{
    tvc_send_action_event(ActionEvent(QStringLiteral("event"), QStringLiteral("group"),
                                      QStringLiteral("Added"),
                                      QStringLiteral("(") + texts.join(',') + QStringLiteral(")")));
}

namespace {

QString text(obs_data_t *data, const char *key)
{
    return QString::fromUtf8(obs_data_get_string(data, key));
}

// ".png" when one to four characters follow the last dot; the whole path otherwise.
QString extension(const QString &path)
{
    const int dot = path.lastIndexOf('.', -1, Qt::CaseInsensitive);
    // "photo.jpeg" has 10 characters and its dot at 5, so after is 10 - 5 - 1 = 4 and ".jpeg" is
    // returned.
    const int after = dot < 0 ? 0 : path.size() - dot - 1;
    if (dot >= 0 && after >= 1 && after <= 4)
        return path.mid(dot);
    return path;
}

QString pick(long long value, std::initializer_list<const char *> names, long long first = 0)
{
    // With first at 1 a value of 2 gives index 1, the second name; 0 gives -1 and an empty text,
    // which the callers take as nothing to report.
    const long long index = value - first;
    if (index < 0 || index >= static_cast<long long>(names.size()))
        return QString();
    return QString::fromUtf8(*(names.begin() + index));
}

QString selectedName(obs_data_t *data, const char *key)
{
    // "device_id" reads "device_id_selected_name". The joined key is a temporary that lives until
    // text has copied the result.
    return text(data, (std::string(key) + "_selected_name").c_str());
}

QString gameMode(obs_data_t *data)
{
    // capture_any_fullscreen decides only while no capture_mode has been set by the user; a
    // default does not count as set.
    if (obs_data_has_user_value(data, "capture_any_fullscreen") &&
        !obs_data_has_user_value(data, "capture_mode"))
        return obs_data_get_bool(data, "capture_any_fullscreen") ? QStringLiteral("any_fullscreen")
                                                                 : QStringLiteral("window");
    return text(data, "capture_mode");
}

QString browserAddress(obs_data_t *data)
{
    if (obs_data_get_bool(data, "is_local_file"))
        return text(data, "local_file");
    return text(data, "url");
}

// A web address may carry credentials in its user-info, query or fragment; none of them leaves.
QString withoutCredentials(const QString &address)
{
    const QUrl url(address);
    if (!url.isValid() || url.scheme().isEmpty())
        return address;
    return url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment)
        .toString(QUrl::FullyEncoded);
}

struct Edit {
    const char *plugin;
    const char *kind;

    // Logs under name when name is given, then sends the record.
    void send(const char *event3, const QString &value, const char *name = "editEvent") const
    {
        if (name)
            tvc_action_log(plugin, name, value.toUtf8().constData());
        tvc_send_action_event(ActionEvent(QStringLiteral("button"), QString::fromUtf8(kind),
                                          QString::fromUtf8(event3), value));
    }
};

} // namespace

// The branches compare values from the old and new settings and send what differs. force also
// sends an unchanged value, but just where a branch tests it: image, text and template edits, for
// example, need a real change. A null source or settings object sends nothing.
void tvc_action_audio_capture_edited(OBSSource source, obs_data_t *oldSettings,
                                     obs_data_t *newSettings, bool force)
{
    if (!source || !oldSettings || !newSettings)
        return;
    const char *id = obs_source_get_id(source);
    const int iconType = static_cast<int>(obs_source_get_icon_type(id));
    obs_data_t *o = oldSettings;
    obs_data_t *n = newSettings;
    auto edit = [id](const char *kind) { return Edit{id, kind}; };

    switch (iconType) {
    case 1: {
        // The path decides whether it changed; only its extension leaves.
        const QString before = text(o, "file"), after = text(n, "file");
        if (before != after && !after.isEmpty())
            edit("image").send("confirmed", extension(after));
        break;
    }
    case 2: {
        const long long before = obs_data_get_int(o, "color"), after = obs_data_get_int(n, "color");
        if (before != after || force) {
            char value[40];
            // Colour 4278190335 is 0xFF0000FF and prints as "ABGR#FF0000FF": alpha, blue, green,
            // red. Zero is a valid colour, so there is no test for empty.
            snprintf(value, sizeof(value), "ABGR#%X", static_cast<unsigned int>(after));
            edit("colorPanel").send("confirmed", QString::fromUtf8(value));
        }
        break;
    }
    case 4:
    case 5: {
        const QString before = text(o, "device_id"), after = text(n, "device_id");
        if ((before != after || force) && !after.isEmpty())
            edit(iconType == 4 ? "audioCaptureDevice" : "Audio Output Capture")
                .send("confirmed", selectedName(n, "device_id"));
        break;
    }
    case 6: {
        auto method = [](obs_data_t *d) {
            // Monitor methods count from 1, window methods below from 0 and in another order: 2 is
            // WGC in both, but 1 is D3D11 here and BITBLT there.
            return pick(obs_data_get_int(d, "method"), {"D3D11", "WGC", "BITBLT"}, 1);
        };
        const QString before = method(o), after = method(n);
        if ((before != after || force) && !after.isEmpty())
            edit("monitor").send("modeSelected", after, "modeEvent");
        const long long oldIndex = obs_data_get_int(o, "monitor");
        const long long newIndex = obs_data_get_int(n, "monitor");
        // Index 0 is a valid monitor and a negative one sends nothing. Mode and monitor are judged
        // apart, so one edit can send two records.
        if ((oldIndex != newIndex || force) && newIndex >= 0)
            edit("monitor").send("confirmed", selectedName(n, "monitor"), nullptr);
        break;
    }
    case 7: {
        auto method = [](obs_data_t *d) {
            return pick(obs_data_get_int(d, "method"), {"AUTO", "BITBLT", "WGC"});
        };
        const QString before = method(o), after = method(n);
        if ((before != after || force) && !after.isEmpty())
            edit("window").send("modeSelected", after, "modeEvent");
        const QString oldWindow = text(o, "window"), newWindow = text(n, "window");
        if (oldWindow != newWindow && !newWindow.isEmpty())
            edit("window").send("confirmed", newWindow);
        break;
    }
    case 8: {
        const QString before = gameMode(o), after = gameMode(n);
        if ((before != after || force) && !after.isEmpty())
            edit("game").send("modeSelected", after, "modeEvent");
        // The window setting counts only in window mode. Switching to that mode with the same
        // window sends the mode alone.
        if (after == QLatin1String("window")) {
            const QString oldWindow = text(o, "window"), newWindow = text(n, "window");
            if (oldWindow != newWindow && !newWindow.isEmpty())
                edit("game").send("confirmed", newWindow);
        }
        break;
    }
    case 9:
    case 3012: {
        const QString before = text(o, TVC_CAMERA_DEVICE_ID), after = text(n, TVC_CAMERA_DEVICE_ID);
        if ((before != after || force) && !after.isEmpty())
            edit("videoCaptureDevice").send("confirmed", selectedName(n, TVC_CAMERA_DEVICE_ID));
        // Wider than the test above: a change of the audio device alone sends no record but still
        // gives the source its notify_user_confirm command, provided a camera is chosen.
        if (!after.isEmpty() &&
            (force || before != after || text(o, "audio_device_id") != text(n, "audio_device_id") ||
             obs_data_get_bool(o, "use_custom_audio_device") !=
                 obs_data_get_bool(n, "use_custom_audio_device"))) {
            OBSDataAutoRelease command = obs_data_create();
            obs_data_set_string(command, "method", "notify_user_confirm");
            obs_source_set_private_data(source, command);
        }
        break;
    }
    case 10: {
        const QString before = text(o, "text"), after = text(n, "text");
        if (before != after && !after.isEmpty())
            edit("text").send("confirmed", after, nullptr);
        break;
    }
    case 11: {
        auto file = [](obs_data_t *d) {
            return obs_data_get_bool(d, "is_local_file") ? text(d, "local_file") : text(d, "input");
        };
        const QString before = file(o), after = file(n);
        if (before != after && !after.isEmpty())
            edit("video").send("confirmed", extension(after));
        break;
    }
    case 12: {
        const QString before = browserAddress(o), after = browserAddress(n);
        // Full web addresses are compared, so a change in the query alone sends a record although
        // the query itself is cut off.
        if ((before != after || force) && !after.isEmpty()) {
            const QString address = obs_data_get_bool(n, "is_local_file")
                                        ? after
                                        : withoutCredentials(after);
            // Encoded twice: ":" becomes "%3A" and then "%253A", so it takes two decodings to get
            // the address back.
            edit("web").send("confirmed",
                             QString::fromUtf8(QUrl::toPercentEncoding(
                                 QString::fromUtf8(QUrl::toPercentEncoding(address)))));
        }
        break;
    }
    case 3002: {
        const QString before = text(o, "ndi_source_name"), after = text(n, "ndi_source_name");
        if (before != after && !after.isEmpty())
            edit("NDI\xE2\x84?Source").send("confirmed", after);
        break;
    }
    case 3003: {
        const long long before = obs_data_get_int(o, "textmotion.template.list");
        const long long after = obs_data_get_int(n, "textmotion.template.list");
        if (before != after)
            edit("Text Template").send("confirmed", QString::number(after));
        break;
    }
    case 3004: {
        auto style = [](obs_data_t *d) {
            const long long value = obs_data_get_int(d, "ChatSource.Template");
            // Template 0 gives no text and so no record; 3 gives "Style 3".
            return value ? QStringLiteral("Style %1").arg(value) : QString();
        };
        const QString before = style(o), after = style(n);
        if (before != after && !after.isEmpty())
            edit("TALVO Chat").send("confirmed", after);
        break;
    }
    case 3007: {
        auto name = [](obs_data_t *d) {
            // The stored value is the position in this list, so the order must stay as it is; 1
            // gives "fillet bar", while 4 has no name and sends nothing.
            return pick(obs_data_get_int(d, "visualizer_template_list"),
                        {"basic bar", "fillet bar", "linear bar", "gradient bar"});
        };
        const QString before = name(o), after = name(n);
        if (before != after && !after.isEmpty())
            edit("Audio Visualizer").send("confirmed", after);
        break;
    }
    case 3008: {
        const QString before = text(o, "item_id"), after = text(n, "item_id");
        if (before != after && !after.isEmpty())
            edit("Background Template").send("confirmed", after);
        break;
    }
    case 3009: {
        auto output = [](obs_data_t *d) {
            return pick(obs_data_get_int(d, "output"), {"all", "video", "audio"});
        };
        const QString before = output(o), after = output(n);
        if (before != after && !after.isEmpty())
            edit("talvoMobile").send("confirmed", after);
        break;
    }
    case 3011: {
        auto name = [](obs_data_t *d) {
            return pick(obs_data_get_int(d, "template_list"), {"basic", "round", "flip", "message"});
        };
        const QString before = name(o), after = name(n);
        if (before != after && !after.isEmpty())
            edit("timer").send("confirmed", after);
        break;
    }
    default:
        break;
    }
}
