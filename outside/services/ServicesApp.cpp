/*
 * Sets up one HTTP server on the loopback address and supplies the checks, answers and state
 * access that its route groups share. The constructor installs the routes and hooks, then bind()
 * makes sure of the keys and takes a port, and only after that can run() serve. A route usually
 * passes its request through admit(), which checks signature, session and body in that order and
 * has already written the refusal when it returns nothing. Users, channels and counters are JSON
 * documents of m_state, read as a copy or changed inside an update() function. After routing,
 * logRequest() works out signature and session afresh, so requests to unchecked routes are logged
 * the same way.
 */
#include "ServicesApp.h"

#include "HexText.h"
#include "IMACManager.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

using nlohmann::json;

namespace {

// Sessions are kept by their SHA-256, never as the cookie itself.
std::string tokenDigest(const std::string &token)
{
    return ServicesApp::sha256Hex(token);
}

// PBKDF2 with HMAC-SHA256, 100000 rounds and 32 bytes of output, kept as hex. The salt goes in as
// its hex text, not decoded. Changing any of these makes the hashes already stored in "users" fail
// in checkPassword().
std::string passwordHash(const std::string &password, const std::string &salt)
{
    unsigned char out[32];
    PKCS5_PBKDF2_HMAC(password.data(), int(password.size()), reinterpret_cast<const unsigned char *>(salt.data()),
                      int(salt.size()), 100000, EVP_sha256(), int(sizeof out), out);
    return hexText(out, sizeof out);
}

// The argument counts random bytes, not characters: randomHex(8) gives 16 hex digits.
std::string randomHex(std::size_t bytes)
{
    std::string buffer(bytes, '\0');
    RAND_bytes(reinterpret_cast<unsigned char *>(buffer.data()), int(bytes));
    return hexText(reinterpret_cast<const unsigned char *>(buffer.data()), bytes);
}

// Compares the address exactly, upper and lower case included, and takes the first match. The
// pointer leads into the given document, so it holds only while that document lives and its array
// is not changed. A missing "users" member is added as null, over which the loop makes no round.
json *userByEmail(json &users, const std::string &email)
{
    for (json &user : users["users"])
        if (user.value("email", "") == email)
            return &user;
    return nullptr;
}

} // namespace

// The sizes are compared first because CRYPTO_memcmp reads the same number of bytes from both. Two
// empty texts count as equal, so a caller for whom empty means "not set" has to test that itself,
// as requireSession() does.
bool ServicesApp::sameSecret(const std::string &a, const std::string &b)
{
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string ServicesApp::sha256Hex(const std::string &bytes)
{
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(), digest);
    return hexText(digest, sizeof digest);
}

bool ServicesApp::readWhole(const std::string &path, std::string &bytes)
{
    // Opened at its end, so that tellg() gives the size at once. An empty file succeeds with empty
    // bytes; after a failed read the buffer may already have been resized.
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file)
        return false;
    const std::streamoff size = file.tellg();
    if (size < 0)
        return false;
    bytes.resize(static_cast<std::size_t>(size));
    file.seekg(0);
    return static_cast<bool>(file.read(bytes.data(), size));
}

// m_state, m_packageKey and m_signer are built from m_options, so m_options has to stay declared
// before them in the class: members are initialised in the order of declaration. A missing signer
// is noticed only in bind().
ServicesApp::ServicesApp(ServicesOptions options)
    : m_options(std::move(options)), m_state(m_options.stateFolder),
      m_packageKey(std::make_unique<PackageKey>(m_options.stateFolder)), m_signer(getMacManager(m_options.key.c_str()))
{
    m_server.set_payload_max_length(64 * 1024 * 1024);
    // Logged before the answer is written, so a client that has its answer finds the line.
    m_server.set_post_routing_handler([this](const httplib::Request &request, httplib::Response &response) {
        logRequest(request, response);
    });
    // Fills in error answers that have no body yet, such as a path without a route, which gets
    // code 404; other statuses get -1. A refusal written by a route keeps its own code and
    // message.
    m_server.set_error_handler([](const httplib::Request &, httplib::Response &response) {
        if (response.body.empty())
            refuse(response, response.status, response.status == 404 ? 404 : -1, "no such service");
    });
    // The server tries the patterns of a method in the order they were registered and takes the
    // first match, so order counts wherever two patterns overlap.
    registerResourceRoutes();
    registerAccountRoutes();
    registerRtmpRoutes();
    registerLiveRoutes();
    registerLiveStatusRoutes();
    registerSetupRoutes();
}

