// The playlist of a background-music source and what it plays: the select queue, the selection,
// next and previous in order or at random, the ends of items and the play source's states.
#include "bgm-source.h"

#include "obs-ext.h"
#include "tvc-module-frame.h"

#include <obs.hpp>

#include <algorithm>
#include <random>

namespace {

constexpr size_t kFileNameLength = 261;

// The order must match the field arrays in read_item and write_item, which pair up with this list
// by index. The names are also the keys of stored playlists, so renaming one loses that field in
// saved data.
const char *const kItemStrings[] = {"title", "duration_type", "producer", "music", "duration", "cover_path", "group"};

// The format needs exactly one %s, which receives the file name instead of the whole address. It
// is passed at run time, so the compiler does not check it here.
void logMusic(tvc_log_level_t level, const char *format, const std::string &music)
{
    char name[kFileNameLength];
    os_extract_file_name(music.c_str(), name, sizeof(name));
    tvc::plugin::log(level, __FILE__, __LINE__, format, name);
}

// OPENING does not count as playing: reset_selection therefore clears the selection in that state,
// and finish_without_next has to name it separately.
bool isPlayingOrPaused(obs_media_state state)
{
    return state == OBS_MEDIA_STATE_PLAYING || state == OBS_MEDIA_STATE_PAUSED;
}

// The source's own state, which is the play source's.
obs_media_state sourceState(bgm_source_context *ctx)
{
    return bgm_media_state(ctx);
}

// The items a random pass can still play: enabled and not in played_keys. They are copies, so the
// caller needs state_mutex for this call but not for using the result.
std::vector<bgm_item> randomPool(bgm_source_context *ctx)
{
    std::vector<bgm_item> pool;
    for (const bgm_item &item : ctx->playlist)
        if (!item.is_disable && !ctx->played_keys.count(item.key()))
            pool.push_back(item);
    return pool;
}

bool randomPlay(obs_data_t *priv)
{
    return obs_data_get_bool(priv, "random play");
}

// Writes the candidate as the selection and restarts the source, which plays it.
void playCandidate(bgm_source_context *ctx, const bgm_item &candidate)
{
    {
        OBSDataAutoRelease priv = obs_source_get_private_settings(ctx->source);
        // The lock covers the write alone and is free again before the restart. write_item touches
        // just the item's own keys, so the stored list and the play mode in the same settings
        // stay.
        std::lock_guard<std::mutex> lock(ctx->state_mutex);
        write_item(priv, candidate);
    }
    obs_source_media_restart(ctx->source);
}

} // namespace

// ---- lookups and play order
bgm_item first_enabled_item(bgm_source_context *ctx)
{
    // An item without music stands for "none"; bgm_next and bgm_previous test for that. This and
    // the other lookups expect the caller to hold state_mutex.
    for (const bgm_item &item : ctx->playlist)
        if (!item.is_disable)
            return item;
    return {};
}

bgm_item last_enabled_item(bgm_source_context *ctx)
{
    for (auto it = ctx->playlist.rbegin(); it != ctx->playlist.rend(); ++it)
        if (!it->is_disable)
            return *it;
    return {};
}

// The first enabled item after the current one. In A, B (current), C (disabled), D it is D; after
// D it is A with loop and an empty item without. When nothing is current the scan finds nothing,
// and the loop setting decides as at the list's end. With a single enabled item and loop, the
// result is the current item itself.
bgm_item next_in_order(bgm_source_context *ctx, bool loop)
{
    bool afterCurrent = false;
    for (const bgm_item &item : ctx->playlist) {
        if (!afterCurrent) {
            afterCurrent = item.is_current;
            continue;
        }
        // mark_current flags all entries with the same music and type, so duplicates of the
        // current item are passed over as well.
        if (!item.is_disable && !item.is_current)
            return item;
    }
    return loop ? first_enabled_item(ctx) : bgm_item{};
}

