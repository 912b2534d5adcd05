#pragma once
// A scope guard that calls one stored function once when it goes out of scope.

#include <functional>
#include <utility>

class CAutoRunWhenSecEnd {
public:
    explicit CAutoRunWhenSecEnd(std::function<void()> func) : m_func(std::move(func)) {}
    ~CAutoRunWhenSecEnd()
    {
        // An empty function is the guard's "nothing to do", never a failure at scope end.
        if (m_func)
            m_func();
    }

    CAutoRunWhenSecEnd(const CAutoRunWhenSecEnd &) = delete;
    CAutoRunWhenSecEnd &operator=(const CAutoRunWhenSecEnd &) = delete;

private:
    std::function<void()> m_func;
};
