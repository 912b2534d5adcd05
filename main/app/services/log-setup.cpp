/*
 * Joins libobs logging, tracelog and the studio's own log calls. Set-up installs a bridge that
 * turns libobs lines into masked tracelog lines, and an echo that sends tracelog's lines on to a
 * replaceable sink. The flow loggers attach named fields to a line before passing it to tracelog.
 * The session id stored by the set-up is reused in the runtime statistics, which flatten a request
 * and the common fields into one map of strings.
 */
#include "log-setup.h"

#include "Request.h"
#include "usage-statistics.h"
#include "frontkit-stream-masking.h"
#include "tvc-version.h"

#include <util/base.h>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QStringList>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace {

// Written once by the set-up before other threads exist, read afterwards.
std::string g_session;

void emptySink(int, const tvc_obs_log_record_t &, va_list, void *) {}
// Starts with a function that does nothing, so the forwarder can call it without a null check.
std::atomic<tvc_obs_log_sink_t> g_sink {emptySink};
std::atomic<void *> g_sinkParam {nullptr};

// Crashes are left to the crash reporter.
void ignoreObsCrash(const char *, va_list, void *) {}
void ignoreActionLine(bool, const char *, const tvc_time_t &, std::uint32_t, const char *, const char *, const char *,
                      int, void *)
{
}

// Room for three covers flow, videoSeq and the liveAbort that one caller appends. A null or empty
// videoSeq is left out rather than logged as a blank field.
tvc_log_fields_t flowFields(const char *flow, const char *videoSeq, bool withVideoSeq)
{
    tvc_log_fields_t fields;
    fields.reserve(3);
    fields.emplace_back("flow", flow);
    if (withVideoSeq && videoSeq && *videoSeq)
        fields.emplace_back("videoSeq", videoSeq);
    return fields;
}

} // namespace

// Variable arguments cannot be passed on to another "..." function, so they travel as a va_list.
// That carries no count, which is why argc goes with it.
void tvc_log_flow(bool kr, tvc_log_level_t level, const char *module, const char *flow, const char *file, int line,
                  int argc, const char *format, ...)
{
    const tvc_log_fields_t fields = flowFields(flow, nullptr, false);
    va_list args;
    va_start(args, format);
    tvc_logvaex(kr, level, module, file, line, fields, argc, format, args);
    va_end(args);
}

void tvc_log_flow_video_seq(bool kr, tvc_log_level_t level, const char *module, const char *flow,
                            const char *videoSeq, const char *file, int line, int argc, const char *format, ...)
{
    const tvc_log_fields_t fields = flowFields(flow, videoSeq, true);
    va_list args;
    va_start(args, format);
    tvc_logvaex(kr, level, module, file, line, fields, argc, format, args);
    va_end(args);
}

void tvc_log_flow_video_seq_abort(bool kr, tvc_log_level_t level, const char *module, const char *flow,
                                  const char *videoSeq, const char *liveAbort, const char *file, int line, int argc,
                                  const char *format, ...)
{
    tvc_log_fields_t fields = flowFields(flow, videoSeq, true);
    // Appended whatever its value, unlike videoSeq, and always last.
    fields.emplace_back("liveAbort", liveAbort);
    va_list args;
    va_start(args, format);
    tvc_logvaex(kr, level, module, file, line, fields, argc, format, args);
    va_end(args);
}

void tvc_ui_step_flow(bool kr, const char *module, const char *flow, const char *controls, const char *action,
                      const char *file, int line)
{
    tvc_ui_stepex(kr, module, controls, action, file, line, flowFields(flow, nullptr, false));
}

void tvc_ui_step_flow_video_seq(bool kr, const char *module, const char *flow, const char *videoSeq,
                                const char *controls, const char *action, const char *file, int line)
{
    tvc_ui_stepex(kr, module, controls, action, file, line, flowFields(flow, videoSeq, true));
}

// The result is always true, as no step here reports a failure through it.
bool tvc_log_setup(const char *session, const char *subSession, const char *projectId, const char *secondProjectId,
                   std::chrono::steady_clock::time_point startTime)
{
    // A std::string must not be built from a null pointer, so a null session is kept as "".
    g_session = session ? session : "";
    base_set_log_handler_ex(obs_log_to_tracelog, nullptr);
    base_set_crash_handler(ignoreObsCrash, nullptr);
    tvc_log_init(projectId, secondProjectId, tvc_version_text(), "talvo-log");
    tvc_add_global_field("talvoSession", session, TVC_SET_TAG_GENERAL);
    tvc_add_global_field("talvoSubSession", subSession, TVC_SET_TAG_GENERAL);
    tvc_runtime_stats(TVC_RUNTIME_STATS_SESSION_START, startTime, {});
    // Echoing is switched on last, after tracelog has been initialised and given its global
    // fields.
    tvc_set_log_handler(tvc_log_echo, nullptr);
    tvc_set_action_log_handler(ignoreActionLine, nullptr);
    return true;
}

// The handlers stay installed during the cleanup, so lines logged by it can still be echoed.
void tvc_log_teardown()
{
    tvc_log_cleanup();
    tvc_reset_log_handler();
    tvc_reset_action_log_handler();
}

// The pointer refers to g_session's own buffer and holds only while that string is unchanged; copy
// the text if it must outlast another set-up.
const char *tvc_log_session_id()
{
    return g_session.c_str();
}

