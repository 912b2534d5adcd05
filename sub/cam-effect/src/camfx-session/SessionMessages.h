#pragma once
// Bodies of the messages the session sends: compact JSON, keys in ascending byte order,
// non-ASCII text as UTF-8.

#include "DeviceConfig.h"

#include <string>
#include <vector>

std::string MakeExceptionBody(int exceptionType, int subCode);
std::string MakeDShowValidBody(bool valid, int errorCode);
std::string MakeDeviceNameBody(const char *videoName, const char *audioName);
std::string MakeImageNormalBody(bool normal);
std::string MakeVideoBufferingBody(bool useBuffering, bool videoDecoupled);
std::string MakeVideoDeviceList(const std::vector<DShow::VideoDevice> &devices);
std::string MakeAudioDeviceList(const std::vector<DShow::AudioDevice> &devices);
