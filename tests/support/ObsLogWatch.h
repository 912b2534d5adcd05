#pragma once
// Whether libobs has logged a line holding a text while the watch lives. Each line goes on to
// the handler that was set before it, which the watch sets back at its end. One at a time.

#include <util/base.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace tvc::test {

class ObsLogWatch {
public:
    explicit ObsLogWatch(std::string text) : m_text(std::move(text))
    {
        base_get_log_handler(&m_previous, &m_previousParam);
        s_watch = this;
        base_set_log_handler(handle, nullptr);
    }
    ~ObsLogWatch()
    {
        base_set_log_handler(m_previous, m_previousParam);
        s_watch = nullptr;
    }
    ObsLogWatch(const ObsLogWatch &) = delete;
    ObsLogWatch &operator=(const ObsLogWatch &) = delete;

    bool seen() const { return m_seen; }

private:
    static void handle(int level, const char *format, va_list args, void *)
    {
        ObsLogWatch *watch = s_watch;
        va_list copy;
        va_copy(copy, args);
        char line[4096];
        std::vsnprintf(line, sizeof line, format, copy);
        va_end(copy);
        if (std::strstr(line, watch->m_text.c_str()))
            watch->m_seen = true;
        if (watch->m_previous)
            watch->m_previous(level, format, args, watch->m_previousParam);
    }

    static inline ObsLogWatch *s_watch = nullptr;
    const std::string m_text;
    std::atomic<bool> m_seen{false};
    log_handler_t m_previous = nullptr;
    void *m_previousParam = nullptr;
};

} // namespace tvc::test
