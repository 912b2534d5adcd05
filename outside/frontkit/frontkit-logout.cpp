#include "frontkit-logout.h"
#include "frontkit-channels.h"

#include "tracelog.h"

#include <QString>

#include <mutex>

// frontkit-callbacks.cpp: the sign-out request with the address of that services.ini key.
void tvc_talvo_sign_out_with(const QString &key);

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
    // Event 1: the session ends, so what belongs to it (the channels) goes first.
    tvc_frontend_raise_event(1);
    std::function<void()> logout;
    {
        std::lock_guard<std::mutex> lock(g_logoutMutex);
        logout = g_logout;
    }
    if (!logout) {
        tvc_talvo_sign_out_with(QStringLiteral("TalvoLogoutUrl"));
        return;
    }
    logout();
}
