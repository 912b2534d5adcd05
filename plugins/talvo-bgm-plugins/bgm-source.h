#pragma once
// talvo_bgm_source: a background-music player. It keeps a playlist, plays one item at a time
// through a private stock media source (the play source), passes that child's audio on as its
// own and composes a 734 x 242 card about the playing item (cover, title, producer).
//
// Threads: the host's (commands, properties, media calls), libobs's graphics thread (tick,
// render, deferred updates) and the thread that raises the play source's media signals. The
// playlist, the markers, the selection and the played keys share `state_mutex`, which is never
// held across a libobs call that may wait on another thread or come back into the source; the
// select queue has `select_mutex` of its own, and the play source's input, which the tick feeds
// and the media signals' thread empties, `input_mutex`.

#include <obs-module.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <vector>

struct bgm_item {
    std::string title;
    std::string duration_type;
    std::string producer;
    std::string music;
    std::string duration;
    std::string cover_path;
    std::string group;
    bool is_local_file = false;
    bool is_disable = false;
    bool is_current = false;
    bool has_cover = false;

    bool same(const std::string &otherMusic, const std::string &otherType) const
    {
        return music == otherMusic && duration_type == otherType;
    }
    std::string key() const { return music + duration_type; }
};

struct select_entry {
    std::string music;
    std::string duration_type;
    bool is_local_file = false;
    bool taken = false;
};

// One of the card's three layers.
struct bgm_layer {
    obs_source_t *image_child = nullptr;   // cover layer: the private image source
    obs_source_t *display_source = nullptr; // owned text source, or the cover (image child or play source)
    gs_texture_t *texture = nullptr;
    gs_texture_t *mask_texture = nullptr;
    int x = 0, y = 0, w = 0, h = 0;
    uint32_t source_width = 0, source_height = 0;
};

struct bgm_source_context {
    // Made by the first update on the graphics thread, read from any thread.
    std::atomic<obs_source_t *> play_source{nullptr};
    obs_source_t *source = nullptr;
    obs_source_t *name_scroll_filter = nullptr;
    obs_source_t *producer_scroll_filter = nullptr;
    bgm_layer name_layer;
    bgm_layer producer_layer;
    bgm_layer cover_layer;
    gs_texture_t *output_texture = nullptr;
    uint32_t width = 734;
    uint32_t height = 242;
    gs_vertbuffer_t *circle_vbuffer = nullptr;
    gs_vertbuffer_t *square_vbuffer = nullptr;
    gs_effect_t *mask_effect = nullptr;
    bool mask_drawn = false;
    bool mask_failed = false;

    // ---- under state_mutex
    std::mutex state_mutex;
    std::string title, producer;
    std::string selected_music, selected_duration_type;
    std::string removed_music, removed_duration_type;
    std::string disabled_music, disabled_duration_type;
    std::string current_music, current_duration_type;
    bool stopped = false;
    std::set<std::string> played_keys;
    std::vector<bgm_item> playlist;

    bool is_show = false;
    bool scene_enable = false;
    bool paused_by_deactivate = false;
    std::string font_face;

    std::deque<select_entry> select_queue;
    std::mutex select_mutex;
    std::mutex input_mutex;
};

// ---- the source (bgm-source.cpp)
obs_source_info bgm_source_info();
bool bgm_media_is_update_done(void *data);
obs_data_t *bgm_get_props_params(void *data);
// The play source's state as the host sees it (with opening and error).
obs_media_state bgm_media_state(bgm_source_context *ctx);
// obs_source_media_state_changed on the source.
void bgm_notify(bgm_source_context *ctx);
// "media_state_changed" on the source with the play source's state that the change was about: by
// the time a handler reads the state, a short opening may be over.
void bgm_notify_state(bgm_source_context *ctx, obs_media_state state);

// ---- the playlist and what plays (bgm-playlist.cpp)
// The select queue; each holds select_mutex for its whole run.
void push_select(bgm_source_context *ctx, const select_entry &entry);
bool take_select(bgm_source_context *ctx, select_entry *entry);
select_entry peek_select(bgm_source_context *ctx);
select_entry pop_select(bgm_source_context *ctx);
// pop_select, logged: the entry the play source is opening leaves the queue.
void pop_opening(bgm_source_context *ctx);

bgm_item read_item(obs_data_t *data);
void write_item(obs_data_t *data, const bgm_item &item);

// Lookups and edits of the playlist and its mirror: the caller holds state_mutex.
bgm_item current_item(bgm_source_context *ctx);
void mark_current(bgm_source_context *ctx, const std::string &music, const std::string &type);
bgm_item first_enabled_item(bgm_source_context *ctx);
bgm_item last_enabled_item(bgm_source_context *ctx);
bgm_item next_in_order(bgm_source_context *ctx, bool loop);
bgm_item previous_in_order(bgm_source_context *ctx, bool loop);
// Adds to and may clear played_keys.
bgm_item random_pick(bgm_source_context *ctx, bool loop);
// A new array of the playlist's item objects, in order.
obs_data_array_t *playlist_array(bgm_source_context *ctx);
void sync_play_list(bgm_source_context *ctx);
void load_play_list(bgm_source_context *ctx);
void insert_items(bgm_source_context *ctx, obs_data_array_t *items);
void remove_item(bgm_source_context *ctx, const std::string &music, const std::string &type);
void move_item(bgm_source_context *ctx, long long from, long long to);
void disable_item(bgm_source_context *ctx, const std::string &music, const std::string &type);
void enable_items(bgm_source_context *ctx, obs_data_array_t *pairs);
void set_cover_path(bgm_source_context *ctx, const std::string &music, const std::string &type,
                    const std::string &path);

// What plays: these take state_mutex themselves and call libobs outside it.
void select_for_play(bgm_source_context *ctx);
void bgm_feed_play_source(bgm_source_context *ctx);
void bgm_play_source_state_changed(bgm_source_context *ctx, obs_media_state state);
void bgm_next(bgm_source_context *ctx);
void bgm_previous(bgm_source_context *ctx);
// The next candidate was empty: stop, reset or leave playback by the source's state.
void finish_without_next(bgm_source_context *ctx);
void reset_selection(bgm_source_context *ctx);

// ---- the commands (bgm-commands.cpp)
bool bgm_set_private_data(void *data, obs_data_t *command);
void bgm_get_private_data(void *data, obs_data_t *query);

// ---- the card (bgm-card.cpp)
std::string bgm_pick_font_face();
void bgm_update_card_sources(bgm_source_context *ctx);
void bgm_compose_card(bgm_source_context *ctx);
void bgm_render_card(bgm_source_context *ctx);
void bgm_destroy_card(bgm_source_context *ctx);
// The cover's file name for a network item's cover path (its last segment); the default picture
// for an empty path or one whose last segment is empty, "." or "..".
std::string bgm_cover_file_name(const std::string &cover_path);