bgm_item previous_in_order(bgm_source_context *ctx, bool loop)
{
    // With no current item the search starts behind the last entry: A, B, C gives C, even without
    // loop.
    size_t end = ctx->playlist.size();
    for (size_t i = 0; i < ctx->playlist.size(); ++i)
        if (ctx->playlist[i].is_current) {
            end = i;
            break;
        }
    // Counting i one above the index keeps the unsigned value from passing below zero; with the
    // first item current the body does not run at all.
    for (size_t i = end; i > 0; --i)
        if (!ctx->playlist[i - 1].is_disable)
            return ctx->playlist[i - 1];
    return loop ? last_enabled_item(ctx) : bgm_item{};
}

// Picks among the items not yet played in this pass. When all have been played, loop starts a new
// pass and no loop returns an empty item, which ends the list.
bgm_item random_pick(bgm_source_context *ctx, bool loop)
{
    std::vector<bgm_item> pool = randomPool(ctx);
    if (pool.empty()) {
        if (!loop)
            return {};
        ctx->played_keys.clear();
        // With A, B and C played and C selected, the new pass starts with C as played and picks
        // from A and B. If A is the sole enabled item it is not put back, as the pool would be
        // empty and looping would stop.
        size_t enabled = 0;
        for (const bgm_item &item : ctx->playlist)
            enabled += item.is_disable ? 0 : 1;
        // The item just played does not open the next pass.
        if (!ctx->selected_music.empty() && enabled > 1)
            ctx->played_keys.insert(ctx->selected_music + ctx->selected_duration_type);
        pool = randomPool(ctx);
        // Still empty when all items are disabled or the list has none.
        if (pool.empty())
            return {};
    }
    std::random_device device;
    std::mt19937 engine(device());
    // Both bounds are included, hence the minus one; the pool is known to hold an item here, so
    // the subtraction cannot wrap.
    std::uniform_int_distribution<size_t> index(0, pool.size() - 1);
    return pool[index(engine)];
}

// Decides what happens when bgm_next finds nothing to play. The order of the cases matters:
// removed selection, stopped or ended, error, disabled selection. If none applies, as when next is
// asked for during the last item, the item simply plays on. Call it without state_mutex.
void finish_without_next(bgm_source_context *ctx)
{
    const obs_media_state state = sourceState(ctx);
    std::unique_lock<std::mutex> lock(ctx->state_mutex);
    if (!ctx->removed_music.empty() && ctx->removed_music == ctx->selected_music &&
        ctx->removed_duration_type == ctx->selected_duration_type) {
        ctx->removed_music.clear();
        ctx->removed_duration_type.clear();
        ctx->played_keys.clear();
        // The mutex is released before reset_selection, here and below, because that function
        // locks it itself and a std::mutex cannot be taken twice by one thread.
        lock.unlock();
        if (isPlayingOrPaused(state) || state == OBS_MEDIA_STATE_OPENING) {
            obs_source_media_stop(ctx->source);
            reset_selection(ctx);
        }
        return;
    }
    if (state == OBS_MEDIA_STATE_STOPPED || state == OBS_MEDIA_STATE_ENDED) {
        lock.unlock();
        reset_selection(ctx);
        lock.lock();
        ctx->played_keys.clear();
        // Marks the list as finished: bgm_play_source_state_changed then answers a further stop or
        // end without asking for a next item. select_for_play clears it.
        ctx->stopped = true;
        lock.unlock();
        bgm_notify(ctx);
        return;
    }
    if (state == OBS_MEDIA_STATE_ERROR) {
        lock.unlock();
        reset_selection(ctx);
        bgm_notify(ctx);
        lock.lock();
        ctx->played_keys.clear();
        return;
    }
    // Reached when the selection is in none of the states above, for example still playing: the
    // item was disabled and nothing can follow it, so it is stopped.
    if (ctx->disabled_music == ctx->selected_music && ctx->disabled_duration_type == ctx->selected_duration_type) {
        ctx->disabled_music.clear();
        ctx->disabled_duration_type.clear();
        ctx->played_keys.clear();
        lock.unlock();
        obs_source_media_stop(ctx->source);
    }
}