ServicesApp::~ServicesApp()
{
    if (m_signer)
        m_signer->release();
}

// Safe to repeat at each start: a known user keeps code, nickname and password. The check value
// belongs to the user, not to a session, so the last seeding replaces it for all of that user's
// sessions.
bool ServicesApp::seedUser(const std::string &email, const std::string &password, const std::string &token,
                           const std::string &check, const std::string &userCode)
{
    return m_state.update("users", [&](json &users) {
        if (!users["users"].is_array())
            users["users"] = json::array();
        json *user = userByEmail(users, email);
        if (!user) {
            users["users"].push_back(json::object());
            // Taken after push_back, which may move the array's elements and leave older pointers
            // into it invalid.
            user = &users["users"].back();
            (*user)["email"] = email;
            (*user)["userCode"] = userCode.empty() ? "u" + randomHex(8) : userCode;
            (*user)["nickname"] = email.substr(0, email.find('@'));
            const std::string salt = randomHex(16);
            (*user)["salt"] = salt;
            (*user)["passwordHash"] = passwordHash(password, salt);
        }
        // A known user keeps the password it may have changed; the session is added.
        json &sessions = (*user)["sessions"];
        if (!sessions.is_array())
            sessions = json::array();
        const std::string digest = tokenDigest(token);
        if (std::find(sessions.begin(), sessions.end(), digest) == sessions.end())
            sessions.push_back(digest);
        (*user)["check"] = check;
        return true;
    });
}

bool ServicesApp::seedRtmpChannel(const std::string &email, const std::string &name, const std::string &url,
                                  const std::string &streamKey)
{
    // Channels are filed under the user's code, so the user has to be seeded first; an unknown
    // e-mail ends here with false.
    const std::string userCode = userCodeOfEmail(email);
    if (userCode.empty())
        return false;
    bool known = false;
    const bool stored = m_state.update("rtmp", [&](json &rtmp) {
        json &list = rtmp["channels"][userCode];
        if (!list.is_array())
            list = json::array();
        for (json &channel : list) {
            if (channel.value("streamName", "") != name)
                continue;
            // The local ingest's port changes between runs: the channel follows it.
            known = true;
            // Compared before the two assignments overwrite the old values, so that the function
            // can report whether anything changed.
            const bool same = channel.value("rtmpUrl", "") == url && channel.value("streamKey", "") == streamKey;
            channel["rtmpUrl"] = url;
            channel["streamKey"] = streamKey;
            return !same;
        }
        return false;
    });
    if (!stored)
        return false;
    if (known)
        return true;
    // The number comes from an update of "counters" between the two updates of "rtmp", and only
    // for a new name, so seeding a known channel again uses up no number.
    const long long seq = nextNumber("rtmpSeq", 1);
    return m_state.update("rtmp", [&](json &rtmp) {
        rtmp["channels"][userCode].push_back({{"rtmpSeq", seq}, {"streamName", name}, {"rtmpUrl", url},
                                              {"streamKey", streamKey}, {"username", ""}, {"password", ""},
                                              {"publishService", "CUSTOM"}, {"description", ""},
                                              {"resolution", "720"}, {"bitrate", "2000"}, {"framerate", "30"},
                                              {"interval", 2}});
        return true;
    });
}

int ServicesApp::bind()
{
    // loadAdminKey() stands last because it may write a file: with a broken state folder, signer
    // or package key, no admin key is made.
    if (!m_state.ok() || !m_signer || !m_packageKey->isValid() || !loadAdminKey())
        return -1;
    // Port 0 lets the system choose a free port. The result is kept in m_port because baseUrl()
    // builds the addresses in the answers from it.
    if (m_options.port == 0)
        m_port = m_server.bind_to_any_port("127.0.0.1");
    else
        m_port = m_server.bind_to_port("127.0.0.1", m_options.port) ? m_options.port : -1;
    // Lives still running from the last start keep their readers; nobody else reads them.
    if (m_port > 0)
        refreshBrokerAccess();
    return m_port;
}

