// The timer's properties window: its list, which rows show for the page, template and type, the
// OK-button rule, the countdown's buttons, and the window's opening and closing.
#include "timer-source.h"

#include "timer-tables.h"

#include "frontkit-callbacks.h"
#include "frontkit-channels.h"
#include "frontkit-outputs.h"
#include "obs-ext.h"
#include "tvc-module-frame.h"

#include <obs.hpp>

#include <QJsonDocument>
#include <QJsonObject>
#include <QVariantMap>

#include <cstring>

namespace {

// Both tables are indexed by the stored setting, 0 to 3, so their order must match the values of
// template_list and timer_type. propertiesEditEnd() checks the range before it reads them.
const char *const kTemplateNames[] = {"basic", "round", "flip", "message"};
const char *const kTypeNames[] = {"clock", "liveTimer", "countDown", "countUp"};

QString text(const char *key)
{
    return QString::fromUtf8(tvc::plugin::text(key));
}

// A label with a red asterisk after it.
std::string marked(const char *key)
{
    // Returned by value, so a caller may pass c_str() straight into a call, but must not keep that
    // pointer beyond the statement.
    return QStringLiteral("<html><head/><body><p style='white-space: pre-wrap;'>%1<span "
                          "style='color:#c34151;font-weight:normal;'>*</span></p></body></html>")
        .arg(text(key))
        .toStdString();
}

// For the button callbacks, which find the timer through the parameter that properties() stored in
// the property list.
timer_source *timerOf(obs_properties_t *props)
{
    return static_cast<timer_source *>(tvc_properties_get_param(props));
}

// For the modified callbacks, which get the timer as the private pointer they were registered
// with.
timer_source *timerOfPriv(void *priv)
{
    return static_cast<timer_source *>(priv);
}

// Trimmed, so a caption made of spaces counts as empty.
QString trimmedSetting(obs_data_t *settings, const char *key)
{
    return QString::fromUtf8(obs_data_get_string(settings, key)).trimmed();
}

// Just the message template (3) shows captions, and just those of the current type have to be
// filled in. For a countdown with text_start "Soon" and a blank text_stop the result is false, and
// the OK button is disabled.
bool captionsComplete(obs_data_t *settings)
{
    if (obs_data_get_int(settings, "template_list") != 3)
        return true;
    switch (obs_data_get_int(settings, "timer_type")) {
    case TIMER_CLOCK: return !trimmedSetting(settings, "text_current").isEmpty();
    case TIMER_LIVE: return !trimmedSetting(settings, "text_stream").isEmpty();
    case TIMER_COUNTDOWN:
        return !trimmedSetting(settings, "text_start").isEmpty() && !trimmedSetting(settings, "text_stop").isEmpty();
    case TIMER_STOPWATCH: return !trimmedSetting(settings, "text_stopwatch").isEmpty();
    default: return true;
    }
}

// A row that is not in the list is skipped without an error.
void setVisible(obs_properties_t *props, const char *name, bool visible)
{
    if (obs_property_t *p = obs_properties_get(props, name))
        obs_property_set_visible(p, visible);
}

// Returning true makes the window show the new set of rows.
bool tabChanged(void *priv, obs_properties_t *props, obs_property_t *, obs_data_t *settings)
{
    timerOfPriv(priv)->applyVisibility(props, settings);
    return true;
}

// Returns false because typing affects the OK button and no row; a refresh at every keystroke
// would gain nothing.
bool textChanged(void *priv, obs_properties_t *, obs_property_t *, obs_data_t *settings)
{
    timerOfPriv(priv)->applyOkRule(settings);
    return false;
}

bool templateChanged(void *priv, obs_properties_t *props, obs_property_t *p, obs_data_t *settings)
{
    // A refresh runs the callback without a choice by the user. Going on would reset the style and
    // lose the user's colours.
    if (tvc_property_callback_is_refresh(p))
        return false;
    timer_source *self = timerOfPriv(priv);
    self->applyOkRule(settings);
    self->styleReset(settings);
    // The row is shared: with the round template it picks the background, with flip the colour of
    // the text.
    if (obs_property_t *colours = obs_properties_get(props, "list_corlors"))
        obs_property_set_description(colours, obs_data_get_int(settings, "template_list") == 1
                                                  ? tvc::plugin::text("timer.background.color.title")
                                                  : tvc::plugin::text("timer.text.color"));
    // The rows of another template show, and the reset values with them.
    self->applyVisibility(props, settings);
    return true;
}

bool typeChanged(void *priv, obs_properties_t *props, obs_property_t *p, obs_data_t *settings)
{
    if (tvc_property_callback_is_refresh(p))
        return false;
    timer_source *self = timerOfPriv(priv);
    // A new type ends what the old one was doing: the preview falls silent and the timer goes idle
    // before the OK rule, the hotkeys and the rows are worked out for the new type.
    self->touch();
    self->stopPreview();
    self->setTimerState(TIMER_IDLE, true, false);
    self->applyOkRule(settings);
    self->setHotkeyFlags();
    self->applyVisibility(props, settings);
    return true;
}

bool durationChanged(void *priv, obs_properties_t *props, obs_property_t *p, obs_data_t *)
{
    if (tvc_property_callback_is_refresh(p) || !obs_properties_get(props, "control_group"))
        return false;
    timer_source *self = timerOfPriv(priv);
    self->touch();
    // A changed duration ends a running, paused or finished count, and the page is told. While
    // idle there is nothing to end, and just the start button may need a change.
    if (self->state() != TIMER_IDLE) {
        self->setTimerState(TIMER_IDLE, false, true);
        self->sendControl();
        return false;
    }
    obs_property_t *group = obs_properties_get(props, "control_group");
    // Item 0 is the start button, the first one that properties() adds to the group.
    const bool enabled = obs_property_button_group_item_enable(group, 0);
    const bool positive = self->countdownSeconds() > 0;
    // Needed when the total crosses zero: from 0 to 5 seconds the button is still disabled while
    // positive is true. Between 5 and 10 seconds nothing changes. The work is queued, so the
    // buttons are not updated from within this callback.
    if (enabled != positive)
        self->queue([self]() { self->setTimerState(TIMER_IDLE, true, true); });
    return false;
}

bool listenChanged(void *priv, obs_properties_t *props, obs_property_t *p, obs_data_t *settings)
{
    if (tvc_property_callback_is_refresh(p))
        return false;
    return timerOfPriv(priv)->listenToggled(props, p, settings);
}

bool startClicked(obs_properties_t *props, obs_property_t *, void *)
{
    timer_source *self = timerOf(props);
    if (!self)
        return false;
    self->touch();
    // Indexed by the current state, which must be 0 to 4: idle goes to counting, counting to
    // paused, paused to resumed, resumed to counting, and finished back to idle. A new state needs
    // an entry here.
    const int32_t next[] = {TIMER_COUNTING, TIMER_PAUSED, TIMER_RESUMED, TIMER_COUNTING, TIMER_IDLE};
    // The state moves first, because sendControl() takes no argument and has to work from the
    // timer's own state.
    self->setTimerState(next[self->state()], false, true);
    self->sendControl();
    return true;
}

// Goes to idle from whatever state the timer is in; for a stopwatch the same button is labelled as
// the reset.
bool cancelClicked(obs_properties_t *props, obs_property_t *, void *)
{
    timer_source *self = timerOf(props);
    if (!self)
        return false;
    self->touch();
    self->setTimerState(TIMER_IDLE, false, true);
    self->sendControl();
    return true;
}

// Sets the callback and asks the window to leave it out when it merely refreshes. The callbacks
// registered here also test for a refresh themselves.
void ignoreRefresh(obs_property_t *p, obs_property_modified2_t callback, timer_source *self)
{
    obs_property_set_modified_callback2(p, callback, self);
    obs_property_set_ignore_callback_when_refresh(p, true);
}

// Korean is matched with and without its region. Languages other than Korean and Japanese get the
// English picture.
QString messageImage()
{
    if (tvc_is_match_current_language(QStringLiteral("ko-KR")) || tvc_is_match_current_language(QStringLiteral("ko")))
        return QStringLiteral(":/images/timer-source/Message_Ko.png");
    if (tvc_is_match_current_language(QStringLiteral("ja-JP")))
        return QStringLiteral(":/images/timer-source/Message_Ja.png");
    return QStringLiteral(":/images/timer-source/Message_En.png");
}

} // namespace

