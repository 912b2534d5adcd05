/*
 * Forwards each call to the shared LogSession, so the records and paths a test reads back come
 * from the same object that the logging functions write through; no state is kept here.
 */
#include "tracelog-testing.h"

#include "LogSession_p.h"

namespace tracelog::testing {

using detail::LogSession;

void startCapture()
{
    LogSession::instance().setCapturing(true);
}

void stopCapture()
{
    LogSession::instance().setCapturing(false);
}

std::vector<Record> captured()
{
    return LogSession::instance().captured();
}

void clearCaptured()
{
    LogSession::instance().clearCaptured();
}

std::string currentLogFilePath()
{
    return LogSession::instance().currentLogFilePath();
}

std::string currentRestrictedLogFilePath()
{
    return LogSession::instance().currentRestrictedLogFilePath();
}

} // namespace tracelog::testing