bool ServicesApp::loadAdminKey()
{
    m_adminKey = m_options.adminKey;
    if (!m_adminKey.empty())
        return true;
    const std::string file = m_state.pathOf("admin.key");
    if (readWhole(file, m_adminKey)) {
        // The key file ends in a newline, written below, which is not part of the key. A file of
        // nothing but blanks and line ends counts as missing, and a new key replaces it.
        while (!m_adminKey.empty() && (m_adminKey.back() == '\n' || m_adminKey.back() == '\r' || m_adminKey.back() == ' '))
            m_adminKey.pop_back();
        if (!m_adminKey.empty())
            return true;
    }
    m_adminKey = randomHex(32);
    // A key that could not be stored makes bind() fail, since it would exist only in this process
    // and nobody could read it from the folder.
    if (!m_state.writeFile("admin.key", m_adminKey + "\n")) {
        std::fprintf(stderr, "talvo-services: cannot store the admin key in %s\n", file.c_str());
        return false;
    }
    return true;
}

long long ServicesApp::freshVideoSeq(const json &lives)
{
    const long long lowest = 100000000;
    for (;;) {
        std::uint32_t raw = 0;
        if (RAND_bytes(reinterpret_cast<unsigned char *>(&raw), sizeof raw) != 1)
            continue;
        // Clearing the top bit leaves 0 to 2147483647. Values below 100000000, about one in 21,
        // are drawn again rather than shifted up, which keeps the numbers evenly spread:
        // 0x80000005 becomes 5 and is dropped.
        const long long seq = raw & 0x7fffffff;
        // The lives are looked up by the number's decimal text as key. Nothing is reserved here:
        // the number is free only in the lives that were passed in.
        if (seq >= lowest && !lives.contains(std::to_string(seq)))
            return seq;
    }
}

// Needs a successful bind() first, and blocks its caller while the server is listening.
bool ServicesApp::run()
{
    return m_server.listen_after_bind();
}

// Means something only after bind(); until then m_port is -1.
std::string ServicesApp::baseUrl() const
{
    return "http://127.0.0.1:" + std::to_string(m_port);
}

bool ServicesApp::signatureValid(const httplib::Request &request) const
{
    // The URL as the client addressed it: its Host and the raw target, query included.
    const std::string url = "http://" + request.get_header_value("Host") + request.target;
    const std::size_t mdAt = url.rfind("&md=");
    if (mdAt == std::string::npos)
        return false;
    const std::string front = url.substr(0, mdAt);
    std::size_t padAt = front.rfind("msgpad=");
    // The name must begin right after '?' or '&', so a parameter that merely ends in "msgpad="
    // does not pass. The test for 0 keeps padAt - 1 inside the text.
    if (padAt == std::string::npos || padAt == 0 || (front[padAt - 1] != '?' && front[padAt - 1] != '&'))
        return false;
    // The separator before msgpad is cut off too, because the signer puts it back when it adds its
    // parameters.
    const std::string unsignedUrl = front.substr(0, padAt - 1);
    const std::string msgpad = front.substr(padAt + 7);
    // An '&' here means that another parameter stands between msgpad and md, an order the signer
    // does not produce.
    if (msgpad.empty() || msgpad.find('&') != std::string::npos)
        return false;
    std::string expected;
    {
        std::lock_guard<std::mutex> lock(m_signerMutex);
        std::uint64_t size = 0;
        // The first call, without a buffer, only asks for the size; the second one fills the
        // buffer. Both stay under the one lock.
        if (m_signer->signUrlWithMsgpad(unsignedUrl.c_str(), nullptr, &size, msgpad.c_str()) != 0 || size == 0)
            return false;
        expected.assign(size, '\0');
        if (m_signer->signUrlWithMsgpad(unsignedUrl.c_str(), expected.data(), &size, msgpad.c_str()) != 0)
            return false;
        // The size includes the closing zero. Left in, it would make the text one character longer
        // than the URL and every comparison would fail.
        expected.resize(size - 1);
    }
    return sameSecret(expected, url);
}

