#pragma once
// Where configuration paths point (the user folder, or the program's tree in portable mode), the
// global configuration files with their migrations and defaults, and configuration reset helpers.

#include <QString>

#include <util/config-file.h>

#include <cstddef>

// Portable mode: "../../config/<name>" from the working directory; otherwise libobs's user
// configuration folder. A result of 0 or less is a failure; so is a path that does not fit (-1).
int GetConfigPath(char *buf, size_t size, const char *name);
// The same as a libobs-allocated text (free with bfree); null on failure.
char *GetConfigPathPtr(const char *name);
// The machine-wide program-data folder; portable mode does not change it.
int GetProgramDataPath(char *buf, size_t size, const char *name);
char *GetProgramDataPathPtr(const char *name);

// Closes config's previous file and opens the configuration path of name, creating a missing
// file. False without a message when the path cannot be built; false with the start-up failure
// alert when the file cannot be opened.
bool OpenConfigFile(config_t *&config, const char *name);

// config_save_safe, then the saved file and its folder are synced: libobs writes aside and renames
// but syncs nothing. name is the configuration name the file was opened from.
int SaveConfigSafe(config_t *config, const char *name);

// The migration steps of InitGlobalConfig once the files are open: the starting collection and
// profile, the "Pre..Defaults" keys, the multiview layout and the hotkey focus key; saves the
// file when anything changed (always for files older than 24.0.0).
void MigrateGlobalConfig(config_t *config, const char *startingCollection,
                         const char *startingProfile);
// Sets the defaults of every global key; never writes them into the file. Returns true.
bool InitGlobalConfigDefaults(config_t *config);
// Turns an old text [BasicWindow] "MultiviewLayout" into its number; false when it was none.
bool UpdatePre22MultiviewLayout(config_t *config, const char *layout);
// Applies [General] "Watermark" to libobs, writing true when it was never set. Returns true.
bool ApplyWatermarkSetting(config_t *config);

// Deletes the file at the configuration path of name, or empties the folder there.
void ClearConfig(const char *name);
// Clears the cached picture "TalvoCast/user/<authType>.png" of the signed-in user's type. The type
// is read from a file, so only [A-Za-z0-9_-] is taken: it can never name a path outside the folder.
void ClearUserPicture(const QString &authType);

// Version numbers as stored in [General] "LastVersion".
constexpr unsigned MakeSemanticVersion(unsigned major, unsigned minor, unsigned patch)
{
    return (major << 24) | (minor << 16) | patch;
}
