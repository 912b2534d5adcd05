#pragma once
// The process-wide map from every usable AAC bit rate (kbit/s) to the registered encoder type
// that serves it, filled once on first use, and the AAC encoder creation of the output handlers.

#include <obs.hpp>

#include <map>
#include <string>

const std::map<int, const char *> &GetAACEncoderBitrateMap();
// The encoder type for exactly that bit rate; null when none serves it.
const char *GetAACEncoderForBitrate(int bitrate);
// The wished bit rate when served; else the smallest served one above it, else the largest below
// it (entries of 10000 and more do not count); 192 when nothing is served.
int FindClosestAvailableAACBitrate(int bitrate);
// The first registered encoder type whose codec is exactly codec; null when none.
const char *FindAudioEncoderFromCodec(const char *codec);
// Makes res an audio encoder of the type serving bitrate, named name, on mix mixIdx. Keeps res
// when type already names that type; a fresh, empty type always gives a new encoder. False (res
// and type cleared) when no type serves the bit rate or the encoder cannot be made.
bool CreateAACEncoder(OBSEncoder &res, std::string &type, int bitrate, const char *name, size_t mixIdx);
