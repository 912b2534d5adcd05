#pragma once
// talvo_timer_source: a clock, a live-broadcast timer, a countdown or a stopwatch. The source
// draws nothing itself: a private browser-source child shows the timer's page, which the source
// drives with "setting" and "control" messages and which reports back what it did; the page is
// rendered into the source's texture. The object lives on the application's thread, where the
// calls queued by libobs's threads run.

#include <obs-module.h>

#include "tvc-frontend-api.h"

#include <QObject>
#include <QString>
#include <QThread>

#include <atomic>
#include <functional>
#include <mutex>

class AudioConvertThread;

// The control state; its action name is what the page's control message carries.
enum timer_state : int32_t {
    TIMER_IDLE = 0,     // "cancel"
    TIMER_COUNTING = 1, // "start"
    TIMER_PAUSED = 2,   // "pause"
    TIMER_RESUMED = 3,  // "resume"
    TIMER_FINISHED = 4, // "stop"
};

enum timer_type : int64_t {
    TIMER_CLOCK = 0,
    TIMER_LIVE = 1,
    TIMER_COUNTDOWN = 2,
    TIMER_STOPWATCH = 3,
};

// The start and cancel buttons as the state and the settings make them.
struct timer_buttons {
    QString start_text;
    QString cancel_text;
    bool start_enabled = true;
    bool cancel_enabled = false;
    bool start_highlight = false;
};

class timer_source : public QObject {
public:
    timer_source(obs_data_t *settings, obs_source_t *source);
    ~timer_source() override;

    // libobs's callbacks and slots.
    void destroy();
    uint32_t width() const;
    uint32_t height() const;
    void videoTick();
    void videoRender();
    bool setPrivateData(obs_data_t *command);
    void getPrivateData(obs_data_t *query);
    void propertiesEditStart();
    void propertiesEditEnd(bool accepted);
    obs_properties_t *properties();

    void setTimerState(int32_t next, bool force, bool refresh);
    void applyAction(const char *action);
    void sendSetting();
    void sendControl();
    void onUpdate();
    void onWebMessage(const QString &text);
    void resetToDefaults();

    // The setting and control messages as they are sent (compact JSON).
    QString settingMessage();
    QString controlMessage();
    timer_buttons buttons();

    // ---- the properties window (timer-properties.cpp)
    void applyVisibility(obs_properties_t *props, obs_data_t *settings);
    void applyOkRule(obs_data_t *settings);
    void setHotkeyFlags();
    void styleReset(obs_data_t *settings);

    // ---- audio (timer-audio.cpp)
    void startConvertThread();
    void stopPreview();
    void releasePreview();
    bool listenToggled(obs_properties_t *props, obs_property_t *prop, obs_data_t *settings);
    static void pageAudio(void *param, obs_source_t *page, const audio_data *audio, bool muted);
    static void previewStateChanged(void *param, calldata_t *cd);

    int64_t timerType();
    int64_t countdownSeconds();
    int32_t state() const { return m_state; }
    obs_source_t *source() const { return m_source; }
    obs_source_t *pageChild() const { return m_page.load(); }
    obs_source_t *previewChild() const { return m_preview; }
    bool editing() const { return m_editing; }
    void touch() { m_touched = true; }

    // Queues the work to the object's thread; it is dropped once the source is destroyed.
    void queue(std::function<void()> work);

private:
    void createPage();
    static void sourceNotify(void *param, calldata_t *cd);
    static void webReceive(void *param, calldata_t *cd);
    static void frontendEvent(enum obs_frontend_event event, void *param);
    static void hotkey(void *param, obs_hotkey_id id, obs_hotkey_t *key, bool pressed);

    obs_source_t *m_source;
    obs_data_t *m_settings;
    gs_texture_t *m_texture = nullptr;
    std::atomic<obs_source_t *> m_page{nullptr};
    obs_source_t *m_preview = nullptr;
    obs_hotkey_id m_startHotkey = OBS_INVALID_HOTKEY_ID;
    obs_hotkey_id m_cancelHotkey = OBS_INVALID_HOTKEY_ID;
    std::atomic<int32_t> m_state{TIMER_IDLE};
    std::atomic<bool> m_touched{false};
    std::atomic<bool> m_editing{false};
    AudioConvertThread *m_convert = nullptr;
    // Held by queued work while it runs, and by destroy, which closes the object.
    std::mutex m_lifeMutex;
    bool m_closed = false;
};

// The convert thread of the page's audio: its own event loop, on which the output calls run.
class AudioConvertThread : public QThread {
public:
    AudioConvertThread();

protected:
    void run() override;
};

// New objects of the basic template's default font {"font-family", "font-weight"} and background
// {"color_val", "is_enable"}.
obs_data_t *timer_default_font();
obs_data_t *timer_default_background();

// The page's address: data/talvo-studio/timer_clock/ under the program's folder.
QString timer_page_folder();
