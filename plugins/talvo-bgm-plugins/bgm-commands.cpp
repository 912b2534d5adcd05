// The source commands and queries of a background-music source, by "method".
#include "bgm-source.h"

#include "obs-ext.h"

#include <obs.hpp>

#include <cstring>

namespace {

// Both parts are compared because the list may hold the same music under two duration types. The
// caller holds state_mutex.
bool isSelection(bgm_source_context *ctx, const std::string &music, const std::string &type)
{
    return music == ctx->selected_music && type == ctx->selected_duration_type;
}

// Starts a new random pass. With random play on, the selected item counts as already played, so it
// is not picked again at once. The key must be built like item.key(), which randomPool looks up in
// this set. The caller holds state_mutex.
void addSelectedKey(bgm_source_context *ctx, bool random)
{
    ctx->played_keys.clear();
    if (random && !ctx->selected_music.empty() && !ctx->selected_duration_type.empty())
        ctx->played_keys.insert(ctx->selected_music + ctx->selected_duration_type);
}

} // namespace

// Runs one command on the source. The result is true in all cases, also for an unknown method, so
// it says nothing about success.
bool bgm_set_private_data(void *data, obs_data_t *command)
{
    auto *ctx = static_cast<bgm_source_context *>(data);
    if (!ctx || !command)
        return true;
    const char *method = obs_data_get_string(command, "method");
    OBSDataAutoRelease priv = obs_source_get_private_settings(ctx->source);

    if (strcmp(method, "bgm_play") == 0) {
        std::lock_guard<std::mutex> lock(ctx->state_mutex);
        // Stores the item's fields in the private settings and starts nothing; select_for_play
        // reads them there as the new selection.
        write_item(priv, read_item(command));
    } else if (strcmp(method, "bgm_insert_playlist") == 0) {
        OBSDataArrayAutoRelease items = obs_data_get_array(command, "play list");
        if (items) {
            std::lock_guard<std::mutex> lock(ctx->state_mutex);
            insert_items(ctx, items);
        }
    } else if (strcmp(method, "bgm_remove") == 0) {
        const std::string music = obs_data_get_string(command, "remove_url");
        const std::string type = obs_data_get_string(command, "duration_type");
        if (music.empty())
            return true;
        bool selected = false;
        {
            std::lock_guard<std::mutex> lock(ctx->state_mutex);
            selected = isSelection(ctx, music, type);
            if (selected) {
                // Remembered so that bgm_next and finish_without_next can tell that the selection
                // is being removed, and end playback when no other item can follow.
                ctx->removed_music = music;
                ctx->removed_duration_type = type;
            }
        }
        // While the item is still in the list, so that the one after it follows.
        if (selected)
            obs_source_media_next(ctx->source);
        std::lock_guard<std::mutex> lock(ctx->state_mutex);
        remove_item(ctx, music, type);
    } else if (strcmp(method, "bgm_row_changed") == 0) {
        std::lock_guard<std::mutex> lock(ctx->state_mutex);
        move_item(ctx, obs_data_get_int(command, "src_index"), obs_data_get_int(command, "dest_index"));
    } else if (strcmp(method, "bgm_loop") == 0) {
        std::lock_guard<std::mutex> lock(ctx->state_mutex);
        obs_data_set_bool(priv, "is_loop", obs_data_get_bool(command, "is_loop"));
        // A change of the loop setting begins a new random pass, as a change of the play mode
        // does.
        addSelectedKey(ctx, obs_data_get_bool(priv, "random play"));
    } else if (strcmp(method, "bgm_play_mode") == 0) {
        std::lock_guard<std::mutex> lock(ctx->state_mutex);
        // Both flags are stored as given. bgm_next and bgm_previous look at "play in order" first,
        // so it wins when both are set, and a random pick is made when neither is.
        const bool random = obs_data_get_bool(command, "random play");
        obs_data_set_bool(priv, "play in order", obs_data_get_bool(command, "play in order"));
        obs_data_set_bool(priv, "random play", random);
        addSelectedKey(ctx, random);
    } else if (strcmp(method, "bgm_disable") == 0) {
        {
            std::lock_guard<std::mutex> lock(ctx->state_mutex);
            ctx->disabled_music = obs_data_get_string(command, "music");
            ctx->disabled_duration_type = obs_data_get_string(command, "duration_type");
            // The item stays in the list and is just marked; the pair kept above lets
            // finish_without_next stop the source when the disabled item was the selected one and
            // nothing follows.
            disable_item(ctx, ctx->disabled_music, ctx->disabled_duration_type);
            sync_play_list(ctx);
        }
        obs_source_media_next(ctx->source);
    } else if (strcmp(method, "bgm_enable") == 0) {
        OBSDataArrayAutoRelease pairs = obs_data_get_array(command, "urls");
        std::lock_guard<std::mutex> lock(ctx->state_mutex);
        enable_items(ctx, pairs);
        sync_play_list(ctx);
    } else if (strcmp(method, "bgm_update_cover_path") == 0) {
        std::lock_guard<std::mutex> lock(ctx->state_mutex);
        set_cover_path(ctx, obs_data_get_string(command, "music"), obs_data_get_string(command, "duration_type"),
                       obs_data_get_string(command, "cover_path"));
        sync_play_list(ctx);
    } else if (strcmp(method, "bgm_get_opening") == 0) {
        // Removes the front entry of the select queue, which lets bgm_feed_play_source take the
        // next one. It needs no state_mutex, since the queue has a mutex of its own.
        pop_opening(ctx);
    }
    return true;
}

// The query object is both question and answer: the results are written into it.
void bgm_get_private_data(void *data, obs_data_t *query)
{
    auto *ctx = static_cast<bgm_source_context *>(data);
    if (!ctx || !query)
        return;
    OBSDataAutoRelease priv = obs_source_get_private_settings(ctx->source);
    std::lock_guard<std::mutex> lock(ctx->state_mutex);
    // A list that is still empty is read from the private settings on demand.
    if (ctx->playlist.empty())
        load_play_list(ctx);
    if (strcmp(obs_data_get_string(query, "method"), "get_select_url") == 0) {
        bgm_item selected;
        bool found = false;
        for (const bgm_item &item : ctx->playlist)
            if (item.same(ctx->selected_music, ctx->selected_duration_type)) {
                selected = item;
                found = true;
            }
        // Without a selected item in the list, the answer is the item the play source has opened,
        // or an empty item when there is none.
        write_item(query, found ? selected : current_item(ctx));
        return;
    }
    // Any other method gets the full answer, and the field is overwritten to say which one it is.
    obs_data_set_string(query, "method", "get_current_url");
    write_item(query, current_item(ctx));
    obs_data_set_bool(query, "is_show", ctx->is_show);
    for (const char *key : {"is_loop", "play in order", "random play"})
        obs_data_set_bool(query, key, obs_data_get_bool(priv, key));
    // The query takes its own reference to the array, so this one can be dropped at the end of the
    // scope.
    OBSDataArrayAutoRelease list = playlist_array(ctx);
    obs_data_set_array(query, "play list", list);
}
