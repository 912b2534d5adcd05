#pragma once
// Waiting in tests for a window to be exposed or to become active.

#include <QtTest/QtTest>

#include <limits>

namespace tvc::test {

// Qt Test's own waits give up after 5 s, which a loaded machine outruns. These have no time of
// their own (as kNoTimeLimit in TestWait.h): they end when the window is exposed (or active), or
// at Qt Test's limit for the test function. Window is a QWidget or a QWindow.
template<typename Window>
bool waitForWindowExposed(Window *window)
{
    return QTest::qWaitForWindowExposed(window, std::numeric_limits<int>::max());
}

template<typename Window>
bool waitForWindowActive(Window *window)
{
    return QTest::qWaitForWindowActive(window, std::numeric_limits<int>::max());
}

} // namespace tvc::test
