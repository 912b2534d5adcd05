// The timer source: its page child, rendering, hotkeys, frontend events, control states, page
// protocol and source commands.
#include "timer-source.h"

#include "timer-tables.h"

#include "frontkit-callbacks.h"
#include "obs-ext.h"
#include "tvc-module-frame.h"

#include <obs.hpp>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <cstring>

namespace {

const char kModule[] = "timerClockWidget";

// Shared by every timer: whether a broadcast runs.
std::atomic<bool> g_streaming{false};

// Indexed by m_state in controlMessage(), so the order must match timer_state; a state added there
// needs an entry here.
const char *const kActionNames[] = {"cancel", "start", "pause", "resume", "stop"};
// Indexed by the "template_list" setting, 0 to 3; settingMessage() falls back to "basic" for a
// value outside that range.
const char *const kTemplateNames[] = {"basic", "round", "flip", "message"};
const char *const kTypeNames[] = {"clock", "liveTimer", "countDown", "countUp"};

// The lowest byte of the value is red and comes first in the string, so 0x204080 becomes
// "#804020". Bits above the low 24 are ignored, and each part is padded to two digits.
QString hexColour(long long value)
{
    const uint32_t rgb = uint32_t(value);
    return QStringLiteral("#%1%2%3")
        .arg(rgb & 0xff, 2, 16, QLatin1Char('0'))
        .arg((rgb >> 8) & 0xff, 2, 16, QLatin1Char('0'))
        .arg((rgb >> 16) & 0xff, 2, 16, QLatin1Char('0'));
}

// Only exact white gets black as its partner. Every other colour, even one as light as "#fffffe",
// gets white.
QString contrast(const QString &colour)
{
    return colour.toLower() == QLatin1String("#ffffff") ? QStringLiteral("#000000") : QStringLiteral("#ffffff");
}

QString text(const char *key)
{
    return QString::fromUtf8(tvc::plugin::text(key));
}

QString compact(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace

AudioConvertThread::AudioConvertThread()
{
    // Calls queued to this object run on its own thread.
    moveToThread(this);
}

// The event loop runs until destroy() calls quit(), and calls queued to this object are delivered
// only while it does.
void AudioConvertThread::run()
{
    exec();
}

// The caller owns the returned reference and must release it; styleReset() does so through
// OBSDataAutoRelease.
obs_data_t *timer_default_font()
{
    obs_data_t *font = obs_data_create();
    obs_data_set_string(font, "font-family", "Segoe UI");
    obs_data_set_string(font, "font-weight", "Bold");
    return font;
}

obs_data_t *timer_default_background()
{
    obs_data_t *background = obs_data_create();
    obs_data_set_int(background, "color_val", 0);
    obs_data_set_bool(background, "is_enable", false);
    return background;
}

// Without a QCoreApplication the folder comes from resolving the /proc/self/exe link, so the path
// can still be found when no Qt application object exists.
QString timer_page_folder()
{
    const QString folder = QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                                        : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    return QDir(folder).absoluteFilePath(QStringLiteral("data/talvo-studio/timer_clock"));
}

// The constructor only wires things up. The page is created later, when the source_notify signal
// reports that this source has been created, so the page pointer stays null until then.
timer_source::timer_source(obs_data_t *settings, obs_source_t *source) : m_source(source), m_settings(settings)
{
    // This reference is held until destroy() releases it, which also sets the pointer to null.
    obs_data_addref(m_settings);
    // Queued calls run on the application's thread, whichever thread created the source.
    if (QCoreApplication *app = QCoreApplication::instance())
        moveToThread(app->thread());
    // A timer added during a broadcast gets no "started" event for it, so the flag is read once
    // here and then kept current by frontendEvent().
    g_streaming = tvc_is_streaming();
    // Monitor only: the timer's sound is heard on the monitoring device and stays out of the
    // output mix.
    obs_source_set_monitoring_type(source, OBS_MONITORING_TYPE_MONITOR_ONLY);
    // Audio starts inactive; onUpdate() switches it on for a countdown that has an end sound.
    obs_source_set_audio_active(source, false);
    signal_handler_connect(obs_source_get_signal_handler(source), "source_notify", sourceNotify, this);
    obs_frontend_add_event_callback(frontendEvent, this);
    // A stored "on" comes from an earlier object's preview. This object has none running yet, so
    // the button must start as off.
    if (obs_data_get_bool(settings, "listen_list_btn"))
        obs_data_set_bool(settings, "listen_list_btn", false);
    // A one-time request carried in the settings: the flag is cleared as the style is reset, so
    // the user's later style changes survive the next load.
    if (obs_data_get_bool(settings, "need_force_set_data")) {
        obs_data_set_bool(settings, "need_force_set_data", false);
        styleReset(settings);
    }
    m_startHotkey = obs_hotkey_register_source(source, "TimerSource.Start", tvc::plugin::text("timer.btn.start"),
                                               hotkey, this);
    m_cancelHotkey = obs_hotkey_register_source(source, "TimerSource.Cancel", tvc::plugin::text("timer.btn.cancel"),
                                                hotkey, this);
    // Needs both hotkey ids, so it must come after the two registrations.
    setHotkeyFlags();
}

// Releases none of the libobs handles. destroy() must have run first, because the registered
// callbacks hold this pointer until it removes them.
timer_source::~timer_source() = default;

// The work is always posted, even when the caller is already on the object's thread, so it runs
// after the current call returns. It runs with m_lifeMutex held, and that mutex is not recursive:
// work may call queue() again but must never call destroy(), which would deadlock.
void timer_source::queue(std::function<void()> work)
{
    QMetaObject::invokeMethod(
        this,
        [this, work = std::move(work)]() {
            std::lock_guard<std::mutex> lock(m_lifeMutex);
            if (!m_closed)
                work();
        },
        Qt::QueuedConnection);
}

void timer_source::destroy()
{
    // Ends an open edit as not accepted while the settings and the page still exist.
    if (m_editing)
        propertiesEditEnd(false);
    obs_source_t *page = nullptr;
    {
        // Taking the lock waits for queued work that is already running; work that comes later
        // sees m_closed and does nothing. The page is taken out in the same step, so width(),
        // height() and videoTick() find none from here on.
        std::lock_guard<std::mutex> lock(m_lifeMutex);
        m_closed = true;
        page = m_page.exchange(nullptr);
    }
    // Hotkeys, frontend events and signals that arrive before they are disconnected below only
    // queue work, which m_closed now drops. The null pointer makes timerType() answer "clock" and
    // stops the send methods.
    obs_data_release(m_settings);
    m_settings = nullptr;
    obs_frontend_remove_event_callback(frontendEvent, this);
    signal_handler_disconnect(obs_source_get_signal_handler(m_source), "source_notify", sourceNotify, this);
    obs_hotkey_unregister(m_startHotkey);
    obs_hotkey_unregister(m_cancelHotkey);
    if (page) {
        // Undoes createPage() before its reference is released: the callbacks carry this object's
        // pointer, and the showing and active counts must balance the two increments made there.
        signal_handler_disconnect(obs_source_get_signal_handler(page), "sub_web_receive", webReceive, this);
        obs_source_remove_audio_capture_callback(page, pageAudio, this);
        obs_source_dec_showing(page);
        obs_source_dec_active(page);
        obs_source_release(page);
    }
    if (m_convert) {
        // quit() ends the loop in run() and wait() blocks until the thread has finished. The
        // page's audio callback has been removed by this point.
        m_convert->quit();
        m_convert->wait();
        // Its own thread has ended: a deferred delete there would never run.
        delete m_convert;
        m_convert = nullptr;
    }
    // Textures may only be destroyed inside the graphics context.
    obs_enter_graphics();
    gs_texture_destroy(m_texture);
    m_texture = nullptr;
    obs_leave_graphics();
}

// ---- the page child
void timer_source::sourceNotify(void *param, calldata_t *cd)
{
    auto *self = static_cast<timer_source *>(param);
    if (calldata_ptr(cd, "source") != self->m_source || calldata_int(cd, "message") != TVC_SOURCE_NOTIFY_CREATED)
        return;
    // The signal can arrive on another thread, so the page is created on the object's own thread,
    // as all changes to the state are meant to be.
    self->queue([self]() { self->createPage(); });
}

void timer_source::createPage()
{
    startConvertThread();
    // A repeated notification must not create a second page, whose predecessor would then never be
    // released.
    if (m_page.load())
        return;
    OBSDataAutoRelease data = obs_data_create();
    obs_data_set_string(data, "local_file", QDir(timer_page_folder()).filePath(QStringLiteral("index.html")).toUtf8().constData());
    obs_data_set_bool(data, "is_local_file", true);
    // Sends the page's sound through libobs instead of straight to the system, which is what lets
    // the capture callback below receive it.
    obs_data_set_bool(data, "reroute_audio", true);
    obs_data_set_bool(data, "ignore_reload", true);
    obs_data_set_int(data, "width", 720);
    obs_data_set_int(data, "height", 210);
    // A private source is neither saved nor listed with the user's sources. The reference returned
    // here belongs to this object until destroy() releases it.
    obs_source_t *page = obs_source_create_private("browser_source", obs_source_get_name(m_source), data);
    if (!page)
        return;
    // A message that arrives before m_page is set does no harm: webReceive() queues it, and it
    // runs on this same thread after createPage() has returned.
    signal_handler_connect(obs_source_get_signal_handler(page), "sub_web_receive", webReceive, this);
    obs_source_add_audio_capture_callback(page, pageAudio, this);
    // The child sits in no scene, so nothing else would mark it as active and showing, and libobs
    // would treat it as hidden.
    obs_source_inc_active(page);
    obs_source_inc_showing(page);
    // Stored last, so other threads that load the pointer see either no page or one that is fully
    // set up.
    m_page = page;
}

uint32_t timer_source::width() const
{
    obs_source_t *page = m_page.load();
    return page ? obs_source_get_width(page) : 0;
}

uint32_t timer_source::height() const
{
    obs_source_t *page = m_page.load();
    return page ? obs_source_get_height(page) : 0;
}

void timer_source::videoTick()
{
    obs_source_t *page = m_page.load();
    if (!page)
        return;
    // The texture is passed by address so that it can be created or replaced for the page's
    // current size. A page with no size yet clears the old picture rather than leaving it frozen.
    const uint32_t w = obs_source_get_width(page), h = obs_source_get_height(page);
    obs_enter_graphics();
    if (!w || !h)
        tvc_clear_texture(m_texture);
    else
        tvc_render_source_into(tvc_render_target_texture(&m_texture, w, h), page, true, true);
    obs_leave_graphics();
}

void timer_source::videoRender()
{
    if (!m_texture)
        return;
    // The child was already rendered in videoTick(); this only draws the resulting texture.
    // Blending is reset for the draw, and the pop gives the caller its own state back.
    gs_blend_state_push();
    gs_reset_blend_state();
    gs_effect_t *effect = obs_get_base_effect(OBS_EFFECT_DEFAULT);
    gs_effect_set_texture(gs_effect_get_param_by_name(effect, "image"), m_texture);
    while (gs_effect_loop(effect, "Draw"))
        gs_draw_sprite(m_texture, 0, gs_texture_get_width(m_texture), gs_texture_get_height(m_texture));
    gs_blend_state_pop();
}

// ---- hotkeys and frontend events
void timer_source::hotkey(void *param, obs_hotkey_id id, obs_hotkey_t *, bool pressed)
{
    auto *self = static_cast<timer_source *>(param);
    // Only the press counts. Acting on the release too would run one keystroke as two actions,
    // taking an idle timer to counting and straight on to paused.
    if (!pressed)
        return;
    // On the object's thread, beside the window's and the page's changes of the state.
    const char *action = id == self->m_startHotkey ? "timer_start" : "timer_stop";
    self->queue([self, action]() { self->applyAction(action); });
}

void timer_source::frontendEvent(enum obs_frontend_event event, void *param)
{
    auto *self = static_cast<timer_source *>(param);
    if (event == OBS_FRONTEND_EVENT_STREAMING_STARTED)
        g_streaming = true;
    else if (event == OBS_FRONTEND_EVENT_STREAMING_STOPPING || event == OBS_FRONTEND_EVENT_STREAMING_STOPPED)
        g_streaming = false;
    else
        return;
    // The type is checked when the work runs, not when the event arrives. Live timers are the only
    // ones that follow the broadcast; the others ignore it.
    self->queue([self]() {
        if (self->timerType() == TIMER_LIVE)
            self->sendControl();
    });
}

// ---- settings of the page
int64_t timer_source::timerType()
{
    // The settings are null once destroy() has run; answering "clock" then makes applyAction()
    // ignore any control.
    return m_settings ? obs_data_get_int(m_settings, "timer_type") : int64_t(TIMER_CLOCK);
}

int64_t timer_source::countdownSeconds()
{
    // -1 means that the type has no duration, while 0 is a countdown set to nothing, for which
    // buttons() disables start. 1 hour, 2 minutes and 3 seconds give 3723.
    if (timerType() != TIMER_COUNTDOWN)
        return -1;
    return obs_data_get_int(m_settings, "checkbox_hour") * 3600 + obs_data_get_int(m_settings, "checkbox_minute") * 60 +
           obs_data_get_int(m_settings, "checkbox_second");
}

void timer_source::styleReset(obs_data_t *settings)
{
    obs_data_set_string(settings, "text_current", tvc::plugin::text("timer.current.type.text"));
    obs_data_set_string(settings, "text_stream", tvc::plugin::text("timer.stream.type.text"));
    obs_data_set_string(settings, "text_start", tvc::plugin::text("timer.timer.type.text.start"));
    obs_data_set_string(settings, "text_stop", tvc::plugin::text("timer.timer.type.text.stop"));
    obs_data_set_string(settings, "text_stopwatch", tvc::plugin::text("timer.stopwatch.type.text"));
    OBSDataAutoRelease font = timer_default_font();
    obs_data_set_obj(settings, "font_famliy", font);
    obs_data_set_int(settings, "font_color", 0xFFFFFF);
    OBSDataAutoRelease background = timer_default_background();
    obs_data_set_obj(settings, "bg_color", background);
    // Depends on the template already stored: "round" (1) gets palette entry 2, all others entry
    // 4. A caller that also changes the template must do so before this call.
    obs_data_set_int(settings, "list_corlors", obs_data_get_int(settings, "template_list") == 1 ? 2 : 4);
    obs_data_set_int(settings, "list_corlors_4", 1);
    obs_data_set_int(settings, "opacity_bar", 100);
}

QString timer_source::settingMessage()
{
    obs_data_t *s = m_settings;
    const int64_t templ = obs_data_get_int(s, "template_list");
    const int64_t type = obs_data_get_int(s, "timer_type");
    QString colour, background;
    bool hasBackground = true;
    OBSDataAutoRelease bg = obs_data_get_obj(s, "bg_color");
    // "basic" uses freely chosen colours. "round" and "message" take the background from a palette
    // and derive the text colour, while "flip" takes the text colour and derives the background.
    // An empty palette result leaves both empty, since contrast() would otherwise turn it into
    // white.
    switch (templ) {
    case 0:
        colour = hexColour(obs_data_get_int(s, "font_color"));
        hasBackground = obs_data_get_bool(bg, "is_enable");
        background = hexColour(obs_data_get_int(bg, "color_val"));
        break;
    case 1:
        background = timer_colour_at(timer_colours_a(), obs_data_get_int(s, "list_corlors"));
        colour = background.isEmpty() ? QString() : contrast(background);
        break;
    case 2:
        colour = timer_colour_at(timer_colours_a(), obs_data_get_int(s, "list_corlors"));
        background = colour.isEmpty() ? QString() : contrast(colour);
        break;
    case 3:
        background = timer_colour_at(timer_colours_b(), obs_data_get_int(s, "list_corlors_4"));
        colour = background.isEmpty() ? QString() : contrast(background);
        break;
    default: break;
    }
    // A countdown sends an empty caption; its wording is in the start and end texts, which are
    // sent for every type.
    QString caption;
    if (type == TIMER_CLOCK)
        caption = QString::fromUtf8(obs_data_get_string(s, "text_current"));
    else if (type == TIMER_LIVE)
        caption = QString::fromUtf8(obs_data_get_string(s, "text_stream"));
    else if (type == TIMER_STOPWATCH)
        caption = QString::fromUtf8(obs_data_get_string(s, "text_stopwatch"));
    OBSDataAutoRelease font = obs_data_get_obj(s, "font_famliy");
    // Values outside the name tables fall back to "basic" and "clock". The opacity is sent as a
    // string fraction, so 55 becomes "0.55" and 100 becomes "1".
    const QJsonObject data{
        {"type", templ >= 0 && templ <= 3 ? kTemplateNames[templ] : "basic"},
        {"mold", type >= 0 && type <= 3 ? kTypeNames[type] : "clock"},
        {"color", colour},
        {"hasBackground", hasBackground},
        {"background", background},
        {"opacity", QString::number(double(obs_data_get_int(s, "opacity_bar")) / 100.0, 'g', 6)},
        {"countTime", qint64(countdownSeconds())},
        {"fontName", QString::fromUtf8(obs_data_get_string(font, "font-family"))},
        {"fontWeight", QString::fromUtf8(obs_data_get_string(font, "font-weight"))},
        {"endMusicName", QString::fromUtf8(obs_data_get_string(s, "listen_list"))},
        {"text", caption},
        {"startText", QString::fromUtf8(obs_data_get_string(s, "text_start"))},
        {"endText", QString::fromUtf8(obs_data_get_string(s, "text_stop"))},
    };
    return compact(QJsonObject{{"type", "setting"}, {"data", data}});
}

QString timer_source::controlMessage()
{
    qint64 liveStart = -1;
    QString action = QString::fromLatin1(kActionNames[m_state]);
    if (timerType() == TIMER_LIVE) {
        // Read once, so the action and the start time cannot disagree if the broadcast changes in
        // between. A live timer takes its action from this flag and ignores m_state.
        const bool live = g_streaming.load();
        action = live ? QStringLiteral("start") : QStringLiteral("stop");
        // The cast comes before the multiplication so that the product is computed in 64 bits;
        // 1700000000 becomes 1700000000000.
        liveStart = live ? qint64(tvc_get_live_start_time()) * 1000 : -1;
    }
    const QJsonObject data{{"liveStartTime", liveStart}, {"countTime", qint64(countdownSeconds())}, {"action", action}};
    return compact(QJsonObject{{"type", "control"}, {"data", data}});
}

void timer_source::sendSetting()
{
    if (!m_settings)
        return;
    const QByteArray message = settingMessage().toUtf8();
    TVC_PLUGIN_LOG(TVC_LOG_INFO, "timer log normal:%s", message.constData());
    // Without a page the message is logged and dropped. Nothing needs to be kept for later,
    // because the page's "pageLoaded" event makes onUpdate() send the settings again.
    if (obs_source_t *page = m_page.load())
        obs_source_dispatch_cef_js(page, kModule, message.constData());
}

void timer_source::sendControl()
{
    if (!m_settings)
        return;
    const QByteArray message = controlMessage().toUtf8();
    TVC_PLUGIN_LOG(TVC_LOG_INFO, "timer Log control:%s", message.constData());
    if (obs_source_t *page = m_page.load())
        obs_source_dispatch_cef_js(page, kModule, message.constData());
}

// ---- control states
timer_buttons timer_source::buttons()
{
    timer_buttons b;
    // The state is atomic and is copied once, so the label and the flags describe the same moment.
    const int32_t state = m_state;
    const int64_t type = timerType();
    const char *startKeys[] = {"timer.btn.start", "timer.btn.pause", "timer.btn.restart", "timer.btn.restart",
                               "timer.btn.stop"};
    b.start_text = text(startKeys[state]);
    b.cancel_text = text(type == TIMER_STOPWATCH ? "timer.btn.reset" : "timer.btn.cancel");
    b.start_enabled = !(type == TIMER_COUNTDOWN && countdownSeconds() == 0);
    // There is nothing to cancel when idle. A finished stopwatch can still be reset, but a
    // finished countdown is left through the start button, which then reads as stop.
    b.cancel_enabled = state == TIMER_IDLE ? false : state == TIMER_FINISHED ? type == TIMER_STOPWATCH : true;
    b.start_highlight = state != TIMER_IDLE;
    return b;
}

// Changes the state on this side only; callers that want the page to follow call sendControl()
// afterwards. The value indexes several tables and must stay between 0 and 4. With force an open
// window is rebuilt even if the state is unchanged, but never when refresh is false.
void timer_source::setTimerState(int32_t next, bool force, bool refresh)
{
    const int32_t old = m_state.exchange(next);
    // Must follow the exchange, because the hotkey descriptions take the button labels of the new
    // state.
    const timer_buttons b = buttons();
    obs_hotkey_set_description(m_startHotkey, b.start_text.toUtf8().constData());
    obs_hotkey_set_description(m_cancelHotkey, b.cancel_text.toUtf8().constData());
    TVC_PLUGIN_LOG(TVC_LOG_INFO, "timer current status:%d", int(next));
    // The open window rebuilds its list, whose buttons follow the state (see the properties).
    if ((old != next || force) && m_editing && refresh)
        obs_source_update_properties(m_source);
}

void timer_source::applyAction(const char *action)
{
    const int64_t type = timerType();
    if (type == TIMER_CLOCK || type == TIMER_LIVE) {
        TVC_PLUGIN_LOG(TVC_LOG_INFO, "timer type not support timer control, ignore this action");
        return;
    }
    const timer_buttons b = buttons();
    if (std::strcmp(action, "timer_start") == 0 && b.start_enabled) {
        m_touched = true;
        // Indexed by the current state. Repeated starts go from idle to counting, then paused,
        // then resumed; the page's "resume" event then moves it back to counting, so the next
        // press pauses again. From finished, start returns to idle.
        const int32_t next[] = {TIMER_COUNTING, TIMER_PAUSED, TIMER_RESUMED, TIMER_COUNTING, TIMER_IDLE};
        setTimerState(next[m_state], false, true);
        sendControl();
    } else if (std::strcmp(action, "timer_stop") == 0 && b.cancel_enabled) {
        m_touched = true;
        setTimerState(TIMER_IDLE, false, true);
        sendControl();
    }
}

void timer_source::onUpdate()
{
    if (!m_settings)
        return;
    sendSetting();
    const int64_t type = timerType();
    // The clock has no controls, so a run left over from another type could not be stopped by the
    // user; it is cancelled here.
    if (m_state != TIMER_IDLE && type == TIMER_CLOCK) {
        setTimerState(TIMER_IDLE, false, false);
        sendControl();
    }
    bool audio = false;
    // This is also reached from "pageLoaded", so a live timer whose page loads in mid-broadcast is
    // told to start without waiting for a streaming event.
    if (m_state == TIMER_IDLE && type == TIMER_LIVE) {
        if (g_streaming)
            sendControl();
    } else {
        const char *sound = obs_data_get_string(m_settings, "listen_list");
        // Only a countdown plays an end sound, and only if one has been chosen.
        audio = type == TIMER_COUNTDOWN && sound && *sound;
    }
    if (obs_source_audio_active(m_source) != audio)
        obs_source_set_audio_active(m_source, audio);
}

void timer_source::webReceive(void *param, calldata_t *cd)
{
    auto *self = static_cast<timer_source *>(param);
    // The text is copied before queueing, since the calldata is valid only during this call.
    const QString message = QString::fromUtf8(calldata_string(cd, "msg"));
    self->queue([self, message]() { self->onWebMessage(message); });
}

void timer_source::onWebMessage(const QString &message)
{
    // Text that is not valid JSON parses to an empty object, whose missing module name fails the
    // check below.
    const QJsonObject object = QJsonDocument::fromJson(message.toUtf8()).object();
    if (object.value(QStringLiteral("module")).toString() != QLatin1String(kModule))
        return;
    TVC_PLUGIN_LOG(TVC_LOG_INFO, "timer did receive web message:%s", message.toUtf8().constData());
    const QJsonValue value = object.value(QStringLiteral("data"));
    // The payload may be an object or a string that itself holds JSON; both forms are accepted.
    const QJsonObject data =
        value.isString() ? QJsonDocument::fromJson(value.toString().toUtf8()).object() : value.toObject();
    const QString event = data.value(QStringLiteral("eventName")).toString();
    if (event == QLatin1String("pageLoaded")) {
        onUpdate();
        return;
    }
    // These events report what the page has already done, so the state is updated without
    // sendControl(), which would echo the command back to it.
    const std::pair<const char *, int32_t> events[] = {
        {"start", TIMER_COUNTING}, {"pause", TIMER_PAUSED}, {"resume", TIMER_COUNTING},
        {"restart", TIMER_COUNTING}, {"stop", TIMER_COUNTING}, {"cancel", TIMER_IDLE},
        {"countTimeChangeWhenWorking", TIMER_IDLE},
    };
    for (const auto &[name, next] : events) {
        if (event == QLatin1String(name)) {
            setTimerState(next, false, true);
            return;
        }
    }
    // A finish that arrives after a cancel is ignored, otherwise an idle timer would appear as
    // finished.
    if (event == QLatin1String("finish") && m_state != TIMER_IDLE)
        setTimerState(TIMER_FINISHED, false, true);
}

void timer_source::resetToDefaults()
{
    stopPreview();
    obs_data_set_bool(m_settings, "need_force_set_data", false);
    obs_data_set_int(m_settings, "template_list", 0);
    obs_data_set_int(m_settings, "tab", 0);
    // The type and template are set before the calls below, which read them: the button labels,
    // the control message, the palette default and the hotkey flags all depend on them. The
    // countdown's duration is not reset.
    obs_data_set_int(m_settings, "timer_type", 0);
    setTimerState(TIMER_IDLE, false, false);
    sendControl();
    styleReset(m_settings);
    sendSetting();
    setHotkeyFlags();
}

void timer_source::setHotkeyFlags()
{
    const int64_t type = timerType();
    for (obs_hotkey_id id : {m_startHotkey, m_cancelHotkey}) {
        // The hotkeys are listed in the settings only for the two types whose controls
        // applyAction() accepts.
        if (type == TIMER_COUNTDOWN || type == TIMER_STOPWATCH)
            obs_hotkey_remove_flags(id, OBS_HOTKEY_FLAG_NOT_IN_SETTINGS);
        else
            obs_hotkey_add_flags(id, OBS_HOTKEY_FLAG_NOT_IN_SETTINGS);
    }
}

// ---- source commands
bool timer_source::setPrivateData(obs_data_t *command)
{
    if (!command)
        return false;
    const char *method = obs_data_get_string(command, "method");
    if (std::strcmp(method, "start_clicked") == 0)
        applyAction("timer_start");
    else if (std::strcmp(method, "cancel_clicked") == 0)
        applyAction("timer_stop");
    else if (std::strcmp(method, "default_properties") == 0)
        resetToDefaults();
    // An unknown method is also answered with true; false means only that there was no command.
    return true;
}

void timer_source::getPrivateData(obs_data_t *query)
{
    if (!query)
        return;
    const char *method = obs_data_get_string(query, "method");
    // The answer is written into the query object itself. An unknown method leaves it unchanged.
    if (std::strcmp(method, "get_timer_state") == 0) {
        const timer_buttons b = buttons();
        obs_data_set_string(query, "start_text", b.start_text.toUtf8().constData());
        obs_data_set_string(query, "cancel_text", b.cancel_text.toUtf8().constData());
        obs_data_set_bool(query, "start_highlight", b.start_highlight);
        obs_data_set_bool(query, "cancel_highlight", false);
        obs_data_set_bool(query, "start_state", b.start_enabled);
        obs_data_set_bool(query, "cancel_state", b.cancel_enabled);
    } else if (std::strcmp(method, "get_timer_type") == 0) {
        const int64_t type = timerType();
        obs_data_set_bool(query, "is_timer", type == TIMER_COUNTDOWN);
        obs_data_set_bool(query, "is_stopwatch", type == TIMER_STOPWATCH);
    }
}
