#pragma once
// One stock libobs module opened and initialised from its system place, for tests that need its
// kinds (the colour source of image-source, for one) without loading every module.

#include <obs-module.h>

#include <string>

namespace tvc::test {

inline bool loadStockModule(const std::string &name)
{
    const std::string binary = "/usr/lib/x86_64-linux-gnu/obs-plugins/" + name + ".so";
    const std::string data = "/usr/share/obs/obs-plugins/" + name;
    obs_module_t *module = nullptr;
    return obs_open_module(&module, binary.c_str(), data.c_str()) == MODULE_SUCCESS && obs_init_module(module);
}

} // namespace tvc::test
