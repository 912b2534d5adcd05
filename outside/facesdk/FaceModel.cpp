/*
 * Turns the JSON text of a model into a filled FaceModel, or refuses it whole. The format and kind
 * are checked first, then the settings are read over the struct's defaults, and a segmentation
 * model leaves before the eyes and mean shape that a face model must have. The result is built in
 * a local object and moved out only on success, so the caller's object keeps its contents after an
 * error. No cascade or network file is opened here, so a wrong path still parses.
 */
#include "FaceModel.h"

#include <nlohmann/json.hpp>

namespace {

// An absolute file name wins over the folder, and an empty name stays empty instead of turning
// into the bare folder. "/usr/share/opencv4" and "a.xml" give "/usr/share/opencv4/a.xml", with or
// without a slash at the folder's end.
std::string joinPath(const std::string &folder, const std::string &file)
{
    if (file.empty() || file.front() == '/' || folder.empty())
        return file;
    return folder.back() == '/' ? folder + file : folder + "/" + file;
}

// Accepts exactly [x, y] with two numbers; p is written only after both have passed.
bool readPoint(const nlohmann::json &j, st_pointf_t &p)
{
    if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number())
        return false;
    p.x = j[0].get<float>();
    p.y = j[1].get<float>();
    return true;
}

} // namespace

st_result_t FaceModel::parse(const void *bytes, size_t size, FaceModel &out)
{
    const auto *text = static_cast<const char *>(bytes);
    // With exceptions switched off, malformed text gives a discarded value, which is not an object
    // and so fails the next check.
    const nlohmann::json j = nlohmann::json::parse(text, text + size, nullptr, false);
    if (!j.is_object() || j.value("format", "") != "talvo-face-model")
        return ST_E_INVALID_FILE_FORMAT;
    const std::string kind = j.value("kind", "");
    if (kind != "face" && kind != "segmentation")
        return ST_E_INVALID_FILE_FORMAT;
    FaceModel m;
    m.segmentation = kind == "segmentation";
    try {
        const std::string folder = j.value("cascade_folder", "/usr/share/opencv4");
        for (const auto &c : j.at("cascades"))
            m.cascades.push_back(joinPath(folder, c.get<std::string>()));
        if (j.contains("small_face_cascade"))
            m.smallCascade = joinPath(folder, j.at("small_face_cascade").get<std::string>());
        if (j.contains("eye_cascade"))
            m.eyeCascade = joinPath(folder, j.at("eye_cascade").get<std::string>());
        m.scaleFactor = j.value("scale_factor", m.scaleFactor);
        m.minNeighbors = j.value("min_neighbors", m.minNeighbors);
        m.minFace = j.value("min_face", m.minFace);
        m.smallestFace = j.value("smallest_face", m.smallestFace);
        // Tested ahead of the split by kind, so it binds face and segmentation models alike.
        if (!(m.smallestFace > 0 && m.smallestFace < 1))
            return ST_E_INVALID_FILE_FORMAT;
        m.workSize = j.value("work_size", m.workSize);
        if (m.segmentation) {
            m.cutSize = j.value("cut_size", m.cutSize);
            m.nearPass = j.value("near_pass", m.nearPass);
            if (j.contains("networks")) {
                for (const auto &n : j.at("networks")) {
                    FaceModel::Network net;
                    net.file = n.at("file").get<std::string>();
                    net.width = n.at("width").get<int>();
                    net.height = n.at("height").get<int>();
                    // A bare name is required because a sub-model is matched by file name; a
                    // folder in it could not match. The size limits are the ones
                    // PersonNetwork::add applies.
                    if (net.file.empty() || net.file.find('/') != std::string::npos || net.width < 16
                        || net.height < 16 || net.width > 2048 || net.height > 2048)
                        return ST_E_INVALID_FILE_FORMAT;
                    m.networks.push_back(net);
                }
            }
            m.iterations = j.value("iterations", m.iterations);
            m.videoIterations = j.value("video_iterations", m.videoIterations);
            m.feather = j.value("feather", m.feather);
            if (m.cascades.empty() || m.scaleFactor <= 1.0 || m.minNeighbors < 0 || m.minFace <= 0
                || m.minFace >= 1 || m.workSize < 64 || m.workSize > 4096 || m.cutSize < 32
                || m.cutSize > 4096 || m.nearPass < 0 || m.nearPass > 1 || m.iterations < 1 || m.videoIterations < 1 || m.feather < 0
                || m.feather > 0.2)
                return ST_E_INVALID_FILE_FORMAT;
            // Eyes and shape stay zeroed for this kind.
            out = std::move(m);
            return ST_OK;
        }
        const auto &eyes = j.at("eyes");
        const auto &shape = j.at("template");
        if (m.cascades.empty() || !eyes.is_array() || eyes.size() != 2 || !shape.is_array()
            || shape.size() != ST_MOBILE_FACE_POINTS || m.scaleFactor <= 1.0 || m.minNeighbors < 0
            || m.minFace <= 0 || m.minFace >= 1 || m.workSize < 64 || m.workSize > 4096)
            return ST_E_INVALID_FILE_FORMAT;
        for (size_t i = 0; i < 2; ++i)
            if (!readPoint(eyes[i], m.eyes[i]))
                return ST_E_INVALID_FILE_FORMAT;
        for (size_t i = 0; i < ST_MOBILE_FACE_POINTS; ++i)
            if (!readPoint(shape[i], m.shape[i]))
                return ST_E_INVALID_FILE_FORMAT;
        // The first eye must lie left of the second, which also keeps the distance between them
        // from being zero.
        if (m.eyes[1].x - m.eyes[0].x <= 0.f)
            return ST_E_INVALID_FILE_FORMAT;
    } catch (const nlohmann::json::exception &) {
        return ST_E_INVALID_FILE_FORMAT;
    }
    out = std::move(m);
    return ST_OK;
}
