// The remote configuration document, the resource catalogue with the policy package, its
// unsigned assets and the static pages.
#include "ServicesApp.h"

#include "PolicyPackage.h"


#include <algorithm>
#include <cstdint>
#include <filesystem>

using nlohmann::json;

namespace {

constexpr char kPolicyFolder[] = "library_policy_pc";

const char *contentTypeOf(const std::string &name)
{
    const std::pair<const char *, const char *> types[] = {
        {".png", "image/png"}, {".mp4", "video/mp4"}, {".json", "application/json"},
        {".html", "text/html; charset=utf-8"}, {".css", "text/css"}, {".zip", "application/zip"},
        {".mp3", "audio/mpeg"}, {".svg", "image/svg+xml"}, {".js", "text/javascript; charset=utf-8"}};
    for (const auto &[suffix, type] : types) {
        const std::string s(suffix);
        if (name.size() >= s.size() && name.compare(name.size() - s.size(), s.size(), s) == 0)
            return type;
    }
    return "application/octet-stream";
}

// The package's version follows its bytes, which hold this run's address: a client that kept the
// package of another address fetches it again.
int versionOf(const std::string &bytes)
{
    std::uint32_t hash = 2166136261u;
    for (const unsigned char c : bytes)
        hash = (hash ^ c) * 16777619u;
    return int(hash % 2000000000u) + 1;
}

} // namespace

const std::string &ServicesApp::policyPackage()
{
    std::lock_guard<std::mutex> lock(m_packageMutex);
    if (m_package.empty()) {
        PolicyPackage::Files files;
        std::error_code error;
        for (const auto &entry : std::filesystem::directory_iterator(m_options.dataFolder + "/" + kPolicyFolder, error)) {
            const std::string name = entry.path().filename().string();
            files.emplace_back(std::string(kPolicyFolder) + "/" + name, name == "Laboratory.json"
                                                                            ? labCatalogue()
                                                                            : dataWithBase(std::string(kPolicyFolder) + "/" + name));
        }
        std::sort(files.begin(), files.end());
        if (!files.empty())
            m_package = PolicyPackage::make(files, m_state.pathOf("library_policy_pc.zip.work"));
    }
    return m_package;
}

const std::string &ServicesApp::remoteChatPackage()
{
    std::lock_guard<std::mutex> lock(m_labMutex);
    if (m_labPackage.empty()) {
        PolicyPackage::Files files;
        std::error_code error;
        for (const auto &entry : std::filesystem::directory_iterator(m_options.dataFolder + "/laboratory/remoteChat", error)) {
            const std::string name = entry.path().filename().string();
            files.emplace_back("remoteChat/" + name, fileOfData("laboratory/remoteChat/" + name));
        }
        std::sort(files.begin(), files.end());
        if (!files.empty())
            m_labPackage = PolicyPackage::make(files, m_state.pathOf("remoteChat.zip.work"));
    }
    return m_labPackage;
}

const std::string &ServicesApp::labPagePackage(const std::string &page)
{
    std::lock_guard<std::mutex> lock(m_labMutex);
    std::string &package = m_labPagePackages[page];
    if (package.empty()) {
        const std::string folder = m_options.dataFolder + "/laboratory/pages";
        std::error_code error;
        if (!std::filesystem::is_regular_file(folder + "/" + page + ".html", error))
            return package;
        PolicyPackage::Files files;
        for (const auto &entry : std::filesystem::directory_iterator(folder, error)) {
            const std::string name = entry.path().filename().string();
            if (entry.path().extension() != ".html" || name == page + ".html")
                files.emplace_back(page + "/" + name, fileOfData("laboratory/pages/" + name));
        }
        std::sort(files.begin(), files.end());
        package = PolicyPackage::make(files, m_state.pathOf(page + ".zip.work"));
    }
    return package;
}

std::string ServicesApp::labCatalogue()
{
    std::string bytes = dataWithBase(std::string(kPolicyFolder) + "/Laboratory.json");
    // Each detail page's package by its digest and signature: "@PAGE_SHA256:<page>@" and
    // "@PAGE_SIGNATURE:<page>@".
    for (const std::string kind : {"SHA256", "SIGNATURE"}) {
        const std::string mark = "@PAGE_" + kind + ":";
        for (std::size_t at = bytes.find(mark); at != std::string::npos; at = bytes.find(mark, at)) {
            const std::size_t end = bytes.find('@', at + mark.size());
            if (end == std::string::npos)
                break;
            const std::string &zip = labPagePackage(bytes.substr(at + mark.size(), end - at - mark.size()));
            const std::string value = zip.empty() ? std::string() : kind == "SHA256" ? sha256Hex(zip) : packageSignatureHex(zip);
            bytes.replace(at, end + 1 - at, value);
            at += value.size();
        }
    }
    // The catalogue names its package's digest, which the program checks before unpacking.
    const std::string digestMark = "@REMOTECHAT_SHA256@";
    for (std::size_t at = bytes.find(digestMark); at != std::string::npos; at = bytes.find(digestMark))
        bytes.replace(at, digestMark.size(), remoteChatPackageDigest());
    // And the package's signature with the services' package key.
    const std::string signatureMark = "@REMOTECHAT_SIGNATURE@";
    const std::string &zip = remoteChatPackage();
    const std::string signature = zip.empty() ? std::string() : packageSignatureHex(zip);
    for (std::size_t at = bytes.find(signatureMark); at != std::string::npos; at = bytes.find(signatureMark))
        bytes.replace(at, signatureMark.size(), signature);
    return bytes;
}