// ---- the select queue
void push_select(bgm_source_context *ctx, const select_entry &entry)
{
    std::lock_guard<std::mutex> lock(ctx->select_mutex);
    ctx->select_queue.push_back(entry);
}

// Hands out the front entry once. It stays in the queue, marked as taken, so that the OPENING
// state can still look it up, and it blocks those behind it: with A and B queued the first call
// gives A, and B comes only after pop_select has removed A.
bool take_select(bgm_source_context *ctx, select_entry *entry)
{
    std::lock_guard<std::mutex> lock(ctx->select_mutex);
    if (ctx->select_queue.empty() || ctx->select_queue.front().taken)
        return false;
    ctx->select_queue.front().taken = true;
    *entry = ctx->select_queue.front();
    return true;
}

// Leaves the entry in place; an empty queue gives an entry without music.
select_entry peek_select(bgm_source_context *ctx)
{
    std::lock_guard<std::mutex> lock(ctx->select_mutex);
    return ctx->select_queue.empty() ? select_entry{} : ctx->select_queue.front();
}

select_entry pop_select(bgm_source_context *ctx)
{
    std::lock_guard<std::mutex> lock(ctx->select_mutex);
    if (ctx->select_queue.empty())
        return {};
    select_entry front = ctx->select_queue.front();
    ctx->select_queue.pop_front();
    return front;
}

void pop_opening(bgm_source_context *ctx)
{
    // An empty queue is no error: the popped entry then has no music, and nothing is logged.
    const select_entry popped = pop_select(ctx);
    if (!popped.music.empty())
        logMusic(TVC_LOG_INFO, "bgm: pop select music. url is %s .", popped.music);
}

// ---- items and the playlist
bgm_item read_item(obs_data_t *data)
{
    // Fields missing from the data are read as empty text or false, so an incomplete item can be
    // loaded.
    bgm_item item;
    std::string *fields[] = {&item.title, &item.duration_type, &item.producer, &item.music,
                             &item.duration, &item.cover_path, &item.group};
    for (size_t i = 0; i < 7; ++i)
        *fields[i] = obs_data_get_string(data, kItemStrings[i]);
    item.is_local_file = obs_data_get_bool(data, "is_local_file");
    item.is_disable = obs_data_get_bool(data, "is_disable");
    item.is_current = obs_data_get_bool(data, "is_current");
    item.has_cover = obs_data_get_bool(data, "has_cover");
    return item;
}

// Overwrites the item's eleven keys and leaves others alone, which allows writing into settings
// that also hold the playlist and the play mode.
void write_item(obs_data_t *data, const bgm_item &item)
{
    const std::string *fields[] = {&item.title, &item.duration_type, &item.producer, &item.music,
                                   &item.duration, &item.cover_path, &item.group};
    for (size_t i = 0; i < 7; ++i)
        obs_data_set_string(data, kItemStrings[i], fields[i]->c_str());
    obs_data_set_bool(data, "is_local_file", item.is_local_file);
    obs_data_set_bool(data, "is_disable", item.is_disable);
    obs_data_set_bool(data, "is_current", item.is_current);
    obs_data_set_bool(data, "has_cover", item.has_cover);
}

// current_music is what the play source has opened, whereas selected_music is what was chosen
// last; the two differ until the chosen item opens. The result is a copy, empty when no entry
// matches.
bgm_item current_item(bgm_source_context *ctx)
{
    for (const bgm_item &item : ctx->playlist)
        if (item.same(ctx->current_music, ctx->current_duration_type))
            return item;
    return {};
}

// Rewrites the flag of all items, so the former current item loses it in the same pass.
void mark_current(bgm_source_context *ctx, const std::string &music, const std::string &type)
{
    for (bgm_item &item : ctx->playlist)
        item.is_current = item.same(music, type);
}

