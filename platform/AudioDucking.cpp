#include "AudioDucking.h"

#include <cstdlib>
#include <optional>

namespace tvc::platform {

namespace {

const char *const kPropertyVariable = "PULSE_PROP";

// What PULSE_PROP held before the opt-out (nullopt: unset); only meaningful while optedOut.
bool optedOut = false;
std::optional<std::string> previousProperties;

} // namespace

bool setAudioDuckingOptOut(bool optOut)
{
    if (optOut) {
        if (!optedOut) {
            const char *current = std::getenv(kPropertyVariable);
            previousProperties = current ? std::optional<std::string>(current) : std::nullopt;
        }
        // The last assignment of a key wins, so a role set by the user's environment is overridden.
        std::string properties = previousProperties.value_or(std::string());
        if (!properties.empty())
            properties += ' ';
        properties += std::string("media.role=") + kUnduckedMediaRole;
        if (setenv(kPropertyVariable, properties.c_str(), 1) != 0)
            return false;
        optedOut = true;
        return true;
    }

    if (!optedOut)
        return true;
    const int result = previousProperties ? setenv(kPropertyVariable, previousProperties->c_str(), 1)
                                          : unsetenv(kPropertyVariable);
    if (result != 0)
        return false;
    optedOut = false;
    previousProperties.reset();
    return true;
}

} // namespace tvc::platform
