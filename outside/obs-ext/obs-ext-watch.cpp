/*
 * Keeps one heap record per watched source, each with its own mutex, so that setters on several
 * threads and a reader taking a copy do not disturb each other. The mutex lives inside the record,
 * so cw_free must come after every other call on that handle has returned. An atomic counter
 * tracks the records alive.
 */
#include "obs-ext-watch.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

struct cw_watch {
    std::mutex lock;
    cw_record_t record{};
};

namespace {

std::atomic<int> g_records{0};

void copyText(char (&to)[CW_TEXT_SIZE], const char *from)
{
    // The array reference keeps its size: with 260 bytes, a text of 300 is cut to 259 plus the
    // terminator. The cut counts bytes, so it can split a multibyte character.
    const size_t n = from ? std::min(std::strlen(from), sizeof to - 1) : 0;
    if (n)
        std::memcpy(to, from, n);
    to[n] = '\0';
}

bool validKind(int kind)
{
    return kind >= 0 && kind < CW_THREAD_KINDS;
}

} // namespace

void cw_create(cw_handle_t *watch, int type)
{
    if (!watch)
        return;
    *watch = new cw_watch;
    (*watch)->record.type = type;
    ++g_records;
}

void cw_free(cw_handle_t watch)
{
    if (!watch)
        return;
    delete watch;
    --g_records;
}

void cw_update_module_info(cw_handle_t watch, const char *device_id, const char *source_name, const char *source_id)
{
    if (!watch)
        return;
    std::lock_guard<std::mutex> guard(watch->lock);
    copyText(watch->record.device_id, device_id);
    copyText(watch->record.source_name, source_name);
    copyText(watch->record.source_id, source_id);
}

void cw_update_enum_mark(cw_handle_t watch, int mark)
{
    if (!watch)
        return;
    std::lock_guard<std::mutex> guard(watch->lock);
    // Counts only the step from 0 to nonzero: marks 1, 1, 0, 5 add 2.
    if (mark && !watch->record.enum_mark)
        ++watch->record.enum_count;
    watch->record.enum_mark = mark ? 1 : 0;
}

void cw_update_thread_id(cw_handle_t watch, uint32_t thread_id, int kind)
{
    if (!watch || !validKind(kind))
        return;
    std::lock_guard<std::mutex> guard(watch->lock);
    watch->record.thread_ids[kind] = thread_id;
}

void cw_remove_thread_id_by_type(cw_handle_t watch, int kind)
{
    // Storing 0 means no thread; a kind out of range is dropped by the called setter.
    cw_update_thread_id(watch, 0, kind);
}

void cw_remove_threads(cw_handle_t watch)
{
    if (!watch)
        return;
    std::lock_guard<std::mutex> guard(watch->lock);
    std::fill(std::begin(watch->record.thread_ids), std::end(watch->record.thread_ids), 0u);
}

bool cw_get_record(cw_handle_t watch, cw_record_t *out)
{
    if (!watch || !out)
        return false;
    std::lock_guard<std::mutex> guard(watch->lock);
    *out = watch->record;
    return true;
}

int cw_record_count(void)
{
    return g_records.load();
}
