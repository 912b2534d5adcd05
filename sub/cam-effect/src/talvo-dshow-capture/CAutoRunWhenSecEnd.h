#pragma once
// A scope guard: runs its function when it goes out of scope, on every path.

#include <functional>
#include <utility>

class CAutoRunWhenSecEnd {
public:
    explicit CAutoRunWhenSecEnd(std::function<void()> run) : m_run(std::move(run)) {}
    ~CAutoRunWhenSecEnd()
    {
        if (m_run)
            m_run();
    }
    CAutoRunWhenSecEnd(const CAutoRunWhenSecEnd &) = delete;
    CAutoRunWhenSecEnd &operator=(const CAutoRunWhenSecEnd &) = delete;

private:
    std::function<void()> m_run;
};