// The caller owns the returned array and has to release it.
obs_data_array_t *playlist_array(bgm_source_context *ctx)
{
    obs_data_array_t *array = obs_data_array_create();
    for (const bgm_item &item : ctx->playlist) {
        OBSDataAutoRelease element = obs_data_create();
        write_item(element, item);
        obs_data_array_push_back(array, element);
    }
    return array;
}

// Replaces the stored playlist with the one in memory. The caller holds state_mutex.
void sync_play_list(bgm_source_context *ctx)
{
    OBSDataAutoRelease priv = obs_source_get_private_settings(ctx->source);
    // The old array is emptied in place, so other holders of a reference to it see it empty too.
    // Whatever is needed from it must be read before this call, as load_play_list does.
    if (OBSDataArrayAutoRelease stored = obs_data_get_array(priv, "play list")) {
        while (obs_data_array_count(stored) > 0)
            obs_data_array_erase(stored, 0);
    }
    OBSDataArrayAutoRelease array = playlist_array(ctx);
    obs_data_set_array(priv, "play list", array);
}

// Builds the list completely before swapping it in. Without a stored array the list becomes empty.
void load_play_list(bgm_source_context *ctx)
{
    OBSDataAutoRelease priv = obs_source_get_private_settings(ctx->source);
    OBSDataArrayAutoRelease stored = obs_data_get_array(priv, "play list");
    std::vector<bgm_item> loaded;
    const size_t count = stored ? obs_data_array_count(stored) : 0;
    for (size_t i = 0; i < count; ++i) {
        OBSDataAutoRelease element = obs_data_array_item(stored, i);
        loaded.push_back(read_item(element));
    }
    ctx->playlist = std::move(loaded);
    sync_play_list(ctx);
}

// Each item goes to the front, so a batch ends up reversed: inserting A, B into a list with C
// gives B, A, C.
void insert_items(bgm_source_context *ctx, obs_data_array_t *items)
{
    const size_t count = obs_data_array_count(items);
    for (size_t i = 0; i < count; ++i) {
        OBSDataAutoRelease element = obs_data_array_item(items, i);
        ctx->playlist.insert(ctx->playlist.begin(), read_item(element));
    }
    sync_play_list(ctx);
}

// Removes the first match from the list and from the stored array separately, rather than writing
// the whole list again.
void remove_item(bgm_source_context *ctx, const std::string &music, const std::string &type)
{
    for (auto it = ctx->playlist.begin(); it != ctx->playlist.end(); ++it)
        if (it->same(music, type)) {
            ctx->playlist.erase(it);
            break;
        }
    OBSDataAutoRelease priv = obs_source_get_private_settings(ctx->source);
    OBSDataArrayAutoRelease stored = obs_data_get_array(priv, "play list");
    const size_t count = stored ? obs_data_array_count(stored) : 0;
    for (size_t i = 0; i < count; ++i) {
        OBSDataAutoRelease element = obs_data_array_item(stored, i);
        if (music == obs_data_get_string(element, "music") && type == obs_data_get_string(element, "duration_type")) {
            // The loop has to end after the erase, since the count taken before it is then one too
            // high.
            obs_data_array_erase(stored, i);
            break;
        }
    }
}

// The target is the index the item has after the move: in A, B, C, D a move from 0 to 2 gives B,
// C, A, D, and one from 3 to 1 gives A, D, B, C. An index outside the list leaves the order as it
// is.
void move_item(bgm_source_context *ctx, long long from, long long to)
{
    if (from == to)
        return;
    const long long count = static_cast<long long>(ctx->playlist.size());
    if (from >= 0 && from < count && to >= 0 && to < count) {
        bgm_item item = ctx->playlist[size_t(from)];
        ctx->playlist.erase(ctx->playlist.begin() + from);
        ctx->playlist.insert(ctx->playlist.begin() + to, item);
    }
    sync_play_list(ctx);
}