// Builds the rows in the order in which the window shows them; the test of the rows compares that
// order. The caller owns the returned list and destroys it.
obs_properties_t *timer_source::properties()
{
    obs_properties_t *props = obs_properties_create();
    // The null destroy function leaves the timer's lifetime alone when the list is destroyed.
    tvc_properties_set_param(props, this, nullptr);

    obs_property_set_modified_callback2(obs_properties_add_tm_tab(props, "tab"), tabChanged, this);

    // Two rows of two: four thumbnails of 157 px do not fit one row of the window here.
    obs_property_t *templates = obs_properties_add_image_group(props, "template_list", "", 2, 2, 4);
    obs_property_add_flags(templates, TVC_PROPERTY_FLAG_NO_LABEL);
    // The position of an item is the value stored in template_list: 0 basic, 1 round, 2 flip, 3
    // message.
    const std::pair<const char *, QString> templateItems[] = {
        {"template_btn_one", QStringLiteral(":/images/timer-source/Basic.png")},
        {"template_btn_two", QStringLiteral(":/images/timer-source/Round.png")},
        {"template_btn_three", QStringLiteral(":/images/timer-source/Flip.png")},
        {"template_btn_four", messageImage()},
    };
    long long value = 0;
    for (const auto &[name, image] : templateItems)
        obs_property_image_group_add_item(templates, name, image.toUtf8().constData(), value++, nullptr);
    ignoreRefresh(templates, templateChanged, this);

    // The items stand in the order of the type values: 0 clock, 1 live timer, 2 countdown, 3
    // stopwatch.
    obs_property_t *types = obs_properties_add_bool_group(props, "timer_type", marked("timer.clock.type").c_str());
    for (const char *key : {"timer.type.current.time", "timer.type.live.time", "timer.type.timer.time",
                            "timer.type.stopwatch.time"})
        obs_properties_add_bool_group_item(types, tvc::plugin::text(key), nullptr, 1, nullptr);
    ignoreRefresh(types, typeChanged, this);
    obs_properties_add_h_line(props, "line_timerType", "");

    // The ranges allow up to 99:59:59, which is 359999 seconds. A total of 0 can be entered too;
    // the start button is then disabled.
    obs_property_t *duration = obs_properties_add_int_group(props, "timer_checkbox_group", marked("timer.timer.time").c_str());
    obs_properties_add_int_group_item(duration, "checkbox_hour", tvc::plugin::text("timer.h"), 0, 99, 1);
    obs_properties_add_int_group_item(duration, "checkbox_minute", tvc::plugin::text("timer.m"), 0, 59, 1);
    obs_properties_add_int_group_item(duration, "checkbox_second", tvc::plugin::text("timer.s"), 0, 59, 1);
    ignoreRefresh(duration, durationChanged, this);

    obs_property_t *listen = obs_properties_add_timer_list_Listen(props, "listen_list", marked("timer.when.timer.ends").c_str());
    // The list shows the sound's text and stores its file name, which listenToggled() looks up in
    // the page's media folder.
    for (const timer_sound &sound : timer_sounds())
        obs_property_list_add_string(listen, sound.text.toUtf8().constData(), sound.file.toUtf8().constData());
    const char *stored = obs_data_get_string(m_settings, "listen_list");
    obs_property_set_enabled(listen, stored && *stored);
    ignoreRefresh(listen, listenChanged, this);

    // Taken once, so texts and enabled flags of both buttons belong to the same state.
    const timer_buttons b = buttons();
    obs_property_t *control = obs_properties_add_button_group(props, "control_group", tvc::plugin::text("timer.clock.control.title"));
    obs_property_add_flags(control, TVC_PROPERTY_FLAG_FIXED_NAMES);
    // The start button must stay first: the highlight below and durationChanged() address it as
    // item 0.
    obs_property_button_group_add_item(control, "timer_start", b.start_text.toUtf8().constData(), b.start_enabled,
                                       startClicked);
    obs_property_button_group_add_item(control, "timer_stop", b.cancel_text.toUtf8().constData(), b.cancel_enabled,
                                       cancelClicked);
    obs_property_button_group_set_item_highlight(control, 0, m_state != TIMER_IDLE);
    obs_properties_add_label_tip(props, "control_tip", tvc::plugin::text("timer.timer.control.tip"));
    obs_properties_add_label_tip(props, "stopwatch_tip", tvc::plugin::text("timer.timer.stopwatch.tip"));
    obs_properties_add_h_line(props, "line_timerControl", "");

    // The number is the longest caption allowed, 15 characters for the clock and 11 for the
    // others. It also goes into the placeholder, so the hint agrees with the limit.
    const std::pair<const char *, std::pair<const char *, int>> captions[] = {
        {"text_current", {"timer.text", 15}},   {"text_stream", {"timer.text", 11}},
        {"text_start", {"timer.starting.text", 11}}, {"text_stop", {"timer.ending.text", 11}},
        {"text_stopwatch", {"timer.text", 11}},
    };
    for (const auto &[name, label] : captions) {
        obs_property_t *caption = tvc_properties_add_text_limited(props, name, marked(label.first).c_str(), label.second);
        obs_property_set_placeholder(caption, text("timer.placeholder").arg(label.second).toUtf8().constData());
        obs_property_set_modified_callback2(caption, textChanged, this);
    }

    obs_properties_add_font_simple(props, "font_famliy", tvc::plugin::text("timer.font"));
    obs_properties_add_color(props, "font_color", tvc::plugin::text("timer.text.color"));
    obs_properties_add_color_checkbox(props, "bg_color", tvc::plugin::text("timer.background.color.title"));
    // templateChanged() switches this title when the user picks a template, but a newly built list
    // has to start with the right one.
    const bool round = obs_data_get_int(m_settings, "template_list") == 1;
    obs_property_t *coloursA = obs_properties_add_image_group(
        props, "list_corlors",
        round ? tvc::plugin::text("timer.background.color.title") : tvc::plugin::text("timer.text.color"), 1, 13, 3);
    for (const timer_colour &row : timer_colours_a())
        obs_property_image_group_add_item(coloursA, row.name.toUtf8().constData(), row.image.toUtf8().constData(), 0,
                                          nullptr);
    obs_property_t *coloursB = obs_properties_add_image_group(props, "list_corlors_4",
                                                              tvc::plugin::text("timer.background.color.title"), 1, 13, 3);
    for (const timer_colour &row : timer_colours_b())
        obs_property_image_group_add_item(coloursB, row.name.toUtf8().constData(), row.image.toUtf8().constData(), 0,
                                          nullptr);
    // The percentage reaches the page as a fraction, for example 55 as 0.55.
    obs_properties_add_int_slider(props, "opacity_bar", tvc::plugin::text("timer.transparency"), 0, 100, 1);
    obs_properties_add_h_line(props, "line_font", "");
    // The rows were added without regard to the settings; this hides those that do not fit the
    // stored page, template and type.
    applyVisibility(props, m_settings);
    return props;
}

