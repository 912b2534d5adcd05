#pragma once
// The local stand-in for the maker's web services: one loopback HTTP server that checks the
// gateway signature and the session of each request, keeps its state in a folder and logs
// every request.
//
// Paths (all below the gateway base "http://127.0.0.1:<port>"; "/talvo_pc/api" is the API base):
//   GET  /talvo_pc/config/varno.json                   remote configuration document (unsigned)
//   GET  /talvo_pc/talvo-sync-api/resource/v3/latest/categories   resource catalogue (also sync-api)
//   GET  /res/library.json, /res/library_policy_pc.zip, /res/assets/<file>   unsigned downloads
//   GET  /res/music.json, /res/music/<file>.mp3          the free music catalogue and its songs
//   POST {api}/live/thumbnail, {api}/live/direct/<seq>/end        multipart, NEO_SES
//   PUT  {api}/user/password; GET {api}/user/password/reset?email=; POST {api}/auth/signout
//   GET  {api}/app/update?platformType&version, {api}/app/update/latest?platformType
//   GET|POST {api}/notices (header gcc); POST {api}/contact (multipart)
//   GET|POST {api}/rtmp; PUT|DELETE {api}/rtmp/<rtmpSeq>          custom RTMP channels per user
//   POST {api}/live/start, {api}/live/direct/v2/start, {api}/live/direct/start,
//        {api}/live/direct/v2/<seq>/heartbeat, {api}/live/direct/v2/<seq>/end, {api}/live/<seq>/end,
//        {api}/live/<seq>/simulcast, {api}/live/<seq>/token         NEO_SES and NEO_CHK
//   PUT  {api}/chat/<seq>/write; POST /talvo_pc/stat/<path>, /talvo_pc/action
//   POST /talvo_pc/admin/live/<seq>/(stat|status|chat)    the services' admin key or the live's own
//        user (LiveStatusPublisher.cpp)
//   GET  /pages/<name>.html                                        static pages the replies name
//   GET  /site/<language>/faq/faq.html, /site/<language>/pcapp/    the website's FAQ and program page
//   GET  /varno/v1/connections.json?serviceId&deviceType&appVersion  the installer's connections (plain)
//   POST /analogG/analog/talvopc/installapp, /talvopc/installapp   installer events, kept in
//        installapp.jsonl (signed, with the gateway's default headers)
//   GET  /res/updates/<name>, /res/updates/<name>.sha256, /res/updates/<name>.sig
//        update packages, their digests and their signatures (PackageKey)
// A relayed start's stream is forwarded to each of its platforms' addresses until its end.
// Paths given to passOn() (a platform stand-in's service at the gateway) go on to their server.
// Refusals: no or wrong signature 401 {"code":9401}; unknown session 401 {"code":3000}; a body
// that is no JSON of the expected kind 400 {"code":9400}; the endpoint's own codes otherwise.

#include "PackageKey.h"
#include "RelayForwarder.h"
#include "ServicesState.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class IMACManager;

struct ServicesOptions {
    int port = 0;
    std::string stateFolder;
    std::string key;
    std::string dataFolder; // the files of outside/services/data
    std::string rtmpBase;   // "rtmp://127.0.0.1:<port>/live" of the relaying nginx; may be empty
    // The services' own key of their admin routes; empty: "admin.key" of the state folder, made
    // at the first start.
    std::string adminKey;
};

// A signed-in user as the state holds it.
struct ServicesUser {
    std::string userCode;
    std::string email;
    std::string nickname;
    std::string check; // the NEO_CHK value the live service asks for
};

class ServicesApp {
public:
    explicit ServicesApp(ServicesOptions options);
    ~ServicesApp();
    ServicesApp(const ServicesApp &) = delete;
    ServicesApp &operator=(const ServicesApp &) = delete;

    // Adds the user with this e-mail (a known one keeps its password) and the session token
    // (idempotent). An empty code makes a random one for a new user.
    bool seedUser(const std::string &email, const std::string &password, const std::string &token,
                  const std::string &check, const std::string &userCode = {});
    // Adds a custom RTMP channel of that user; one of the name gets the address and key.
    bool seedRtmpChannel(const std::string &email, const std::string &name, const std::string &url,
                         const std::string &streamKey);

    // Requests below `pathPrefix` (any method) go on to the server on host:port, which answers
    // them; before run().
    void passOn(const std::string &pathPrefix, const std::string &host, int port);

    // Binds on 127.0.0.1; the bound port, or -1.
    int bind();
    // Serves until the process ends.
    bool run();

    // ---- helpers of the route groups
    ServicesState &state() { return m_state; }
    const ServicesOptions &options() const { return m_options; }
    // "http://127.0.0.1:<port>".
    std::string baseUrl() const;
    bool signatureValid(const httplib::Request &request) const;
    // The user of the request's NEO_SES cookie.
    std::optional<ServicesUser> sessionUser(const httplib::Request &request);