// Changes the list in memory and not the stored one; the caller follows with sync_play_list, as it
// does after enable_items and set_cover_path.
void disable_item(bgm_source_context *ctx, const std::string &music, const std::string &type)
{
    for (bgm_item &item : ctx->playlist)
        if (item.same(music, type)) {
            item.is_disable = true;
            break;
        }
}

void enable_items(bgm_source_context *ctx, obs_data_array_t *pairs)
{
    // A null array counts as no pairs, so nothing is enabled.
    const size_t count = pairs ? obs_data_array_count(pairs) : 0;
    for (size_t i = 0; i < count; ++i) {
        OBSDataAutoRelease pair = obs_data_array_item(pairs, i);
        const std::string music = obs_data_get_string(pair, "music");
        const std::string type = obs_data_get_string(pair, "duration_type");
        for (bgm_item &item : ctx->playlist)
            if (item.same(music, type))
                item.is_disable = false;
    }
}

void set_cover_path(bgm_source_context *ctx, const std::string &music, const std::string &type,
                    const std::string &path)
{
    for (bgm_item &item : ctx->playlist)
        if (item.same(music, type)) {
            item.cover_path = path;
            break;
        }
}

// ---- what plays
void select_for_play(bgm_source_context *ctx)
{
    // Turns the item that bgm_play or playCandidate left in the private settings into an action:
    // pause or resume when it is the same item again, otherwise a new entry in the select queue.
    const obs_media_state state = sourceState(ctx);
    OBSDataAutoRelease priv = obs_source_get_private_settings(ctx->source);
    select_entry entry;
    bool pause = false, resume = false;
    {
        std::lock_guard<std::mutex> lock(ctx->state_mutex);
        const std::string music = obs_data_get_string(priv, "music");
        const std::string type = obs_data_get_string(priv, "duration_type");
        // Compared before the selection is overwritten below; afterwards the difference would be
        // lost.
        const bool changed = music != ctx->selected_music || type != ctx->selected_duration_type;
        ctx->selected_music = music;
        ctx->selected_duration_type = type;
        ctx->title = obs_data_get_string(priv, "title");
        ctx->producer = obs_data_get_string(priv, "producer");
        // An item without music, title or producer queues nothing, although the selection has
        // already been replaced by it.
        if (ctx->selected_music.empty() || ctx->title.empty() || ctx->producer.empty())
            return;
        if (!changed && state == OBS_MEDIA_STATE_PLAYING) {
            pause = true;
        } else if (!changed && state == OBS_MEDIA_STATE_PAUSED) {
            resume = true;
        } else {
            mark_current(ctx, music, type);
            // From here on the end of an item leads to the next one again.
            ctx->stopped = false;
            // An item counts as played in the random pass from the moment it is queued, not when
            // it ends.
            if (randomPlay(priv))
                ctx->played_keys.insert(music + type);
            entry.music = music;
            entry.duration_type = type;
            entry.is_local_file = obs_data_get_bool(priv, "is_local_file");
        }
    }
    if (pause || resume) {
        // Done after the lock is released. The second argument is true for pause and false for
        // resume.
        obs_source_media_play_pause(ctx->source, pause);
        return;
    }
    logMusic(TVC_LOG_DEBUG, "bgm: push select music. url is %s .", entry.music);
    push_select(ctx, entry);
}

// Passes at most one queued entry to the play source. While the front entry is taken but not yet
// popped, nothing is fed, so a later choice waits its turn.
void bgm_feed_play_source(bgm_source_context *ctx)
{
    select_entry entry;
    if (!ctx->play_source)
        return;
    {
        // The update is deferred to the play source's tick: nothing here waits or comes back.
        std::lock_guard<std::mutex> lock(ctx->input_mutex);
        // Taking the entry and setting the new input happen under one hold of input_mutex, so
        // leave_play_source_silent sees either a waiting entry or the new input and not the step
        // between. The order of locking is input_mutex first, then select_mutex.
        if (!take_select(ctx, &entry))
            return;
        OBSDataAutoRelease settings = obs_source_get_settings(ctx->play_source);
        // The address goes under the key that fits its kind, and is_local_file tells the player
        // which of the two keys to use.
        obs_data_set_string(settings, entry.is_local_file ? "local_file" : "input", entry.music.c_str());
        obs_data_set_bool(settings, "is_local_file", entry.is_local_file);
        obs_source_update(ctx->play_source, settings);
    }
    logMusic(TVC_LOG_INFO, "bgm: play select music. url is %s .", entry.music);
}