// Goes through all Cookie headers and returns the first match; a missing cookie and one with an
// empty value both give an empty text.
std::string ServicesApp::cookie(const httplib::Request &request, const std::string &name)
{
    const auto range = request.headers.equal_range("Cookie");
    for (auto it = range.first; it != range.second; ++it) {
        std::stringstream items(it->second);
        std::string item;
        while (std::getline(items, item, ';')) {
            const std::size_t start = item.find_first_not_of(' ');
            if (start == std::string::npos)
                continue;
            item = item.substr(start);
            // The '=' is part of the comparison, so "NEO_SES2=x" is not taken for NEO_SES.
            // Everything after it is the value, further '=' signs included.
            if (item.compare(0, name.size() + 1, name + "=") == 0)
                return item.substr(name.size() + 1);
        }
    }
    return {};
}

std::optional<ServicesUser> ServicesApp::sessionUser(const httplib::Request &request)
{
    const std::string token = cookie(request, "NEO_SES");
    if (token.empty())
        return std::nullopt;
    // The state holds digests only, so the cookie is hashed once and its digest is compared with
    // each stored session.
    const std::string digest = tokenDigest(token);
    const json users = m_state.read("users");
    for (const json &user : users.value("users", json::array())) {
        for (const json &session : user.value("sessions", json::array())) {
            // Entries that are not strings are passed over, since get() would throw on them.
            if (session.is_string() && sameSecret(session.get<std::string>(), digest))
                return ServicesUser{user.value("userCode", ""), user.value("email", ""), user.value("nickname", ""),
                                    user.value("check", "")};
        }
    }
    return std::nullopt;
}

bool ServicesApp::requireSigned(const httplib::Request &request, httplib::Response &response) const
{
    if (signatureValid(request))
        return true;
    refuse(response, 401, 9401, "the gateway signature is missing or wrong");
    return false;
}

std::optional<ServicesUser> ServicesApp::requireSession(const httplib::Request &request, httplib::Response &response,
                                                        bool needCheckCookie)
{
    std::optional<ServicesUser> user = sessionUser(request);
    // A user without a check value is refused here: an absent cookie also reads as empty, and
    // sameSecret() would find the two equal.
    if (user && needCheckCookie && (user->check.empty() || !sameSecret(cookie(request, "NEO_CHK"), user->check)))
        user.reset();
    if (!user)
        refuse(response, 401, 3000, "the session is unknown or expired");
    return user;
}

std::optional<json> ServicesApp::requireJson(const httplib::Request &request, httplib::Response &response,
                                             json::value_t kind)
{
    // With exceptions turned off, text that cannot be parsed, an empty body included, gives a
    // discarded value instead of a throw.
    json body = json::parse(request.body, nullptr, false);
    if (body.is_discarded() || body.type() != kind) {
        refuse(response, 400, 9400, "the body is no JSON of the expected form");
        return std::nullopt;
    }
    return body;
}

// The needs are bits to be combined: NeedSigned, NeedCheck and NeedJson make 1 + 4 + 8 = 13 and
// run all three checks. Parts that were not asked for stay at their defaults, so call.user is
// blank without a session need and call.body is null without NeedJson.
std::optional<ServicesApp::Call> ServicesApp::admit(const httplib::Request &request, httplib::Response &response,
                                                   unsigned needs)
{
    Call call;
    if ((needs & NeedSigned) && !requireSigned(request, response))
        return std::nullopt;
    // NeedCheck alone also asks for the session, because the check value is read from the
    // session's user.
    if (needs & (NeedSession | NeedCheck)) {
        std::optional<ServicesUser> user = requireSession(request, response, needs & NeedCheck);
        if (!user)
            return std::nullopt;
        call.user = std::move(*user);
    }
    if (needs & NeedJson) {
        std::optional<json> body = requireJson(request, response);
        if (!body)
            return std::nullopt;
        call.body = std::move(*body);
    }
    return call;
}

void ServicesApp::reply(httplib::Response &response, int status, const json &body)
{
    response.status = status;
    response.set_content(body.dump(), "application/json");
}

void ServicesApp::refuse(httplib::Response &response, int status, int code, const std::string &message)
{
    json body{{"code", code}};
    if (!message.empty())
        body["message"] = message;
    reply(response, status, body);
}

