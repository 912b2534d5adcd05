#pragma once
// One weighted step of an installer run.

#include <QVariant>

#include <functional>

struct SetupTask {
    int index = 0;
    // 0 idle; 1 the program searched for was seen; 2 the child ended after such a sighting.
    int state = 0;
    std::function<void()> run;
    int weight = 10;
    std::function<void(const QVariant &)> lineHandler;
    // The step added its own ticks already.
    bool done = false;
};