namespace {

// An entry that was taken but not popped does not count, because the play source has already been
// given it.
bool has_waiting_select(bgm_source_context *ctx)
{
    std::lock_guard<std::mutex> lock(ctx->select_mutex);
    return std::any_of(ctx->select_queue.cbegin(), ctx->select_queue.cend(),
                       [](const select_entry &entry) { return !entry.taken; });
}

// The stock player plays a streamed item again after it stopped or ended: a player that is
// handed no next item loses the one that ended, so that a stopped or finished list stays silent.
// The media signals come on a thread of their own, so a next item may have been fed (and even
// opened) before the end of the last is handled: an input other than the ended one is kept.
void leave_play_source_silent(bgm_source_context *ctx, const std::string &ended)
{
    std::lock_guard<std::mutex> lock(ctx->input_mutex);
    if (!has_waiting_select(ctx))
        tvc_media_forget_network_input(ctx->play_source, ended.empty() ? nullptr : ended.c_str());
}

} // namespace

// Handles a state change of the play source: a stop or end leads to the next item or to silence,
// an opening makes the front of the queue the current item. It takes state_mutex in short
// sections, so it must be called without it.
void bgm_play_source_state_changed(bgm_source_context *ctx, obs_media_state state)
{
    if (state == OBS_MEDIA_STATE_STOPPED || state == OBS_MEDIA_STATE_ENDED) {
        bool stopped = false;
        std::string ended;
        {
            std::lock_guard<std::mutex> lock(ctx->state_mutex);
            stopped = ctx->stopped;
            // Copied now, because the opening of a next item overwrites current_music, and the
            // ended input has to be told apart from the new one.
            ended = ctx->current_music;
        }
        if (stopped) {
            leave_play_source_silent(ctx, ended);
            reset_selection(ctx);
            bgm_notify(ctx);
            return;
        }
        OBSDataAutoRelease query = obs_data_create();
        // The play source puts its answer into the same object, where it is read below.
        obs_data_set_string(query, "method", "network_off");
        obs_source_get_private_data(ctx->play_source, query.Get());
        bool localFile = false;
        {
            std::lock_guard<std::mutex> lock(ctx->state_mutex);
            localFile = current_item(ctx).is_local_file;
        }
        // With the network off, a streamed item does not move the list on; a local file does not
        // depend on the network and goes to the next item as usual.
        if (obs_data_get_bool(query, "network_off") && !localFile) {
            leave_play_source_silent(ctx, ended);
            bgm_notify(ctx);
            return;
        }
        // The next item is asked for before the old input is dropped, so an entry queued by then
        // is seen as waiting and the player is left as it is.
        obs_source_media_next(ctx->source);
        leave_play_source_silent(ctx, ended);
        return;
    }
    if (state == OBS_MEDIA_STATE_OPENING) {
        // The entry is looked at but not removed; it leaves the queue with the "bgm_get_opening"
        // command.
        const select_entry opening = peek_select(ctx);
        bool empty = false;
        {
            std::lock_guard<std::mutex> lock(ctx->state_mutex);
            ctx->current_music = opening.music;
            ctx->current_duration_type = opening.duration_type;
            empty = ctx->playlist.empty();
            // The list may have been emptied between queueing and opening. Then nothing becomes
            // current, and the source is stopped once the lock is released.
            if (empty) {
                ctx->current_music.clear();
                ctx->current_duration_type.clear();
            }
        }
        if (empty)
            obs_source_media_stop(ctx->source);
        OBSDataAutoRelease settings = obs_source_get_settings(ctx->source);
        // The settings are unchanged; the call makes the source run its update again with the new
        // current item.
        obs_source_update(ctx->source, settings);
    }
    bgm_notify_state(ctx, state);
}

