#pragma once
// Integration accounts of stream services: the kind and sign-in registries keyed by service name,
// and the main window's account kept in the profile's [Auth] Type. This program registers no
// kind, so every lookup answers "no account".

#include <QObject>

#include <functional>
#include <memory>
#include <string>

class QWidget;

class Auth : public QObject {
    Q_OBJECT

public:
    using Type = int32_t;
    struct Def {
        std::string service;
        Type type = 0;
    };
    using create_cb = std::function<std::shared_ptr<Auth>()>;

    explicit Auth(const Def &d) : def(d) {}
    ~Auth() override = default;

    inline Type type() const { return def.type; }
    inline const char *service() const { return def.service.c_str(); }

    // The type of the first registered kind whose service name occurs in service; 0 for none.
    static Type AuthType(const std::string &service);
    // An account object of that kind, null when none matches.
    static std::shared_ptr<Auth> Create(const std::string &service);
    static void RegisterAuth(const Def &d, create_cb create);

    // The main window's account from the profile ([Auth] Type), and back.
    static void Load();
    static void Save();

    virtual void SaveInternal() = 0;
    virtual bool LoadInternal() = 0;
    virtual void LoadUI() {}
    // Called by the output handler before a stream starts.
    virtual void OnStreamConfig() {}

protected:
    Def def;
};

// Accounts that sign in through a browser page.
class OAuth : public Auth {
    Q_OBJECT

public:
    using login_cb = std::function<std::shared_ptr<Auth>(QWidget *parent)>;
    using delete_cookies_cb = std::function<void()>;

    using Auth::Auth;

    static std::shared_ptr<Auth> Login(QWidget *parent, const std::string &service);
    static void DeleteCookies(const std::string &service);
    static void RegisterOAuth(const Def &d, create_cb create, login_cb login, delete_cookies_cb deleteCookies);
};

// The OAuth kind whose account also carries a stream key.
class OAuthStreamKey : public OAuth {
    Q_OBJECT

public:
    using OAuth::OAuth;
    inline const std::string &key() const { return key_; }

protected:
    std::string key_;
};
