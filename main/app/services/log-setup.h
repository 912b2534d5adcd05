#pragma once
// The studio's logging entry points over tracelog: forwarders that count their printf arguments,
// field loggers, the log session's set-up and teardown, the libobs bridge and runtime statistics.

#include "obs-ext.h"
#include "tracelog.h"

#include <chrono>
#include <cstdarg>
#include <cstdint>
#include <type_traits>

namespace tvc::http {
struct Request;
}

namespace tvc_log_detail {
// Values travel as printf expects them: arrays decay, enums and booleans widen to int.
template<typename T> inline auto pass(const T &value)
{
    if constexpr (std::is_array_v<T>)
        return static_cast<const std::remove_extent_t<T> *>(value);
    else if constexpr (std::is_enum_v<T>)
        return static_cast<long long>(value);
    else if constexpr (std::is_same_v<T, bool>)
        return static_cast<int>(value);
    else
        return value;
}
} // namespace tvc_log_detail

// Field loggers: "flow", then "videoSeq" when non-null and non-empty, then "liveAbort".
void tvc_log_flow(bool kr, tvc_log_level_t level, const char *module, const char *flow, const char *file, int line,
                  int argc, const char *format, ...) __attribute__((format(printf, 8, 9)));
void tvc_log_flow_video_seq(bool kr, tvc_log_level_t level, const char *module, const char *flow,
                            const char *videoSeq, const char *file, int line, int argc, const char *format, ...)
    __attribute__((format(printf, 9, 10)));
void tvc_log_flow_video_seq_abort(bool kr, tvc_log_level_t level, const char *module, const char *flow,
                                  const char *videoSeq, const char *liveAbort, const char *file, int line, int argc,
                                  const char *format, ...) __attribute__((format(printf, 10, 11)));
void tvc_ui_step_flow(bool kr, const char *module, const char *flow, const char *controls, const char *action,
                      const char *file, int line);
void tvc_ui_step_flow_video_seq(bool kr, const char *module, const char *flow, const char *videoSeq,
                                const char *controls, const char *action, const char *file, int line);

// Argument-counting forwarders: argc is the number of printf arguments given. The format is
// the caller's, passed through: clang's check for a non-literal format without arguments would
// fire on every forwarder, so it is off here.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wformat-security"
#endif
template<typename... Args>
inline void tvc_info_args(bool kr, const char *module, const char *file, int line, const char *format, const Args &...args)
{
    tvc_info(kr, module, file, line, static_cast<int>(sizeof...(Args)), format, tvc_log_detail::pass(args)...);
}
template<typename... Args>
inline void tvc_warn_args(bool kr, const char *module, const char *file, int line, const char *format, const Args &...args)
{
    tvc_warn(kr, module, file, line, static_cast<int>(sizeof...(Args)), format, tvc_log_detail::pass(args)...);
}
template<typename... Args>
inline void tvc_error_args(bool kr, const char *module, const char *file, int line, const char *format, const Args &...args)
{
    tvc_error(kr, module, file, line, static_cast<int>(sizeof...(Args)), format, tvc_log_detail::pass(args)...);
}
template<typename... Args>
inline void tvc_debug_args(bool kr, const char *module, const char *file, int line, const char *format, const Args &...args)
{
    tvc_debug(kr, module, file, line, static_cast<int>(sizeof...(Args)), format, tvc_log_detail::pass(args)...);
}
template<typename... Args>
inline void tvc_log_args(bool kr, tvc_log_level_t level, const char *module, const char *file, int line,
                         const char *format, const Args &...args)
{
    tvc_log(kr, level, module, file, line, static_cast<int>(sizeof...(Args)), format, tvc_log_detail::pass(args)...);
}
template<typename... Args>
inline void tvc_logex_args(bool kr, tvc_log_level_t level, const char *module, const char *file, int line,
                           const tvc_log_fields_t &fields, const char *format, const Args &...args)
{
    tvc_logex(kr, level, module, file, line, fields, static_cast<int>(sizeof...(Args)), format,
              tvc_log_detail::pass(args)...);
}
template<typename... Args>
inline void tvc_log_flow_args(bool kr, tvc_log_level_t level, const char *module, const char *flow, const char *file,
                              int line, const char *format, const Args &...args)
{
    tvc_log_flow(kr, level, module, flow, file, line, static_cast<int>(sizeof...(Args)), format,
                 tvc_log_detail::pass(args)...);
}
template<typename... Args>
inline void tvc_log_flow_video_seq_args(bool kr, tvc_log_level_t level, const char *module, const char *flow,
                                        const char *videoSeq, const char *file, int line, const char *format,
                                        const Args &...args)
{
    tvc_log_flow_video_seq(kr, level, module, flow, videoSeq, file, line, static_cast<int>(sizeof...(Args)), format,
                           tvc_log_detail::pass(args)...);
}
template<typename... Args>
inline void tvc_log_flow_video_seq_abort_args(bool kr, tvc_log_level_t level, const char *module, const char *flow,
                                              const char *videoSeq, const char *liveAbort, const char *file, int line,
                                              const char *format, const Args &...args)
{
    tvc_log_flow_video_seq_abort(kr, level, module, flow, videoSeq, liveAbort, file, line,
                                 static_cast<int>(sizeof...(Args)), format, tvc_log_detail::pass(args)...);
}

