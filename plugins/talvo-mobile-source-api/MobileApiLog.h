#pragma once
// Log lines of the mobile source API ("Mobile Source API"); the _KR form goes only to the
// restricted log (a phone's address in the clear).

#include <QString>
#include <tracelog.h>

#define MOBILE_API_LOG_MODULE "Mobile Source API"
#define MOBILE_API_LOG(text)                                                                                   \
    tvc_info(false, MOBILE_API_LOG_MODULE, __FILE__, __LINE__, 1, "Mobile Source API :%s",                     \
             QString(text).toUtf8().constData())
#define MOBILE_API_LOG_KR(text)                                                                                \
    tvc_info(true, MOBILE_API_LOG_MODULE, __FILE__, __LINE__, 1, "Mobile Source API :%s",                      \
             QString(text).toUtf8().constData())
