#pragma once
// Log lines of the mobile source ("main/talvo-mobile"); MOBILE_LOG_KR lines go only to the
// restricted log (a phone's address in the clear).

#include <tracelog.h>

#define MOBILE_LOG_MODULE "main/talvo-mobile"
#define MOBILE_LOG(level, ...) tvc_log(false, level, MOBILE_LOG_MODULE, __FILE__, __LINE__, -1, __VA_ARGS__)
#define MOBILE_LOG_KR(level, ...) tvc_log(true, level, MOBILE_LOG_MODULE, __FILE__, __LINE__, -1, __VA_ARGS__)
