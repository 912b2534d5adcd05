#include "Auth.h"

#include "TVCMainWindow.h"

#include <util/config-file.h>

#include <vector>

namespace {

struct AuthInfo {
    Auth::Def def;
    Auth::create_cb create;
};

struct OAuthInfo {
    Auth::Def def;
    OAuth::login_cb login;
    OAuth::delete_cookies_cb deleteCookies;
};

std::vector<AuthInfo> &authDefs()
{
    static std::vector<AuthInfo> defs;
    return defs;
}

std::vector<OAuthInfo> &loginCBs()
{
    static std::vector<OAuthInfo> defs;
    return defs;
}

} // namespace

Auth::Type Auth::AuthType(const std::string &service)
{
    for (const AuthInfo &a : authDefs()) {
        if (service.find(a.def.service) != std::string::npos)
            return a.def.type;
    }
    return 0;
}

std::shared_ptr<Auth> Auth::Create(const std::string &service)
{
    for (const AuthInfo &a : authDefs()) {
        if (service.find(a.def.service) != std::string::npos)
            return a.create();
    }
    return nullptr;
}

void Auth::RegisterAuth(const Def &d, create_cb create)
{
    authDefs().push_back({d, std::move(create)});
}

void Auth::Load()
{
    TVCMainWindow *main = TVCMainWindow::Get();
    if (!main)
        return;
    config_t *profile = main->GetProfileConfig();
    const char *typeName = profile ? config_get_string(profile, "Auth", "Type") : nullptr;
    main->auth = Create(typeName ? typeName : "");
    if (main->auth && main->auth->LoadInternal())
        main->auth->LoadUI();
}

void Auth::Save()
{
    TVCMainWindow *main = TVCMainWindow::Get();
    config_t *profile = main ? main->GetProfileConfig() : nullptr;
    if (!profile)
        return;
    if (const std::shared_ptr<Auth> &auth = main->auth) {
        config_set_string(profile, "Auth", "Type", auth->service());
        auth->SaveInternal();
        config_save_safe(profile, "tmp", nullptr);
    } else if (config_has_user_value(profile, "Auth", "Type")) {
        config_remove_value(profile, "Auth", "Type");
        config_save_safe(profile, "tmp", nullptr);
    }
}

std::shared_ptr<Auth> OAuth::Login(QWidget *parent, const std::string &service)
{
    for (const OAuthInfo &a : loginCBs()) {
        if (service.find(a.def.service) != std::string::npos)
            return a.login(parent);
    }
    return nullptr;
}

void OAuth::DeleteCookies(const std::string &service)
{
    for (const OAuthInfo &a : loginCBs()) {
        if (service.find(a.def.service) != std::string::npos && a.deleteCookies)
            a.deleteCookies();
    }
}

void OAuth::RegisterOAuth(const Def &d, create_cb create, login_cb login, delete_cookies_cb deleteCookies)
{
    loginCBs().push_back({d, std::move(login), std::move(deleteCookies)});
    RegisterAuth(d, std::move(create));
}
