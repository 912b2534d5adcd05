#pragma once
// Log lines of the renderer, all under one module.

#include "tracelog.h"

#define RENDER_LOG_MODULE "cam-effect-render"
#define RENDER_LOG_INFO(...) tvc_log(false, TVC_LOG_INFO, RENDER_LOG_MODULE, __FILE__, __LINE__, -1, __VA_ARGS__)
#define RENDER_LOG_WARN(...) tvc_log(false, TVC_LOG_WARN, RENDER_LOG_MODULE, __FILE__, __LINE__, -1, __VA_ARGS__)
#define RENDER_LOG_ERROR(...) tvc_log(false, TVC_LOG_ERROR, RENDER_LOG_MODULE, __FILE__, __LINE__, -1, __VA_ARGS__)