#if defined(__clang__)
#pragma clang diagnostic pop
#endif

// Call sites: the macros supply file and line. The _KR forms mark lines that carry a user's
// channel, account or settings data.
#define TVC_INFO(module, ...) tvc_info_args(false, module, __FILE__, __LINE__, __VA_ARGS__)
#define TVC_WARN(module, ...) tvc_warn_args(false, module, __FILE__, __LINE__, __VA_ARGS__)
#define TVC_ERROR(module, ...) tvc_error_args(false, module, __FILE__, __LINE__, __VA_ARGS__)
#define TVC_DEBUG(module, ...) tvc_debug_args(false, module, __FILE__, __LINE__, __VA_ARGS__)
#define TVC_INFO_KR(module, ...) tvc_info_args(true, module, __FILE__, __LINE__, __VA_ARGS__)
#define TVC_WARN_KR(module, ...) tvc_warn_args(true, module, __FILE__, __LINE__, __VA_ARGS__)
#define TVC_ERROR_KR(module, ...) tvc_error_args(true, module, __FILE__, __LINE__, __VA_ARGS__)
#define TVC_DEBUG_KR(module, ...) tvc_debug_args(true, module, __FILE__, __LINE__, __VA_ARGS__)
#define TVC_LOG(level, module, ...) tvc_log_args(false, level, module, __FILE__, __LINE__, __VA_ARGS__)
#define TVC_LOGEX(level, module, fields, ...) tvc_logex_args(false, level, module, __FILE__, __LINE__, fields, __VA_ARGS__)
#define TVC_LOG_FLOW(level, module, flow, ...) \
    tvc_log_flow_args(false, level, module, flow, __FILE__, __LINE__, __VA_ARGS__)
#define TVC_LOG_FLOW_VIDEO_SEQ(level, module, flow, videoSeq, ...) \
    tvc_log_flow_video_seq_args(false, level, module, flow, videoSeq, __FILE__, __LINE__, __VA_ARGS__)
#define TVC_LOG_FLOW_VIDEO_SEQ_ABORT(level, module, flow, videoSeq, liveAbort, ...) \
    tvc_log_flow_video_seq_abort_args(false, level, module, flow, videoSeq, liveAbort, __FILE__, __LINE__, __VA_ARGS__)
#define TVC_UI_STEP(module, controls, action) tvc_ui_step(false, module, controls, action, __FILE__, __LINE__)
#define TVC_UI_STEP_FLOW(module, flow, controls, action) \
    tvc_ui_step_flow(false, module, flow, controls, action, __FILE__, __LINE__)
#define TVC_UI_STEP_FLOW_VIDEO_SEQ(module, flow, videoSeq, controls, action) \
    tvc_ui_step_flow_video_seq(false, module, flow, videoSeq, controls, action, __FILE__, __LINE__)
#define TVC_ACTION_LOG(module, controls, action) tvc_action_log(false, module, controls, action, __FILE__, __LINE__)

// The log session: the first and the last logging call of the process.
bool tvc_log_setup(const char *session, const char *subSession, const char *projectId, const char *secondProjectId,
                   std::chrono::steady_clock::time_point startTime);
void tvc_log_teardown();
// The launcher session id kept by the set-up ("" before it).
const char *tvc_log_session_id();

// libobs's lines into tracelog under "obs" (levels 100..400), and a child's exception report
// (-100 with exactly the fields "process", "pid", "src"). Installed by the set-up.
void obs_log_to_tracelog(bool kr, int level, const char *format, va_list args, const obs_log_field_t *fields,
                         int fieldCount, void *param);

// Where tracelog's own lines are echoed: a sink that starts empty.
struct tvc_obs_log_record_t {
    bool kr;
    std::uint32_t threadId;
    const char *module;
    const char *format;
};
using tvc_obs_log_sink_t = void (*)(int obsLevel, const tvc_obs_log_record_t &record, va_list args, void *param);
void tvc_set_obs_log_forward(tvc_obs_log_sink_t sink, void *param);
int tvc_log_level_to_obs(int level);
void tvc_log_forward_to_obs(bool kr, tvc_log_level_t level, const char *module, std::uint32_t threadId,
                            const char *format, ...) __attribute__((format(printf, 5, 6)));
void tvc_log_echo(bool kr, tvc_log_level_t level, const char *module, const tvc_time_t &time, std::uint32_t threadId,
                  const char *file, int line, const char *message, void *param);

// Runtime statistics records of the statistics request "/talvopc/runtime", or of any request.
void tvc_upload_runtime_stats(tvc_runtime_stats_type_t type, std::chrono::steady_clock::time_point time);
void tvc_fill_runtime_stats_request(tvc_runtime_stats_type_t type, std::chrono::steady_clock::time_point time,
                                    const tvc::http::Request &request);
