#pragma once
// Rewrites the settings that profiles of older versions keep in an older form: the custom FFmpeg
// output's single URL, the reconnect keys inside the output-mode sections and the encoders' "cbr"
// flag. Runs once per start over every profile folder.

#include <obs-data.h>
#include <util/config-file.h>

// Walks "TalvoCast/basic/profiles" of the configuration folder; every failure is silent.
void UpgradeProfileSettings();

// Each returns true when it changed basic.
bool UpdateFFmpegOutputSettings(config_t *basic);
bool UpdateReconnectSettings(config_t *basic);
bool MoveReconnectSettings(config_t *basic, const char *section);

// Turns "cbr" of the encoder settings file into "rate_control"; writes the file only when it changed.
void ConvertEncoderRateControl(const char *encoderId, const char *jsonPath);
// A VBR x264 configuration with an unlimited buffer is a CRF one.
void ConvertX264BufferSettings(obs_data_t *settings);
