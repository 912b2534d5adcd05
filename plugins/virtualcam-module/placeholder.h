#pragma once
// The still picture a camera shows while the studio sends no frames: placeholder.png beside the
// module, fitted on (13, 13, 13) and turned into NV12 (BT.601 limited range). FFmpeg decodes and
// scales it (no Qt in a library that foreign programs load).

#include <cstdint>
#include <string>
#include <vector>

namespace vcam {

// False (picture untouched) when the module's folder is unknown, the file is missing or does
// not decode, or the size is odd or zero.
bool placeholder_load(std::vector<uint8_t> &picture, int width, int height);
// The same for a named file.
bool placeholder_load_file(const std::string &file, std::vector<uint8_t> &picture, int width, int height);
// The folder of the module file holding this code, with its final "/"; empty when unknown.
std::string moduleFolder();

} // namespace vcam