std::string ServicesApp::remoteChatPackageDigest()
{
    const std::string &zip = remoteChatPackage();
    return zip.empty() ? std::string() : sha256Hex(zip);
}

void ServicesApp::registerResourceRoutes()
{
    // The program never asks for it itself; a test hands this address to its store.
    m_server.Get("/talvo_pc/config/varno.json", [this](const httplib::Request &, httplib::Response &response) {
        response.set_content(dataWithBase("varno.json"), "application/json");
    });

    const auto categories = [this](const httplib::Request &request, httplib::Response &response) {
        if (!requireSigned(request, response))
            return;
        reply(response, 200, json::array({{{"categoryId", "library"},
                                           {"resourceUrl", baseUrl() + "/res/library.json"},
                                           {"version", versionOf(policyPackage())}},
                                          {{"categoryId", "reaction"},
                                           {"resourceUrl", baseUrl() + "/res/reaction.json"},
                                           {"version", 1}},
                                          {{"categoryId", "music"},
                                           {"resourceUrl", baseUrl() + "/res/music.json"},
                                           {"version", 1}},
                                          {{"categoryId", "virtual_bg"},
                                           {"resourceUrl", baseUrl() + "/res/virtual_bg.json"},
                                           {"version", 1}},
                                          {{"categoryId", "beauty"},
                                           {"resourceUrl", baseUrl() + "/res/beauty.json"},
                                           {"version", 1}}}));
    };
    m_server.Get("/talvo_pc/talvo-sync-api/resource/v3/latest/categories", categories);
    m_server.Get("/talvo_pc/sync-api/resource/v3/latest/categories", categories);

    m_server.Get("/res/library.json", [this](const httplib::Request &, httplib::Response &response) {
        const json item{{"resourceUrl", baseUrl() + "/res/library_policy_pc.zip"}, {"version", versionOf(policyPackage())}};
        json production = item, development = item;
        production["itemId"] = "LIBRARY_1225";
        development["itemId"] = "LIBRARY_1452";
        reply(response, 200, {{"items", json::array({production, development})}});
    });

    // The free music library: its catalogue and the songs it names (made at build time).
    m_server.Get("/res/music.json", [this](const httplib::Request &, httplib::Response &response) {
        response.set_content(dataWithBase("music.json"), "application/json");
    });

    // The camera beauty presets: one package per built-in preset (made at build time).
    m_server.Get("/res/beauty.json", [this](const httplib::Request &, httplib::Response &response) {
        json items = json::array();
        for (int n = 1; n <= 3; ++n) {
            const std::string id = "beauty_preset_" + std::to_string(n);
            items.push_back({{"itemId", id}, {"resourceUrl", baseUrl() + "/res/beauty/" + id + ".zip"}, {"version", 1}});
        }
        reply(response, 200, {{"items", items}});
    });

    m_server.Get("/res/library_policy_pc.zip", [this](const httplib::Request &, httplib::Response &response) {
        const std::string &zip = policyPackage();
        if (zip.empty()) {
            refuse(response, 500, -1, "the policy package cannot be made");
            return;
        }
        response.set_content(zip, "application/zip");
    });

    registerReactionRoutes();

    const auto staticFile = [this](const std::string &folder) {
        return [this, folder](const httplib::Request &request, httplib::Response &response) {
            const std::string name = request.matches[1];
            const std::string bytes = fileOfData(folder + "/" + name);
            if (bytes.empty()) {
                refuse(response, 404, 404, "no such file");
                return;
            }
            response.set_content(bytes, contentTypeOf(name));
        };
    };
    // The labs: the remote chat's package and the labs' detail pages with their packages.
    m_server.Get("/res/labs/remoteChat.zip", [this](const httplib::Request &, httplib::Response &response) {
        const std::string &zip = remoteChatPackage();
        if (zip.empty()) {
            refuse(response, 500, -1, "the lab package cannot be made");
            return;
        }
        response.set_content(zip, "application/zip");
    });
    m_server.Get("/res/labs/Laboratory.json", [this](const httplib::Request &, httplib::Response &response) {
        response.set_content(labCatalogue(), "application/json");
    });
    // A detail page's package, before the page files themselves.
    m_server.Get(R"(/res/labs/pages/([A-Za-z0-9_-]+)\.zip)", [this](const httplib::Request &request, httplib::Response &response) {
        const std::string &zip = labPagePackage(request.matches[1]);
        if (zip.empty()) {
            refuse(response, 404, 404, "no such page");
            return;
        }
        response.set_content(zip, "application/zip");
    });
    m_server.Get(R"(/res/labs/pages/([A-Za-z0-9_-][A-Za-z0-9_.-]*))", staticFile("laboratory/pages"));
    // Names of letters, digits, '_', '-' and '.', never starting with '.': no way out of the folder.
    m_server.Get(R"(/res/assets/([A-Za-z0-9_-][A-Za-z0-9_.-]*))", staticFile("assets"));
    m_server.Get(R"(/pages/([A-Za-z0-9_-][A-Za-z0-9_.-]*))", staticFile("pages"));
    m_server.Get(R"(/res/music/([A-Za-z0-9_-][A-Za-z0-9_.-]*))", staticFile("music"));
    // The virtual backgrounds: their catalogue and the items' archives and thumbnails (made at build).
    m_server.Get("/res/virtual_bg.json", [this](const httplib::Request &, httplib::Response &response) {
        response.set_content(dataWithBase("virtual_bg/virtual_bg.json"), "application/json");
    });
    m_server.Get(R"(/res/virtual_bg/([A-Za-z0-9_-][A-Za-z0-9_.-]*))", staticFile("virtual_bg"));
    m_server.Get(R"(/res/beauty/([A-Za-z0-9_-][A-Za-z0-9_.-]*\.zip))", staticFile("beauty"));

    // The launch wizard's banner catalogue and its banners.
    const auto bannerCatalogue = [this](const httplib::Request &request, httplib::Response &response) {
        if (!requireSigned(request, response))
            return;
        response.set_content(dataWithBase("banners/banner_resources.json"), "application/json");
    };
    m_server.Get("/talvo_pc/talvo-sync-api/pc-banner", bannerCatalogue);
    m_server.Get("/talvo_pc/sync-api/pc-banner", bannerCatalogue);
    m_server.Get(R"(/res/banners/([A-Za-z0-9_-][A-Za-z0-9_.-]*\.svg))", staticFile("banners"));

    // The maker's website as the help menu addresses it below TalvoWebsiteUrl ("<base>/site"):
    // its FAQ and its program page, in English for every language.
    const auto sitePage = [this](const char *file) {
        return [this, file](const httplib::Request &, httplib::Response &response) {
            response.set_content(fileOfData(std::string("pages/") + file), "text/html; charset=utf-8");
        };
    };
    m_server.Get(R"(/site/[a-z]{2}([_-][A-Za-z]{2,4})?/faq/faq\.html)", sitePage("faq.html"));
    m_server.Get(R"(/site/[a-z]{2}([_-][A-Za-z]{2,4})?/pcapp/?)", sitePage("website.html"));

    // A small Giphy sticker API for the run: 30 stickers that page by "limit" and "offset" and
    // all show the one GIF below; a search finds the same list.
    const auto giphyPage = [this](const httplib::Request &request, httplib::Response &response) {
        const auto number = [&request](const char *key, int fallback) {
            const std::string text = request.has_param(key) ? request.get_param_value(key) : std::string();
            char *end = nullptr;
            const long value = std::strtol(text.c_str(), &end, 10);
            return text.empty() || *end ? fallback : int(std::clamp(value, 0L, 1000L));
        };
        constexpr int kCount = 30;
        const int offset = number("offset", 0), limit = number("limit", 25);
        json data = json::array();
        for (int n = offset; n < std::min(offset + limit, kCount); ++n) {
            const std::string id = "local" + std::to_string(n);
            // Giphy-like addresses: the studio fetches their paths from GiphyMediaAddress.
            const std::string media = "https://media.giphy.com/media/" + id + "/";
            const json rendition{{"url", media + "200w_d.gif"}, {"width", "100"}, {"height", "100"}};
            data.push_back({{"id", id},
                            {"type", "sticker"},
                            {"title", "Local sticker " + std::to_string(n)},
                            {"rating", "g"},
                            {"images",
                             {{"fixed_width_downsampled", rendition},
                              {"original", {{"url", media + "giphy.gif"}, {"width", "100"}, {"height", "100"}}}}}});
        }
        reply(response, 200,
              {{"data", data},
               {"pagination", {{"total_count", kCount}, {"count", data.size()}, {"offset", offset}}},
               {"meta", {{"status", 200}, {"msg", "OK"}, {"response_id", "local"}}}});
    };
    m_server.Get("/giphy/v1/stickers/trending", giphyPage);
    m_server.Get("/giphy/v1/stickers/search", giphyPage);

    // Giphy's sticker files: one small GIF for every sticker id and file name.
    m_server.Get(R"(/giphy/media/[A-Za-z0-9_-]+/[A-Za-z0-9_-][A-Za-z0-9_.-]*\.gif)",
                 [this](const httplib::Request &, httplib::Response &response) {
                     response.set_content(fileOfData("giphy/sticker.gif"), "image/gif");
                 });
}
