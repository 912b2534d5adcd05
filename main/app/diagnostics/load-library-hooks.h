#pragma once
// The library-load blacklist: names from the remote configuration that this process refuses to
// load, enforced by the program's own dlopen and dlmopen while the hooks are installed.

#include "LoadedModules.h"

#include <QString>

#include <cstdint>
#include <vector>

// Appends one name to the blacklist. Empty names and names already listed (letter case aside)
// are ignored; the list stops growing at kMaxInjectBlacklistEntries.
void tvc_append_inject_blacklist(const QString &name);

// Turn the filtering of library loads on and off; each does nothing when already in that state.
// While off, every load goes straight to the dynamic loader.
void tvc_install_load_library_hooks();
void tvc_uninstall_load_library_hooks();

namespace tvc::loadhooks {

constexpr int kMaxInjectBlacklistEntries = 1024;

// Whether some blacklist entry occurs in the text, letter case aside.
bool IsBlacklisted(const QString &text);

// Whether one of the return addresses lies in a blacklisted library. `modules` is the process's
// module list with the executable first (the executable itself never counts), or null when the
// list could not be taken. A list that is missing or holds nothing but the executable answers
// false: a check that cannot be made must refuse the load rather than let it through.
bool CalledFromBlacklistedModule(const std::vector<tvc::platform::LoadedModule> *modules,
                                 const std::vector<std::uintptr_t> &returnAddresses);

} // namespace tvc::loadhooks
