/*
 * Ties tracelog's shared capture to an object's lifetime. The queries build on one another:
 * count() searches messages(), which takes its texts from lines(), which filters the captured
 * records. Nothing is kept here, so each query asks tracelog again.
 */
#include "LogCapture.h"

namespace tvc::test {

LogCapture::LogCapture()
{
    // Clearing first keeps records left from before out of this capture.
    tracelog::testing::clearCaptured();
    tracelog::testing::startCapture();
}

LogCapture::~LogCapture()
{
    tracelog::testing::stopCapture();
    tracelog::testing::clearCaptured();
}

std::vector<tracelog::testing::Record> LogCapture::records() const
{
    return tracelog::testing::captured();
}

std::vector<tracelog::testing::Record> LogCapture::lines(const char *module) const
{
    std::vector<tracelog::testing::Record> result;
    for (auto &record : tracelog::testing::captured()) {
        if (record.type == "log" && (!module || record.module == module)) {
            result.push_back(std::move(record));
        }
    }
    return result;
}

QStringList LogCapture::messages(const char *module) const
{
    QStringList result;
    for (const auto &record : lines(module)) {
        result << QString::fromStdString(record.message);
    }
    return result;
}

bool LogCapture::contains(const QString &text, const char *module) const
{
    return count(text, module) > 0;
}

int LogCapture::count(const QString &text, const char *module) const
{
    int n = 0;
    for (const QString &message : messages(module)) {
        // Counts messages, not occurrences: "retry, retry" adds 1 for "retry".
        if (message.contains(text)) {
            ++n;
        }
    }
    return n;
}

void LogCapture::clear()
{
    tracelog::testing::clearCaptured();
}

} // namespace tvc::test
