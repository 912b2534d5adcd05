#pragma once
// Keeps what tracelog logs while it lives, so that a test can ask which lines were written.
// One at a time: a second capture would clear and end the first one's records.

#include "tracelog-testing.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace tvc::test {

class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    // Every record so far: log lines, steps, action logs and the rest.
    std::vector<tracelog::testing::Record> records() const;
    // Log lines only, of one module when one is given.
    std::vector<tracelog::testing::Record> lines(const char *module = nullptr) const;
    // The texts of lines(module).
    QStringList messages(const char *module = nullptr) const;
    // Whether, and how many, of messages(module) contain the text.
    bool contains(const QString &text, const char *module = nullptr) const;
    int count(const QString &text, const char *module = nullptr) const;
    void clear();
};

} // namespace tvc::test
