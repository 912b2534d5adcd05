#pragma once
// Platform helpers of the studio: program data files, existence checks, file names, the system
// version, the Videos folder, audio ducking, desktop composition, window stacking and activation,
// dropped files and process priority.

#include <cstdint>
#include <string>

class QWidget;

// Tries "data/talvo-studio/" + name, then "../../data/talvo-studio/" + name (relative to the
// working directory); out holds the last path tried. True when that file exists.
bool GetDataFilePath(const char *name, std::string &out);
// Files and folders both count; a relative path is resolved against the working directory.
bool FileExists(const char *path);
// The part after the last "/" or "\".
std::string GetFileNameFromPath(const char *path);

// (major << 8) | minor of the running system (here the kernel release), computed once.
uint32_t GetWindowsVersion();
// The build number of the running system, read on every call.
uint32_t GetWindowsBuild();
// The user's Videos folder as UTF-8; empty when the system names none.
std::string GetDefaultVideoSavePath();

// disable = true: the sound server must not lower this program's audio when a call starts (for the
// audio streams opened from now on); false restores the system's behaviour. True when the
// preference was set.
bool DisableAudioDucking(bool disable);
// enable = false asks the compositor to leave the program's top-level windows uncomposited;
// true withdraws that request. Does nothing off X11 or without libX11 (which is looked up once).
void SetAeroEnabled(bool enable);

// Whether the widget's window stays above the others; name is for the log.
bool IsAlwaysOnTop(QWidget *window, const char *name);
// Brings the window to the front, then keeps it above the others (enable) or not.
void SetAlwaysOnTop(QWidget *window, const char *name, bool enable);
// Raises the widget's window above the others and makes it the active one.
void BringWindowToForeground(QWidget *window);
// Lets files be dropped on the widget.
void SetWin32DropStyle(QWidget *window);

// "High", "AboveNormal", "Normal", "BelowNormal" or "Idle"; null or any other text does nothing.
void SetProcessPriority(const char *priority);
