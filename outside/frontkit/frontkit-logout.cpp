#include "frontkit-logout.h"

#include "tracelog.h"

#include <mutex>

namespace {

std::mutex g_logoutMutex;
std::function<void()> g_logout;

} // namespace

void tvc_set_talvo_logout_handler(const std::function<void()> &handler)
{
    std::lock_guard<std::mutex> lock(g_logoutMutex);
    g_logout = handler;
}

void tvc_talvo_logout()
{
    std::function<void()> logout;
    {
        std::lock_guard<std::mutex> lock(g_logoutMutex);
        logout = g_logout;
    }
    if (!logout) {
        tvc_info(false, "launcher/login", __FILE__, __LINE__, 0, "logout requested without an account service");
        return;
    }
    logout();
}
