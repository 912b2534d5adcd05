#pragma once
// The studio's own kind of plug-in (tvc-frontkit-test-plugin.cpp), loaded into a running studio:
// each function calls one operation of frontkit's extension table.

#include <obs-module.h>
#include <util/platform.h>

#include <QtGlobal>
#include "TestPaths.h"

namespace tvc::test {

struct FrontkitTestPlugin {
    int (*liveSeq)() = nullptr;
    void (*showMobileHelp)() = nullptr;
    void (*sendUsage)(int) = nullptr;
    bool (*channelLogin)(quintptr) = nullptr;

    // Loads the module once per process; false when it or one of its functions is missing.
    bool load()
    {
        obs_module_t *module = obs_get_module("tvc-frontkit-test-plugin");
        if (!module
            && (obs_open_module(&module, tvc::test::treePathUtf8(TVC_FRONTKIT_TEST_PLUGIN), nullptr) != MODULE_SUCCESS || !obs_init_module(module)))
            return false;
        void *lib = obs_get_module_lib(module);
        liveSeq = reinterpret_cast<int (*)()>(os_dlsym(lib, "tvc_frontkit_test_live_seq"));
        showMobileHelp = reinterpret_cast<void (*)()>(os_dlsym(lib, "tvc_frontkit_test_show_mobile_help"));
        sendUsage = reinterpret_cast<void (*)(int)>(os_dlsym(lib, "tvc_frontkit_test_send_usage"));
        channelLogin = reinterpret_cast<bool (*)(quintptr)>(os_dlsym(lib, "tvc_frontkit_test_channel_login"));
        return liveSeq && showMobileHelp && sendUsage && channelLogin;
    }
};

} // namespace tvc::test