std::string ServicesApp::text(const json &object, const char *key)
{
    if (!object.is_object())
        return {};
    // find() with a type test is used instead of value(), which throws when the member exists but
    // is no string.
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::string ServicesApp::userCodeOfEmail(const std::string &email)
{
    // A copy that can be changed, because userByEmail() may add a missing "users" member; that
    // addition is not stored.
    json users = m_state.read("users");
    const json *user = userByEmail(users, email);
    return user ? user->value("userCode", "") : std::string();
}

bool ServicesApp::checkPassword(const std::string &email, const std::string &password)
{
    json users = m_state.read("users");
    const json *user = userByEmail(users, email);
    // Hashes the given password with the user's stored salt. A user without a stored hash never
    // matches, as the computed one is not empty.
    return user && sameSecret(passwordHash(password, user->value("salt", "")), user->value("passwordHash", ""));
}

bool ServicesApp::setPassword(const std::string &email, const std::string &password)
{
    return m_state.update("users", [&](json &users) {
        json *user = userByEmail(users, email);
        if (!user)
            return false;
        // Each change draws a new salt, so setting the same password again still gives a different
        // hash. The user's sessions are not touched.
        const std::string salt = randomHex(16);
        (*user)["salt"] = salt;
        (*user)["passwordHash"] = passwordHash(password, salt);
        return true;
    });
}

// Removes the token's digest from every user that holds it and reports a change only when one was
// found, so an unknown token alters nothing.
void ServicesApp::endSession(const std::string &token)
{
    const std::string digest = tokenDigest(token);
    m_state.update("users", [&](json &users) {
        bool changed = false;
        for (json &user : users["users"]) {
            json &sessions = user["sessions"];
            for (auto it = sessions.begin(); it != sessions.end();) {
                if (*it == digest) {
                    // erase() returns the following element, so the iterator moves on only in the
                    // other branch; advancing here as well would skip an entry.
                    it = sessions.erase(it);
                    changed = true;
                } else {
                    ++it;
                }
            }
        }
        return changed;
    });
}

long long ServicesApp::nextNumber(const std::string &name, long long first, long long count)
{
    long long number = first;
    m_state.update("counters", [&](json &counters) {
        // The counter holds the next unused number. With first 1 and no counter yet, the call
        // returns 1 and stores 2; a call for three numbers then returns 2 and stores 5. A counter
        // below first is lifted to it.
        number = std::max(first, counters.value(name, first));
        counters[name] = number + count;
        return true;
    });
    return number;
}

void ServicesApp::logRequest(const httplib::Request &request, const httplib::Response &response)
{
    const std::size_t queryAt = request.target.find('?');
    std::string session;
    // The session field stays empty without a cookie and reads "unknown" for one that fits no
    // user; otherwise it holds the user's code, not the cookie's value.
    if (!cookie(request, "NEO_SES").empty()) {
        const std::optional<ServicesUser> user = sessionUser(request);
        session = user ? user->userCode : std::string("unknown");
    }
    m_state.logRequest({{"method", request.method},
                        {"path", request.path},
                        {"query", queryAt == std::string::npos ? std::string() : request.target.substr(queryAt + 1)},
                        {"signatureOk", signatureValid(request)},
                        {"session", session},
                        {"status", response.status}});
}

// A file that cannot be opened gives an empty text, the same as an empty file.
std::string ServicesApp::fileOfData(const std::string &relative) const
{
    std::ifstream in(m_options.dataFolder + "/" + relative, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string ServicesApp::dataWithBase(const std::string &relative) const
{
    std::string text = fileOfData(relative);
    // The values contain the port, so the text is right only when this is called after bind().
    const std::pair<std::string, std::string> marks[] = {{"@ASSETS@", baseUrl() + "/res/assets"},
                                                         {"@PAGES@", baseUrl() + "/pages"},
                                                         {"@BASE@", baseUrl()},
                                                         {"@VERSION_KEY@", TVC_SERVICES_VERSION_KEY}};
    for (const auto &[mark, value] : marks) {
        for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size()))
            text.replace(at, mark.size(), value);
    }
    return text;
}
