// Account and help services: password change and reset, sign-out, update check, notices,
// contact, statistics.
//
// Beyond what the client reads: the update reply is the document "update" of the state folder
// ({"WIN64": {version, updateType, fileUrl, updateInfoUrlList}}), offered while its version
// differs from the asked one; none gives 404 {"code":1002}. The latest-version reply names the
// "up to date" page (or the offer's "latestInfoUrlList"). Notices are the array "notices" of
// the document "notices" (entries may carry "gcc" to show only there); none gives 404. A contact
// message is refused with 1001 for an address without a local part and a domain, 1203 for an
// attachment type the dialog does not offer, 1200 for more than five attachments (four and the
// system report); it is kept in "contact", its attachments under "contact/<message>/". A reset
// answers no session cookie: it names a user, it does not sign one in.
#include "ServicesApp.h"

#include <algorithm>
#include <cctype>
#include <chrono>

using nlohmann::json;

namespace {

long long nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

bool plausibleEmail(const std::string &address)
{
    const std::size_t at = address.find('@');
    return at != std::string::npos && at > 0 && at + 1 < address.size() && address.find('@', at + 1) == std::string::npos
           && address.find_first_of(" \t\r\n,;") == std::string::npos;
}

bool acceptedAttachment(const std::string &fileName)
{
    static const char *const suffixes[] = {"bmp", "jpg", "gif", "png", "avi", "mp4", "mpv", "mov", "txt", "zip"};
    const std::size_t dot = fileName.rfind('.');
    if (dot == std::string::npos)
        return false;
    std::string suffix = fileName.substr(dot + 1);
    std::transform(suffix.begin(), suffix.end(), suffix.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return std::find(std::begin(suffixes), std::end(suffixes), suffix) != std::end(suffixes);
}

} // namespace

void ServicesApp::registerAccountRoutes()
{
    m_server.Put("/talvo_pc/api/user/password", [this](const httplib::Request &request, httplib::Response &response) {
        const auto call = admit(request, response, NeedSigned | NeedSession | NeedJson);
        if (!call)
            return;
        const auto oldPw = call->body.find("oldPw"), newPw = call->body.find("newPw");
        if (oldPw == call->body.end() || newPw == call->body.end() || !oldPw->is_string() || !newPw->is_string()
            || newPw->get<std::string>().empty()) {
            refuse(response, 400, 9400, "oldPw and newPw are texts");
            return;
        }
        if (!checkPassword(call->user.email, *oldPw)) {
            refuse(response, 400, 5050, "the current password does not match");
            return;
        }
        if (*oldPw == *newPw) {
            refuse(response, 400, 5060, "the new password is the current one");
            return;
        }
        if (!setPassword(call->user.email, *newPw)) {
            refuse(response, 500, -1, "the password cannot be stored");
            return;
        }
        reply(response, 200, json::object());
    });

    m_server.Get("/talvo_pc/api/user/password/reset", [this](const httplib::Request &request, httplib::Response &response) {
        if (!requireSigned(request, response))
            return;
        const std::string email = request.get_param_value("email");
        if (email.empty() || userCodeOfEmail(email).empty()) {
            refuse(response, 400, 9010, "no user has this e-mail address");
            return;
        }
        state().update("resets", [&](json &resets) {
            resets["requests"].push_back({{"email", email}, {"at", nowMs()}});
            return true;
        });
        reply(response, 200, json::object());
    });

    m_server.Post("/talvo_pc/api/auth/signout", [this](const httplib::Request &request, httplib::Response &response) {
        if (!admit(request, response, NeedSigned | NeedSession))
            return;
        endSession(cookie(request, "NEO_SES"));
        reply(response, 200, json::object());
    });

    // The signed request's platform and the offer the state holds for it; false when refused.
    const auto offerFor = [this](const httplib::Request &request, httplib::Response &response, std::string &platform,
                                 json &offer) {
        if (!requireSigned(request, response))
            return false;
        platform = request.get_param_value("platformType");
        if (platform.empty()) {
            refuse(response, 400, 9400, "platformType is missing");
            return false;
        }
        offer = state().read("update").value(platform, json());
        return true;
    };
    m_server.Get("/talvo_pc/api/app/update", [offerFor](const httplib::Request &request, httplib::Response &response) {
        std::string platform;
        json offer;
        if (!offerFor(request, response, platform, offer))
            return;
        const std::string version = request.get_param_value("version");
        if (!offer.is_object() || (!version.empty() && text(offer, "version") == version)) {
            refuse(response, 404, 1002, "no update");
            return;
        }
        reply(response, 200, offer);
    });
    // The page of the version users have when there is no update: the offer's own list when
    // the state names one under "latestInfoUrlList", else the services' "up to date" page.
    m_server.Get("/talvo_pc/api/app/update/latest",
                 [this, offerFor](const httplib::Request &request, httplib::Response &response) {
        std::string platform;
        json offer;
        if (!offerFor(request, response, platform, offer))
            return;
        json pages = offer.is_object() ? offer.value("latestInfoUrlList", json()) : json();
        if (!pages.is_object()) {
            const std::string page = baseUrl() + "/pages/latest.html";
            pages = {{"kr", page}, {"en", page}};
        }
        reply(response, 200, {{"platformType", platform}, {"updateInfoUrlList", pages}});
    });

    const auto notices = [this](const httplib::Request &request, httplib::Response &response) {
        if (!requireSigned(request, response))
            return;
        const std::string gcc = request.get_header_value("gcc");
        json list = json::array();
        for (const json &notice : state().read("notices").value("notices", json::array())) {
            const std::string only = text(notice, "gcc");
            if (only.empty() || only == gcc)
                list.push_back(notice);
        }
        if (list.empty()) {
            refuse(response, 404, 404, "no notices");
            return;
        }
        reply(response, 200, list);
    };
    m_server.Get("/talvo_pc/api/notices", notices);
    m_server.Post("/talvo_pc/api/notices", notices);

    m_server.Post("/talvo_pc/api/contact", [this](const httplib::Request &request, httplib::Response &response) {
        if (!requireSigned(request, response))
            return;
        if (!request.is_multipart_form_data()) {
            refuse(response, 400, 9400, "a multipart form is expected");
            return;
        }
        const std::string email = request.has_file("replyEmailAddress") ? request.get_file_value("replyEmailAddress").content : "";
        const std::string question = request.has_file("question") ? request.get_file_value("question").content : "";
        if (!plausibleEmail(email)) {
            refuse(response, 400, 1001, "the reply address is refused");
            return;
        }
        const auto range = request.files.equal_range("attachedFiles");
        std::size_t count = 0;
        for (auto it = range.first; it != range.second; ++it, ++count) {
            if (!acceptedAttachment(it->second.filename)) {
                refuse(response, 400, 1203, "the file type is refused");
                return;
            }
        }
        // Four chosen files and the system report.
        if (count > 5) {
            refuse(response, 400, 1200, "too many files");
            return;
        }
        // The attachments are kept as sent, under "contact/<message>/<n>-<name>" of the state folder.
        const long long message = nextNumber("contactMessage", 1);
        json files = json::array();
        std::size_t index = 0;
        for (auto it = range.first; it != range.second; ++it, ++index) {
            std::string name = it->second.filename;
            const std::size_t slash = name.find_last_of("/\\");
            if (slash != std::string::npos)
                name = name.substr(slash + 1);
            const std::string stored = "contact/" + std::to_string(message) + "/" + std::to_string(index) + "-" + name;
            if (!state().writeFile(stored, it->second.content)) {
                refuse(response, 500, 9500, "the attachment could not be kept");
                return;
            }
            files.push_back({{"name", it->second.filename}, {"size", it->second.content.size()}, {"stored", stored}});
        }
        state().update("contact", [&](json &contact) {
            contact["messages"].push_back({{"replyEmailAddress", email}, {"question", question}, {"files", files},
                                           {"at", nowMs()}});
            return true;
        });
        reply(response, 200, json::object());
    });

    // Statistics and actions: a JSON body is counted by path; the client ignores the answer.
    const auto statistics = [this](const httplib::Request &request, httplib::Response &response) {
        if (!requireSigned(request, response))
            return;
        const json body = json::parse(request.body, nullptr, false);
        if (body.is_discarded() || !(body.is_object() || body.is_array())) {
            refuse(response, 400, 9400, "the body is no JSON");
            return;
        }
        state().update("statistics", [&](json &counts) {
            counts[request.path] = counts.value(request.path, 0) + 1;
            return true;
        });
        reply(response, 200, json::object());
    };
    m_server.Post(R"(/talvo_pc/stat(/[A-Za-z0-9_/.-]*)?)", statistics);
    m_server.Post(R"(/talvo_pc/action(/[A-Za-z0-9_/.-]*)?)", statistics);
}
