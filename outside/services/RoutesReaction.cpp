// The reaction stickers of the resource module "reaction": a small catalogue whose packages are
// made from the folders of data/reaction (a config and PNG sequences) and whose thumbnails are
// the fourth frame of each sticker's first sequence.
#include "ServicesApp.h"

#include "PolicyPackage.h"

#include <algorithm>
#include <filesystem>

using nlohmann::json;

namespace {

constexpr char kReactionFolder[] = "reaction";

struct ReactionSticker {
    const char *group;
    const char *id;
    const char *title;
    const char *thumbnail; // the sequence whose fourth frame is the thumbnail
};

const ReactionSticker kStickers[] = {
    {"Cheer", "cheer_1", "Cheer", "landscape"},
    {"Cheer", "cheer_2", "Wave", "landscape"},
    {"RandomTouch", "pop_1", "Pop", "burst"},
};

const ReactionSticker *stickerOf(const std::string &id)
{
    for (const ReactionSticker &sticker : kStickers)
        if (id == sticker.id)
            return &sticker;
    return nullptr;
}

} // namespace

std::string ServicesApp::reactionPackage(const std::string &id)
{
    if (!stickerOf(id))
        return {};
    // One package at a time: they share the scratch folder's names.
    std::lock_guard<std::mutex> lock(m_packageMutex);
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(m_options.dataFolder) / kReactionFolder / id;
    PolicyPackage::Files files;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        if (!it->is_regular_file())
            continue;
        const std::string relative = fs::relative(it->path(), folder.parent_path()).generic_string();
        files.emplace_back(relative, fileOfData(std::string(kReactionFolder) + "/" + relative));
    }
    std::sort(files.begin(), files.end());
    return files.empty() ? std::string() : PolicyPackage::make(files, m_state.pathOf("reaction_" + id + ".zip.work"));
}

void ServicesApp::registerReactionRoutes()
{
    m_server.Get("/res/reaction.json", [this](const httplib::Request &, httplib::Response &response) {
        json groups = json::array();
        for (const ReactionSticker &sticker : kStickers) {
            const std::string base = baseUrl() + "/res/reaction/" + sticker.id;
            const json item{{"itemId", sticker.id},
                            {"version", 1},
                            {"title", sticker.title},
                            {"resourceUrl", base + ".zip"},
                            {"thumbnailUrl", base + ".png"}};
            const auto group = std::find_if(groups.begin(), groups.end(),
                                            [&sticker](const json &g) { return g["groupId"] == sticker.group; });
            if (group == groups.end())
                groups.push_back({{"groupId", sticker.group}, {"items", json::array({item})}});
            else
                (*group)["items"].push_back(item);
        }
        reply(response, 200, {{"group", groups}});
    });

    m_server.Get(R"(/res/reaction/([a-z0-9_]+)\.zip)", [this](const httplib::Request &request, httplib::Response &response) {
        const std::string zip = reactionPackage(request.matches[1]);
        if (zip.empty()) {
            refuse(response, 404, 404, "no such sticker");
            return;
        }
        response.set_content(zip, "application/zip");
    });

    m_server.Get(R"(/res/reaction/([a-z0-9_]+)\.png)", [this](const httplib::Request &request, httplib::Response &response) {
        const ReactionSticker *sticker = stickerOf(request.matches[1]);
        const std::string bytes = sticker ? fileOfData(std::string(kReactionFolder) + "/" + sticker->id + "/"
                                                       + sticker->thumbnail + "/frame_004.png")
                                          : std::string();
        if (bytes.empty()) {
            refuse(response, 404, 404, "no such sticker");
            return;
        }
        response.set_content(bytes, "image/png");
    });
}