    // Each check answers the refusal itself and returns false (or nothing) when it fails.
    bool requireSigned(const httplib::Request &request, httplib::Response &response) const;
    std::optional<ServicesUser> requireSession(const httplib::Request &request, httplib::Response &response,
                                               bool needCheckCookie = false);
    std::optional<nlohmann::json> requireJson(const httplib::Request &request, httplib::Response &response,
                                              nlohmann::json::value_t kind = nlohmann::json::value_t::object);

    // The checks of a route in their order: signature, session (with its check cookie), body.
    enum Need : unsigned { NeedSigned = 1, NeedSession = 2, NeedCheck = 4, NeedJson = 8 };
    struct Call {
        ServicesUser user;
        nlohmann::json body;
    };
    std::optional<Call> admit(const httplib::Request &request, httplib::Response &response, unsigned needs);

    static void reply(httplib::Response &response, int status, const nlohmann::json &body);
    static void refuse(httplib::Response &response, int status, int code, const std::string &message = {});
    static std::string cookie(const httplib::Request &request, const std::string &name);
    // A text member of a JSON object; empty when missing or of another type.
    static std::string text(const nlohmann::json &object, const char *key);
    // Equal texts, compared in constant time.
    static bool sameSecret(const std::string &a, const std::string &b);
    // The SHA-256 of the bytes in lower-case hex.
    static std::string sha256Hex(const std::string &bytes);
    // The whole file in one read; false when it cannot be opened or read.
    static bool readWhole(const std::string &path, std::string &bytes);
    // The signature of a package with the services' package key, in hex.
    std::string packageSignatureHex(const std::string &bytes) const { return m_packageKey->signHex(bytes); }
    std::string userCodeOfEmail(const std::string &email);
    bool checkPassword(const std::string &email, const std::string &password);
    bool setPassword(const std::string &email, const std::string &password);
    void endSession(const std::string &token);
    // The first of `count` fresh numbers from the counter "<name>" of the document "counters".
    long long nextNumber(const std::string &name, long long first, long long count = 1);
    // A number for a new live that no live of the state has: random, from 10^8 to 2^31 - 1 (the
    // studio holds it in 32 bits), so that it cannot be guessed from another.
    long long freshVideoSeq(const nlohmann::json &lives);

private:
    // The admin key of the options, or of "admin.key" in the state folder (made when missing).
    bool loadAdminKey();
    void registerResourceRoutes();
    void registerReactionRoutes();
    void registerAccountRoutes();
    void registerRtmpRoutes();
    void registerLiveRoutes();
    void logRequest(const httplib::Request &request, const httplib::Response &response);
    std::string fileOfData(const std::string &relative) const;
    std::string dataWithBase(const std::string &relative) const;
    const std::string &policyPackage();
    // The reaction sticker's package: its folder of data/reaction as a zip; empty for no sticker.
    std::string reactionPackage(const std::string &id);
    // The remote chat lab's package (a zip of data/laboratory/remoteChat) and its SHA-256 in hex.
    const std::string &remoteChatPackage();
    std::string remoteChatPackageDigest();
    // A lab's detail page package: the page (data/laboratory/pages/<page>.html) with the files
    // the pages share (the folder's other files but pages), all in the folder <page>; empty when
    // there is no such page.
    const std::string &labPagePackage(const std::string &page);
    // The lab catalogue (Laboratory.json of the policy library) with this run's addresses and the
    // digests and signatures of its packages.
    std::string labCatalogue();

    ServicesOptions m_options;
    ServicesState m_state;
    std::unique_ptr<PackageKey> m_packageKey;
    IMACManager *m_signer = nullptr;
    // The signer hands its result over in a second call, so one request's check must not
    // interleave with another's: the server answers on several threads.
    mutable std::mutex m_signerMutex;
    httplib::Server m_server;
    int m_port = -1;
    std::mutex m_packageMutex;
    std::string m_package;
    std::mutex m_labMutex;
    std::string m_labPackage;
    std::string m_adminKey;
    std::map<std::string, std::string> m_labPagePackages;

    // ---- live-status messages on the broker (LiveStatusPublisher.cpp)
public:
    // Publishes payload on the live's topic of that kind ("stat", "status", "chat") under the
    // service's account; false without a broker or when it does not take the message.
    bool publishLiveStatus(const std::string &seq, const std::string &kind, const std::string &payload);
    // Before a live's first heartbeat is stored: its platforms are on broadcast (published on a
    // thread of its own).
    void publishFirstHeartbeat(const std::string &seq);
    // The broker's read rights after the running lives changed: each user reads the topics of
    // their running lives only. Waits until the broker took them; false (and logged) when it
    // did not. Nothing to do without an "aclFile" in the broker document.
    bool refreshBrokerAccess();

private:
    bool adminKeyValid(const httplib::Request &request) const;
    void registerLiveStatusRoutes();
    // One change of the broker's rights at a time, each from the whole state of the lives; the
    // broker document they were last written for (empty: none, or the last change failed).
    std::mutex m_accessMutex;
    std::string m_accessBroker;
    void registerSetupRoutes();

    // Last, so that the copies end before the rest goes.
    RelayForwarder m_forwarder;
};