// Sets rows both visible and hidden, so the outcome depends on the three settings and not on what
// was shown before. With tab 1, template 3 and type 2, for example, the duration, the sound, the
// buttons, two captions and the gradient list show.
void timer_source::applyVisibility(obs_properties_t *props, obs_data_t *settings)
{
    const bool s = obs_data_get_int(settings, "tab") != 0;
    const int64_t t = obs_data_get_int(settings, "template_list");
    const int64_t y = obs_data_get_int(settings, "timer_type");
    setVisible(props, "template_list", !s);
    for (const char *name : {"timer_type", "line_timerType"})
        setVisible(props, name, s);
    for (const char *name : {"timer_checkbox_group", "listen_list", "control_tip"})
        setVisible(props, name, s && y == TIMER_COUNTDOWN);
    for (const char *name : {"control_group", "line_timerControl"})
        setVisible(props, name, s && (y == TIMER_COUNTDOWN || y == TIMER_STOPWATCH));
    setVisible(props, "stopwatch_tip", s && y == TIMER_STOPWATCH);
    setVisible(props, "text_current", s && t == 3 && y == TIMER_CLOCK);
    setVisible(props, "text_stream", s && t == 3 && y == TIMER_LIVE);
    for (const char *name : {"text_start", "text_stop"})
        setVisible(props, name, s && t == 3 && y == TIMER_COUNTDOWN);
    setVisible(props, "text_stopwatch", s && t == 3 && y == TIMER_STOPWATCH);
    for (const char *name : {"font_famliy", "font_color", "bg_color"})
        setVisible(props, name, s && t == 0);
    setVisible(props, "list_corlors", s && (t == 1 || t == 2));
    setVisible(props, "list_corlors_4", s && t == 3);
    // A template outside 0 to 3, as a scene file may hold, gets no style rows.
    for (const char *name : {"opacity_bar", "line_font"})
        setVisible(props, name, s && t >= 0 && t <= 3);
    // Countdown and stopwatch share this group, so its title is replaced with the type.
    if (obs_property_t *control = obs_properties_get(props, "control_group"))
        obs_property_set_description(control, y == TIMER_STOPWATCH ? marked("timer.stopwatch.control.title").c_str()
                                                                   : tvc::plugin::text("timer.clock.control.title"));
}

