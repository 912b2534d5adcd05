// Paths below the gateway base that another local server answers (a platform's stand-in whose
// service the studio reaches at the gateway): the request is passed on as it came, its Host kept,
// so that a signature over the URL the studio addressed still holds there.
#include "ServicesApp.h"

#include <algorithm>
#include <cctype>
#include <random>

namespace {

bool hopHeader(std::string name)
{
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return name == "content-length" || name == "content-type" || name == "connection" || name == "keep-alive"
           || name == "transfer-encoding" || name == "accept-encoding" || name == "remote_addr"
           || name == "remote_port" || name == "local_addr" || name == "local_port";
}

std::string regexQuoted(const std::string &text)
{
    std::string quoted;
    for (const char c : text) {
        if (std::string_view(".^$|()[]{}*+?\\").find(c) != std::string_view::npos)
            quoted += '\\';
        quoted += c;
    }
    return quoted;
}

// The server has parsed a form upload into its parts; they go on in a body of their own.
std::string formBody(const httplib::MultipartFormDataMap &files, std::string &contentType)
{
    std::random_device random;
    const std::string boundary = "----talvo-services-" + std::to_string(random()) + std::to_string(random());
    std::string body;
    for (const auto &[name, part] : files) {
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"";
        if (!part.filename.empty())
            body += "; filename=\"" + part.filename + "\"";
        body += "\r\n";
        if (!part.content_type.empty())
            body += "Content-Type: " + part.content_type + "\r\n";
        body += "\r\n" + part.content + "\r\n";
    }
    body += "--" + boundary + "--\r\n";
    contentType = "multipart/form-data; boundary=" + boundary;
    return body;
}

} // namespace

void ServicesApp::passOn(const std::string &pathPrefix, const std::string &host, int port)
{
    const auto handler = [host, port](const httplib::Request &request, httplib::Response &response) {
        httplib::Client client(host, port);
        client.set_connection_timeout(5);
        client.set_read_timeout(30);
        client.set_url_encode(false);
        httplib::Request forward;
        forward.method = request.method;
        forward.path = request.target;
        for (const auto &[name, value] : request.headers)
            if (!hopHeader(name))
                forward.headers.emplace(name, value);
        std::string contentType = request.get_header_value("Content-Type");
        forward.body = request.is_multipart_form_data() ? formBody(request.files, contentType) : request.body;
        if (!contentType.empty())
            forward.headers.emplace("Content-Type", contentType);
        const httplib::Result result = client.send(forward);
        if (!result) {
            refuse(response, 502, 502, "the service behind this path does not answer");
            return;
        }
        response.status = result->status;
        const std::string type = result->get_header_value("Content-Type");
        response.set_content(result->body, type.empty() ? "application/octet-stream" : type.c_str());
    };
    const std::string pattern = regexQuoted(pathPrefix) + "(/.*)?";
    m_server.Get(pattern, handler);
    m_server.Post(pattern, handler);
    m_server.Put(pattern, handler);
    m_server.Patch(pattern, handler);
    m_server.Delete(pattern, handler);
}
