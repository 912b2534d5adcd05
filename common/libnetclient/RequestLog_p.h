#pragma once
// The request and response log lines, and the debug lines of time-outs and aborts.
//
// A line without tracelog's flag never carries an unmasked URL or a body: it shows the log text
// of the request's log-text function, or else the URL without query, fragment and user info;
// the full URL then follows in a flagged line.

#include "HttpTypes.h"

namespace tvc::http {

class RequestLog {
public:
    static BeforeFn beforeLog(const LogTextFn &logText);
    static ReplyFn afterLog(const LogTextFn &logText, LogInclude include);

    static void timeout(const RequestImpl &request);
    static void abortNotAllowed(const RequestImpl &request);
    static void aborted(const RequestImpl &request);
};

} // namespace tvc::http
