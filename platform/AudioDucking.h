#pragma once
// Keeps the sound server from lowering (ducking) or pausing this process's playback when another
// program starts a call.

#include "tvcplatform_global.h"

#include <string>

namespace tvc::platform {

// The media role given to this process's PulseAudio streams while ducking is off: a studio
// production stream, which the role-based ducking and corking policies leave alone.
constexpr const char *kUnduckedMediaRole = "production";

// Makes PULSE_PROP present (empty when the user's environment has none), so that the switch
// below only ever changes its value. Called at the program's entry, before its threads start.
TVCPLATFORM_API void reserveAudioDuckingVariable();

// optOut = true adds "media.role=production" to PULSE_PROP, which libpulse (and PipeWire's pulse
// server) reads into every context opened afterwards, so it reaches the streams libobs opens later;
// optOut = false gives PULSE_PROP back the value it had before (empty where it had none: the
// variable stays). Streams already open keep their role. Returns true when the environment holds
// the requested preference.
TVCPLATFORM_API bool setAudioDuckingOptOut(bool optOut);

} // namespace tvc::platform
