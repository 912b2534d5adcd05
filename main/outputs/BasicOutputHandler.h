#pragma once
// The output handler of the profile's output mode: owns the libobs outputs the main window drives.

#include <obs.hpp>

class BasicOutputHandler {
public:
    virtual ~BasicOutputHandler() = default;
};
