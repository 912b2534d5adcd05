#pragma once
// The policy library package: a zip of named files, made when first asked for.

#include <string>
#include <utility>
#include <vector>

class PolicyPackage {
public:
    using Files = std::vector<std::pair<std::string, std::string>>; // entry name, bytes

    // The zip's bytes; empty when it cannot be made. `workFile` is a scratch file it may use.
    static std::string make(const Files &files, const std::string &workFile);
};
