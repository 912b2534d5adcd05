// The installer's services: the connections document that names the API address (its first host
// label is the installer's region label) and the installer's usage events.
//
// The connections answer is the document "connections" of the state folder, by default
// {"connection":{"apis":{"url":"http://local.api.talvo.test"}}}. An event must be signed and carry
// the gateway's default headers; each kept event is one line of "installapp.jsonl" with its
// path and arrival time beside it. Update packages are the files of "updates/" in the state
// folder (a zip of a scripts/package.sh folder, named by the "update" document's fileUrl), each
// served with "<name>.sha256" beside it: the published file of that name when there is one,
// else "<hex>  <name>" of the package, and with "<name>.sig", the published one or the
// package's Ed25519 signature in hex made with the services' package key.
#include "ServicesApp.h"

#include <chrono>
#include <filesystem>

using nlohmann::json;

void ServicesApp::registerSetupRoutes()
{
    m_server.Get("/varno/v1/connections.json", [this](const httplib::Request &, httplib::Response &response) {
        const json fallback = {{"connection", {{"apis", {{"url", "http://local.api.talvo.test"}}}}}};
        reply(response, 200, state().read("connections", fallback));
    });

    const auto installEvent = [this](const httplib::Request &request, httplib::Response &response) {
        if (!requireSigned(request, response))
            return;
        // The two empty ones of the four default headers do not survive the HTTP parser.
        if (request.get_header_value("X-talvo-device") != "Windows OS"
            || request.get_header_value("Accept-Language").empty()) {
            refuse(response, 400, 9400, "the gateway's default headers are missing");
            return;
        }
        const json body = json::parse(request.body, nullptr, false);
        if (body.is_discarded() || !body.is_object()) {
            refuse(response, 400, 9400, "the body is no JSON object");
            return;
        }
        const long long now = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::system_clock::now().time_since_epoch())
                                  .count();
        if (!state().appendJsonLine("installapp.jsonl", {{"path", request.path}, {"at", now}, {"event", body}})) {
            refuse(response, 500, 9500, "the event could not be kept");
            return;
        }
        reply(response, 200, json::object());
    };
    m_server.Post("/analogG/analog/talvopc/installapp", installEvent);
    // Names of letters, digits, '_', '-' and '.', never starting with '.': no way out of the folder.
    const auto packagePath = [this](const httplib::Request &request) {
        return state().folder() + "/updates/" + std::string(request.matches[1]);
    };
    const auto isPackage = [](const std::string &path) {
        std::error_code error;
        return std::filesystem::is_regular_file(path, error);
    };
    // Files are read in one piece: read a byte at a time, a large package kept the digest's answer
    // past the client's idle time-out in an instrumented build, with nothing sent meanwhile. The
    // digest and the signature published beside a package (package.sh writes them) win over ours,
    // so the package itself is read only when there is none.
    m_server.Get(R"(/res/updates/([A-Za-z0-9_-][A-Za-z0-9_.-]*)\.sha256)",
                 [packagePath, isPackage](const httplib::Request &request, httplib::Response &response) {
                     const std::string path = packagePath(request);
                     std::string text, bytes;
                     if (!isPackage(path)) {
                         refuse(response, 404, 404, "no such package");
                     } else if (readWhole(path + ".sha256", text)) {
                         response.set_content(text, "text/plain");
                     } else if (!readWhole(path, bytes)) {
                         refuse(response, 404, 404, "no such package");
                     } else {
                         response.set_content(sha256Hex(bytes) + "  " + std::string(request.matches[1]) + "\n",
                                              "text/plain");
                     }
                 });
    m_server.Get(R"(/res/updates/([A-Za-z0-9_-][A-Za-z0-9_.-]*)\.sig)",
                 [this, packagePath, isPackage](const httplib::Request &request, httplib::Response &response) {
                     const std::string path = packagePath(request);
                     std::string text, bytes;
                     if (!isPackage(path)) {
                         refuse(response, 404, 404, "no such package");
                         return;
                     }
                     if (readWhole(path + ".sig", text)) {
                         response.set_content(text, "text/plain");
                         return;
                     }
                     const std::string signature = readWhole(path, bytes) ? packageSignatureHex(bytes) : std::string();
                     if (signature.empty()) {
                         refuse(response, 500, 9500, "the package cannot be signed");
                         return;
                     }
                     response.set_content(signature + "\n", "text/plain");
                 });
    m_server.Get(R"(/res/updates/([A-Za-z0-9_-][A-Za-z0-9_.-]*))",
                 [packagePath](const httplib::Request &request, httplib::Response &response) {
                     std::string bytes;
                     if (!readWhole(packagePath(request), bytes)) {
                         refuse(response, 404, 404, "no such package");
                         return;
                     }
                     response.set_content(bytes, "application/zip");
                 });
    m_server.Post("/talvopc/installapp", installEvent);
}