void timer_source::applyOkRule(obs_data_t *settings)
{
    obs_source_properties_view_ok_button_enable(m_source, captionsComplete(settings));
}

void timer_source::propertiesEditStart()
{
    // The mark starts clear, so propertiesEditEnd() can tell whether this window changed the
    // timer. The queued call sets the current state again without changing it.
    m_touched = false;
    m_editing = true;
    queue([this]() { setTimerState(m_state, true, true); });
}

void timer_source::propertiesEditEnd(bool accepted)
{
    // A close without an open before it, or a second close, does nothing.
    if (!m_editing)
        return;
    m_editing = false;
    if (!m_settings)
        return;
    // Captions left blank get their default text in the program's language, with or without OK, so
    // the message template does not show an empty line.
    if (obs_data_get_int(m_settings, "template_list") == 3) {
        const std::pair<const char *, const char *> defaults[] = {
            {"text_current", "timer.current.type.text"}, {"text_stream", "timer.stream.type.text"},
            {"text_start", "timer.timer.type.text.start"}, {"text_stop", "timer.timer.type.text.stop"},
            {"text_stopwatch", "timer.stopwatch.type.text"},
        };
        const int64_t type = timerType();
        for (const auto &[key, defaultKey] : defaults) {
            // Limited to the captions of the current type; blank ones of other types stay blank
            // until their type is in use at a close.
            const bool ofType = (type == TIMER_CLOCK && !std::strcmp(key, "text_current")) ||
                                (type == TIMER_LIVE && !std::strcmp(key, "text_stream")) ||
                                (type == TIMER_COUNTDOWN && (!std::strcmp(key, "text_start") || !std::strcmp(key, "text_stop"))) ||
                                (type == TIMER_STOPWATCH && !std::strcmp(key, "text_stopwatch"));
            if (ofType && trimmedSetting(m_settings, key).isEmpty())
                obs_data_set_string(m_settings, key, tvc::plugin::text(defaultKey));
        }
        // Sent after the defaults are filled in, so the page shows them at once.
        sendSetting();
    }
    if (accepted) {
        const int64_t templ = obs_data_get_int(m_settings, "template_list");
        const int64_t type = timerType();
        OBSDataAutoRelease font = obs_data_get_obj(m_settings, "font_famliy");
        // The colours are read back from the page's message, where a row number or a libobs colour
        // has already become the text the page uses.
        const QJsonObject message = QJsonDocument::fromJson(settingMessage().toUtf8()).object().value("data").toObject();
        // Template and type may come from a scene file, so values outside the tables are reported
        // as "basic" and "clock".
        tvc_send_analog(10, QVariantMap{
                                {QStringLiteral("templateId"), templ >= 0 && templ <= 3 ? kTemplateNames[templ] : "basic"},
                                {QStringLiteral("clockType"), type >= 0 && type <= 3 ? kTypeNames[type] : "clock"},
                                {QStringLiteral("fontFamily"), QString::fromUtf8(obs_data_get_string(font, "font-family"))},
                                {QStringLiteral("fontColor"), message.value("color").toString()},
                                {QStringLiteral("bgColor"), message.value("background").toString()},
                                {QStringLiteral("hasBgColor"), message.value("hasBackground").toBool()},
                            });
    } else if (m_touched && m_state != TIMER_IDLE) {
        // Reached when the window closes without OK after the user touched the timer and it is not
        // idle. A count that was running before and was left alone goes on.
        setTimerState(TIMER_IDLE, false, false);
        sendControl();
    }
    // Done for both ways of closing, so the preview does not play on after the window is gone.
    releasePreview();
}
