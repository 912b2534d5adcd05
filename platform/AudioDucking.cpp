#include "AudioDucking.h"

#include <QByteArray>

#include <optional>

namespace tvc::platform {

namespace {

const char *const kPropertyVariable = "PULSE_PROP";

// What PULSE_PROP held before the opt-out (nullopt: unset); only meaningful while optedOut.
bool optedOut = false;
std::optional<QByteArray> previousProperties;

} // namespace

// Other threads read the environment while the switch runs (libobs's, the sound server's, Qt's):
// a changed value is written in place, but a variable added or removed may move the
// environment's array under a reader. So the variable is made once, before those threads, and
// from then on only its value changes; "unset" is kept as an empty value, which libpulse reads as
// no properties. Qt's own readers take the lock qputenv takes.
void reserveAudioDuckingVariable()
{
    if (!qEnvironmentVariableIsSet(kPropertyVariable))
        qputenv(kPropertyVariable, QByteArray(""));
}

bool setAudioDuckingOptOut(bool optOut)
{
    if (optOut) {
        if (!optedOut) {
            previousProperties = qEnvironmentVariableIsSet(kPropertyVariable)
                                     ? std::optional<QByteArray>(qgetenv(kPropertyVariable))
                                     : std::nullopt;
        }
        // The last assignment of a key wins, so a role set by the user's environment is overridden.
        QByteArray properties = previousProperties.value_or(QByteArray());
        if (!properties.isEmpty())
            properties += ' ';
        properties += QByteArray("media.role=") + kUnduckedMediaRole;
        if (!qputenv(kPropertyVariable, properties))
            return false;
        optedOut = true;
        return true;
    }

    if (!optedOut)
        return true;
    if (!qputenv(kPropertyVariable, previousProperties.value_or(QByteArray(""))))
        return false;
    optedOut = false;
    previousProperties.reset();
    return true;
}

} // namespace tvc::platform
