#pragma once
// Log lines of the session program, all under one module.

#include "tracelog.h"

#define SESSION_LOG_MODULE "camfx-session/main"
#define SESSION_LOG_INFO(...) tvc_log(false, TVC_LOG_INFO, SESSION_LOG_MODULE, __FILE__, __LINE__, -1, __VA_ARGS__)
#define SESSION_LOG_WARN(...) tvc_log(false, TVC_LOG_WARN, SESSION_LOG_MODULE, __FILE__, __LINE__, -1, __VA_ARGS__)
#define SESSION_LOG_ERROR(...) tvc_log(false, TVC_LOG_ERROR, SESSION_LOG_MODULE, __FILE__, __LINE__, -1, __VA_ARGS__)