// Moves on by the play mode and loop setting. The candidate is chosen under state_mutex, but
// played or given up after the lock is released, since playCandidate and finish_without_next take
// it themselves.
void bgm_next(bgm_source_context *ctx)
{
    const obs_media_state state = sourceState(ctx);
    OBSDataAutoRelease priv = obs_source_get_private_settings(ctx->source);
    bgm_item candidate;
    {
        std::unique_lock<std::mutex> lock(ctx->state_mutex);
        if (ctx->playlist.empty())
            return;
        const bool loop = obs_data_get_bool(priv, "is_loop");
        candidate = obs_data_get_bool(priv, "play in order") ? next_in_order(ctx, loop) : random_pick(ctx, loop);
        // The item follows itself, as with loop and a single enabled item.
        if (candidate.same(ctx->selected_music, ctx->selected_duration_type)) {
            // The item that would repeat is the one being removed, so playback stops instead.
            if (ctx->removed_music == ctx->selected_music &&
                ctx->removed_duration_type == ctx->selected_duration_type) {
                ctx->removed_music.clear();
                ctx->removed_duration_type.clear();
                ctx->played_keys.clear();
                lock.unlock();
                reset_selection(ctx);
                obs_source_media_stop(ctx->source);
                return;
            }
            if (randomPlay(priv))
                ctx->played_keys.insert(ctx->selected_music + ctx->selected_duration_type);
            // The same item plays again only when it loops and has ended.
            if (!loop || isPlayingOrPaused(state))
                return;
        }
    }
    if (!candidate.music.empty())
        playCandidate(ctx, candidate);
    else
        finish_without_next(ctx);
}

// In random play this is another random pick, not a step back through what was played. When there
// is no candidate or it is the selected item, playback goes on untouched; unlike bgm_next, this
// does not end the list.
void bgm_previous(bgm_source_context *ctx)
{
    OBSDataAutoRelease priv = obs_source_get_private_settings(ctx->source);
    bgm_item candidate;
    {
        std::lock_guard<std::mutex> lock(ctx->state_mutex);
        const bool loop = obs_data_get_bool(priv, "is_loop");
        candidate = obs_data_get_bool(priv, "play in order") ? previous_in_order(ctx, loop)
                                                             : random_pick(ctx, loop);
        if (candidate.same(ctx->selected_music, ctx->selected_duration_type)) {
            if (randomPlay(priv))
                ctx->played_keys.insert(ctx->selected_music + ctx->selected_duration_type);
            return;
        }
    }
    if (!candidate.music.empty())
        playCandidate(ctx, candidate);
}

// Clears the selection, the card's texts and the current item, unless the source is playing or
// paused. played_keys is not touched here, so callers that end a pass clear it themselves. Call it
// without state_mutex.
void reset_selection(bgm_source_context *ctx)
{
    if (isPlayingOrPaused(sourceState(ctx)))
        return;
    {
        std::lock_guard<std::mutex> lock(ctx->state_mutex);
        mark_current(ctx, std::string(), std::string());
        ctx->selected_music.clear();
        ctx->producer.clear();
        ctx->title.clear();
        ctx->selected_duration_type.clear();
        ctx->current_music.clear();
        ctx->current_duration_type.clear();
        // Stored as well, so that a list loaded later has no item marked as current.
        sync_play_list(ctx);
    }
    // Settings are passed back unchanged to make the source update itself, after the lock is
    // released.
    OBSDataAutoRelease settings = obs_source_get_settings(ctx->source);
    obs_source_update(ctx->source, settings);
}
