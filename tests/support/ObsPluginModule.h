#pragma once
// One of the studio's plug-in libraries opened and initialised from a plug-in folder of the build,
// with its data folder beside it, as the studio's module path finds it. Null when libobs refuses it.

#include <obs-module.h>

#include <string>

namespace tvc::test {

inline obs_module_t *loadPluginModule(const std::string &binDir, const std::string &dataDir, const std::string &name)
{
    obs_module_t *module = nullptr;
    const std::string binary = binDir + "/" + name + ".so";
    const std::string data = dataDir + "/" + name;
    if (obs_open_module(&module, binary.c_str(), data.c_str()) != MODULE_SUCCESS)
        return nullptr;
    return obs_init_module(module) ? module : nullptr;
}

} // namespace tvc::test