// Handles two kinds of input: ordinary lines, which are formatted, masked and logged, and level
// -100, whose fields alone matter and whose format is ignored. Any other unknown level is dropped.
void obs_log_to_tracelog(bool kr, int level, const char *format, va_list args, const obs_log_field_t *fields,
                         int fieldCount, void *)
{
    if (!fields)
        fieldCount = 0;
    tvc_log_fields_t list;
    // A negative count would turn into a huge size_t, so -1 reserves 0; the loop below then adds
    // nothing.
    list.reserve(static_cast<size_t>(qMax(0, fieldCount)));
    for (int i = 0; i < fieldCount; ++i)
        list.emplace_back(fields[i].key, fields[i].value);

    tvc_log_level_t tracelogLevel;
    switch (level) {
    case LOG_ERROR: tracelogLevel = TVC_LOG_ERROR; break;
    case LOG_WARNING: tracelogLevel = TVC_LOG_WARN; break;
    case LOG_INFO: tracelogLevel = TVC_LOG_INFO; break;
    case LOG_DEBUG: tracelogLevel = TVC_LOG_DEBUG; break;
    // The three fields may come in any order because they are matched by key. Three fields with
    // one of these keys missing leave a null pointer, and the report is dropped.
    case -100: {
        if (fieldCount != 3)
            return;
        const char *process = nullptr, *pid = nullptr, *src = nullptr;
        for (const auto &[key, value] : list) {
            // strcmp must not be given a null key.
            if (!key)
                continue;
            if (!std::strcmp(key, "process"))
                process = value;
            else if (!std::strcmp(key, "pid"))
                pid = value;
            else if (!std::strcmp(key, "src"))
                src = value;
        }
        if (process && pid && src)
            tvc_subprocess_exception(process, pid, src);
        return;
    }
    default: return;
    }
    // libobs's outputs log their server addresses (and may log what they were given): the
    // stream's secrets are masked before the line is kept.
    char buffer[4096];
    // A line longer than 4095 bytes is cut to fit the buffer, and a null format gives an empty
    // line. A negative length means that formatting failed, so the buffer is not used.
    const int length = vsnprintf(buffer, sizeof(buffer), format ? format : "", args);
    if (length < 0)
        return;
    const std::string masked = tvc_masking_stream_info(buffer);
    // The finished text goes in as the argument of "%s", so a percent sign in it, as in "50%
    // done", is not read as a format again.
    tvc_logex(kr, tracelogLevel, "obs", nullptr, 0, list, 1, "%s", masked.c_str());
}

// The parameter is stored before the sink, so a thread that already sees the new sink also finds
// its parameter. A null sink puts the empty one back.
void tvc_set_obs_log_forward(tvc_obs_log_sink_t sink, void *param)
{
    g_sinkParam = param;
    g_sink = sink ? sink : emptySink;
}

// The reverse of the level mapping in obs_log_to_tracelog; debug and any unlisted level both
// become LOG_DEBUG.
int tvc_log_level_to_obs(int level)
{
    switch (level) {
    case TVC_LOG_ERROR: return LOG_ERROR;
    case TVC_LOG_WARN: return LOG_WARNING;
    case TVC_LOG_INFO: return LOG_INFO;
    default: return LOG_DEBUG;
    }
}

// The sink gets the format and arguments unformatted. The va_list is valid only during the call,
// so a sink must finish with it before returning.
void tvc_log_forward_to_obs(bool kr, tvc_log_level_t level, const char *module, std::uint32_t threadId,
                            const char *format, ...)
{
    const tvc_obs_log_record_t record {kr, threadId, module, format};
    va_list args;
    va_start(args, format);
    g_sink.load()(tvc_log_level_to_obs(level), record, args, g_sinkParam.load());
    va_end(args);
}

// The message is already formatted and so travels as a "%s" argument. libobs lines also come
// through here after the bridge, so a sink that logged through libobs would feed its own output
// back in.
void tvc_log_echo(bool kr, tvc_log_level_t level, const char *module, const tvc_time_t &, std::uint32_t threadId,
                  const char *, int, const char *message, void *)
{
    tvc_log_forward_to_obs(kr, level, module, threadId, "%s", message);
}

// The request is built for its URL and headers, which are copied into the statistics record.
void tvc_upload_runtime_stats(tvc_runtime_stats_type_t type, std::chrono::steady_clock::time_point time)
{
    const tvc::http::Request request = tvc_build_status_request(QStringLiteral("/talvopc/runtime"));
    tvc_fill_runtime_stats_request(type, time, request);
}

// Every entry becomes text under a key that tells its origin: a header "Accept" is stored as
// "header-Accept", and a common field "x" holding ["a","b"] as "body-array-x" with the value
// "a,b". Common fields that are neither strings nor arrays are left out.
void tvc_fill_runtime_stats_request(tvc_runtime_stats_type_t type, std::chrono::steady_clock::time_point time,
                                    const tvc::http::Request &request)
{
    std::map<std::string, std::string> record;
    const QNetworkRequest &built = request.request();
    record["url"] = built.url().toString(QUrl::FullyEncoded).toStdString();
    for (const QByteArray &name : built.rawHeaderList())
        record["header-" + name.toStdString()] = built.rawHeader(name).toStdString();

    QJsonObject common;
    tvc_analog_common_fields(common, false);
    for (auto it = common.begin(); it != common.end(); ++it) {
        const std::string key = it.key().toStdString();
        if (it.value().isString()) {
            record["body-string-" + key] = it.value().toString().toStdString();
        } else if (it.value().isArray()) {
            QStringList items;
            for (const QJsonValue &item : it.value().toArray())
                items << item.toString();
            record["body-array-" + key] = items.join(',').toStdString();
        }
    }
    // Set after the loop, so it replaces any sessionId string among the common fields.
    record["body-string-sessionId"] = g_session;
    // Wall-clock milliseconds at the moment of this call. The time parameter is a steady-clock
    // point, which has no calendar date, and is passed on separately.
    record["body-int-unixTime"] = std::to_string(QDateTime::currentMSecsSinceEpoch());
    tvc_runtime_stats(type, time, record);
}
