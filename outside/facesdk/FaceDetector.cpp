#include "FaceDetector.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <fstream>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Video mode: the whole image is searched again after this many searches near the last faces
// (about a second at the detection rate), so that a face coming in is found.
constexpr int kNearSearches = 14;

// The least face (pixels) the cascades are asked for, and what the small faces' copy may grow
// to: at most twice the picture, at most 1600 on its longer side.
constexpr int kLeastFace = 24;
constexpr double kMostUpscale = 2.0;
constexpr int kMostWork = 1600;
// Video mode: the width a last face is brought to for the search near it.
constexpr int kNearFace = 80;
// The working copy's cascades find faces from this width on reliably; smaller ones are searched
// on a larger copy, where the smallest face is kSmallFace wide.
constexpr int kReliableFace = 45;
constexpr int kSmallFace = 48;
// Video mode: faces narrower than this in the working copy are searched near at a finer scale.
constexpr int kFinerNear = 36;

// The network's likelihoods from which the mask is clear and opaque.
constexpr double kUnsureBelow = 0.3, kSureAt = 0.7;
// A mask with at least this share of its pixels at or above one half holds a person.
constexpr double kPersonShare = 0.002;
// The most faces given a network pass of their own, the widest first.
constexpr int kNearPasses = 2;

// Video mode: the last person's cut is kept over this many cuts without a face (about 1.5 s at
// the renderer's rate, as long as it holds the last mask).
constexpr int kFacelessCuts = 15;

// The sum of the three channels' differences up to which a pixel of the cut counts as unchanged.
constexpr double kUnchanged = 48.0;

using Complex = std::complex<double>;

Complex toComplex(const st_pointf_t &p)
{
    return {p.x, p.y};
}

double overlap(const st_rect_t &a, const st_rect_t &b)
{
    const int w = std::min(a.right, b.right) - std::max(a.left, b.left);
    const int h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    if (w <= 0 || h <= 0)
        return 0.0;
    const double inter = double(w) * h;
    const double areaA = double(a.right - a.left) * (a.bottom - a.top);
    const double areaB = double(b.right - b.left) * (b.bottom - b.top);
    return inter / (areaA + areaB - inter);
}

bool grayFrom(const unsigned char *image, st_pixel_format format, int width, int height, int stride, cv::Mat &gray)
{
    switch (format) {
    case ST_PIX_FMT_GRAY8:
        cv::Mat(height, width, CV_8UC1, const_cast<unsigned char *>(image), size_t(stride)).copyTo(gray);
        return true;
    case ST_PIX_FMT_BGRA8888:
        cv::cvtColor(cv::Mat(height, width, CV_8UC4, const_cast<unsigned char *>(image), size_t(stride)), gray,
                     cv::COLOR_BGRA2GRAY);
        return true;
    case ST_PIX_FMT_RGBA8888:
        cv::cvtColor(cv::Mat(height, width, CV_8UC4, const_cast<unsigned char *>(image), size_t(stride)), gray,
                     cv::COLOR_RGBA2GRAY);
        return true;
    case ST_PIX_FMT_BGR888:
        cv::cvtColor(cv::Mat(height, width, CV_8UC3, const_cast<unsigned char *>(image), size_t(stride)), gray,
                     cv::COLOR_BGR2GRAY);
        return true;
    case ST_PIX_FMT_RGB888:
        cv::cvtColor(cv::Mat(height, width, CV_8UC3, const_cast<unsigned char *>(image), size_t(stride)), gray,
                     cv::COLOR_RGB2GRAY);
        return true;
    default:
        return false;
    }
}

int bytesPerPixel(st_pixel_format format)
{
    switch (format) {
    case ST_PIX_FMT_GRAY8: return 1;
    case ST_PIX_FMT_BGR888:
    case ST_PIX_FMT_RGB888: return 3;
    case ST_PIX_FMT_BGRA8888:
    case ST_PIX_FMT_RGBA8888: return 4;
    default: return 0;
    }
}

} // namespace

FaceDetector::FaceDetector(FaceModel model, bool videoMode) : m_model(std::move(model)), m_video(videoMode) {}

st_result_t FaceDetector::load()
{
    for (const auto &file : m_model.cascades) {
        if (m_cascadeCount < 2 && m_faceCascades[m_cascadeCount].load(file))
            ++m_cascadeCount;
    }
    if (m_cascadeCount == 0)
        return ST_E_FILE_NOT_FOUND;
    m_haveEyes = !m_model.eyeCascade.empty() && m_eyes.load(m_model.eyeCascade);
    m_haveSmall = !m_model.smallCascade.empty() && m_smallCascade.load(m_model.smallCascade);
    return ST_OK;
}

st_result_t FaceDetector::setParam(st_human_action_param_type type, float value)
{
    std::lock_guard<std::mutex> guard(m_lock);
    switch (type) {
    case ST_HUMAN_ACTION_PARAM_FACE_LIMIT:
        if (!(value >= 1.f && value <= 32.f))
            return ST_E_INVALIDARG;
        m_faceLimit = int(value);
        return ST_OK;
    case ST_HUMAN_ACTION_PARAM_SMOOTH_THRESHOLD:
        if (m_model.segmentation) {
            if (!(value >= 0.f && value <= 8192.f))
                return ST_E_INVALIDARG;
            m_maskLongSide = int(value);
            return ST_OK;
        }
        if (!(value >= 0.f && value <= 1.f))
            return ST_E_INVALIDARG;
        m_smooth = value;
        return ST_OK;
    case ST_HUMAN_ACTION_PARAM_BACKGROUND_FEATHER:
        if (!(value >= 0.f && value <= 1.f))
            return ST_E_INVALIDARG;
        m_feather = value;
        return ST_OK;
    case ST_HUMAN_ACTION_PARAM_SEGMENT_MAX_INPUT:
        if (!(value >= 0.f && value <= 16384.f))
            return ST_E_INVALIDARG;
        m_maxInput = int(value);
        return ST_OK;
    }
    return ST_E_INVALIDARG;
}

void FaceDetector::reset()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_previous.clear();
    m_faces.clear();
    m_nextId = 0;
    m_lastBoxes.clear();
    m_nearSearches = 0;
    m_cut.release();
    m_cutImage.release();
    m_facelessCuts = 0;
    m_modelSize = cv::Size();
    m_mask.release();
    m_nearPlaces.clear();
}

// The checks every entry makes of the picture and the result it fills (cleared first).
st_result_t FaceDetector::checkImage(const unsigned char *image, st_pixel_format format, int width, int height,
                                     int stride, st_mobile_human_action_t *result)
{
    if (!result)
        return ST_E_INVALIDARG;
    std::memset(result, 0, sizeof(*result));
    const int bpp = bytesPerPixel(format);
    if (bpp == 0)
        return ST_E_INVALID_PIXEL_FORMAT;
    if (!image || width <= 0 || height <= 0 || stride < width * bpp)
        return ST_E_INVALIDARG;
    return ST_OK;
}

st_result_t FaceDetector::detect(const unsigned char *image, st_pixel_format format, int width, int height,
                                 int stride, st_rotate_type orientation, unsigned long long config,
                                 st_mobile_human_action_t *result)
{
    if (const st_result_t checked = checkImage(image, format, width, height, stride, result); checked != ST_OK)
        return checked;
    if (orientation != ST_CLOCKWISE_ROTATE_0)
        return ST_E_INVALIDARG;

    std::lock_guard<std::mutex> guard(m_lock);
    m_faces.clear();
    const bool wantsMask = m_model.segmentation && (config & ST_MOBILE_SEG_BACKGROUND);
    if (!(config & ST_MOBILE_FACE_DETECT) && !wantsMask)
        return ST_OK;

    if (m_model.segmentation)
        return wantsMask ? segment(image, format, width, height, stride, nullptr, result) : ST_OK;
    cv::Mat gray;
    if (!grayFrom(image, format, width, height, stride, gray))
        return ST_E_INVALID_PIXEL_FORMAT;
    double toWork = 1.0;
    cv::Mat work;
    const std::vector<cv::Rect> boxes = findBoxes(gray, toWork, work);

    std::vector<st_mobile_face_t> faces;
    for (const auto &box : boxes)
        faces.push_back(fit(gray, work, box, 1.0 / toWork, width, height));
    std::sort(faces.begin(), faces.end(), [](const st_mobile_face_t &a, const st_mobile_face_t &b) {
        return a.rect.left != b.rect.left ? a.rect.left < b.rect.left : a.rect.top < b.rect.top;
    });
    if (m_video) {
        track(faces);
    } else {
        for (size_t i = 0; i < faces.size(); ++i)
            faces[i].ID = int(i);
    }
    m_faces = std::move(faces);
    result->p_faces = m_faces.empty() ? nullptr : m_faces.data();
    result->face_count = int(m_faces.size());
    return ST_OK;
}

std::vector<cv::Rect> FaceDetector::findBoxes(const cv::Mat &gray, double &toWork, cv::Mat &work)
{
    // The search runs on a copy of fixed size, so the result hardly depends on the input's size;
    // faces too small for it are searched on a larger one (searchSmall).
    toWork = double(m_model.workSize) / std::max(gray.cols, gray.rows);
    cv::resize(gray, work, cv::Size(), toWork, toWork, toWork < 1.0 ? cv::INTER_AREA : cv::INTER_LINEAR);
    cv::equalizeHist(work, work);
    const int minSide = std::max(12, int(m_model.minFace * std::min(work.cols, work.rows)));
    std::vector<cv::Rect> boxes;
    const bool near = m_video && !m_lastBoxes.empty() && m_lastWorkSize == work.size() && m_nearSearches < kNearSearches;
    if (near) {
        for (const cv::Rect &last : m_lastBoxes)
            addNew(boxes, searchAround(gray, work, toWork, last, minSide));
    }
    if (boxes.size() < (near ? m_lastBoxes.size() : 1)) {
        // A face lost, none before, or time for a look over the whole image.
        boxes.clear();
        m_nearSearches = 0;
        for (int c = 0; c < m_cascadeCount && boxes.empty(); ++c)
            m_faceCascades[c].detectMultiScale(work, boxes, m_model.scaleFactor, m_model.minNeighbors, 0,
                                               cv::Size(minSide, minSide));
        addNew(boxes, searchSmall(gray, work, toWork, minSide, boxes));
    } else {
        ++m_nearSearches;
    }
    std::sort(boxes.begin(), boxes.end(), [](const cv::Rect &a, const cv::Rect &b) {
        return a.area() != b.area() ? a.area() > b.area() : (a.x != b.x ? a.x < b.x : a.y < b.y);
    });
    if (int(boxes.size()) > m_faceLimit)
        boxes.resize(size_t(m_faceLimit));
    if (m_video) {
        m_lastBoxes = boxes;
        m_lastWorkSize = work.size();
    }
    return boxes;
}

void FaceDetector::addNew(std::vector<cv::Rect> &boxes, const std::vector<cv::Rect> &found)
{
    for (const cv::Rect &box : found) {
        const bool known = std::any_of(boxes.begin(), boxes.end(), [&box](const cv::Rect &b) {
            const double inter = (b & box).area();
            return inter > 0.3 * (b.area() + box.area() - inter);
        });
        if (!known && !box.empty())
            boxes.push_back(box);
    }
}

std::vector<cv::Rect> FaceDetector::searchAround(const cv::Mat &gray, const cv::Mat &work, double toWork,
                                                 const cv::Rect &last, int minSide, int neighbours)
{
    // Around a face (a box of the working copy), at about its size: a face moves and turns little
    // between searches. A face too small for the working copy's cascades is searched on its place
    // cut from the full picture and brought to kNearFace wide, at a higher resolution.
    const double s = std::min(kMostUpscale * 1.5, kNearFace * toWork / last.width);
    const bool finer = last.width < kFinerNear && s > toWork;
    const double k = finer ? 1.0 / toWork : 1.0; // from the working copy to the searched image's source
    const cv::Mat &source = finer ? gray : work;
    const cv::Rect inSource(int(last.x * k), int(last.y * k), std::max(1, int(last.width * k)),
                            std::max(1, int(last.height * k)));
    const int mx = inSource.width * 3 / 5, my = inSource.height * 3 / 5;
    const cv::Rect area = cv::Rect(inSource.x - mx, inSource.y - my, inSource.width + 2 * mx, inSource.height + 2 * my)
                          & cv::Rect(0, 0, source.cols, source.rows);
    std::vector<cv::Rect> boxes;
    if (area.width < 8 || area.height < 8)
        return boxes;
    cv::Mat part = source(area);
    const double toPart = finer ? s : 1.0; // from the source to the part
    if (finer) {
        cv::resize(source(area), part, cv::Size(), s, s, s < 1.0 ? cv::INTER_AREA : cv::INTER_LINEAR);
        cv::equalizeHist(part, part);
    }
    const double partWidth = inSource.width * toPart; // the last face in the part's pixels
    // Near a small face only its own size bounds the search: it may be under the whole search's
    // least face by a cascade step.
    const int least = finer ? std::max(kLeastFace * 4 / 5, int(partWidth * 4 / 5))
                            : std::max(int(minSide * toPart * k), int(partWidth * 7 / 10));
    const int most = std::min({part.cols, part.rows, int(partWidth * 3 / 2) + 1});
    if (most < least)
        return boxes;
    std::vector<cv::Rect> found;
    for (int c = 0; c < m_cascadeCount && found.empty(); ++c)
        m_faceCascades[c].detectMultiScale(part, found, m_model.scaleFactor, neighbours < 0 ? m_model.minNeighbors : neighbours,
                                           0, cv::Size(least, least), cv::Size(most, most));
    const double back = 1.0 / (toPart * k); // from the part to the working copy
    for (const cv::Rect &f : found)
        boxes.push_back(cv::Rect(int(std::lround((f.x / toPart + area.x) / k)), int(std::lround((f.y / toPart + area.y) / k)),
                                 std::max(1, int(std::lround(f.width * back))), std::max(1, int(std::lround(f.height * back))))
                        & cv::Rect(0, 0, work.cols, work.rows));
    return boxes;
}

std::vector<cv::Rect> FaceDetector::searchSmall(const cv::Mat &gray, const cv::Mat &work, double toWork, int minSide,
                                                const std::vector<cv::Rect> &found)
{
    // The cascades of the working copy miss faces of a few tens of its pixels: these are looked
    // for with the small-face cascade on the picture brought to where the smallest face is
    // kSmallFace wide, only at the sizes below the working copy's reliable ones, and each find is
    // confirmed by the model's cascades at the face's own scale (the small-face cascade alone
    // finds faces in clothes and walls).
    std::vector<cv::Rect> boxes;
    const int reliable = std::max(minSide, kReliableFace); // in the working copy's pixels
    if (!m_haveSmall || m_model.smallestFace * gray.cols * toWork >= reliable)
        return boxes;
    const double s = std::min({kMostUpscale, double(kSmallFace) / (m_model.smallestFace * gray.cols),
                               double(kMostWork) / std::max(gray.cols, gray.rows)});
    cv::Mat level;
    cv::resize(gray, level, cv::Size(), s, s, s < 1.0 ? cv::INTER_AREA : cv::INTER_LINEAR);
    cv::equalizeHist(level, level);
    const int least = std::max(kLeastFace, int(m_model.smallestFace * gray.cols * s * 0.8));
    const int most = std::max(least + 1, int(reliable * s / toWork));
    std::vector<cv::Rect> candidates;
    m_smallCascade.detectMultiScale(level, candidates, m_model.scaleFactor, m_model.minNeighbors, 0,
                                    cv::Size(least, least), cv::Size(most, most));
    const double back = toWork / s;
    for (const cv::Rect &f : candidates) {
        const cv::Rect candidate(int(f.x * back), int(f.y * back), std::max(1, int(f.width * back)),
                                 std::max(1, int(f.height * back)));
        // An eye, a mouth or a cheek of a face found already, or a spot beside it, is no face.
        const cv::Point c(candidate.x + candidate.width / 2, candidate.y + candidate.height / 2);
        if (std::any_of(found.begin(), found.end(), [&c](const cv::Rect &b) {
                return cv::Rect(b.x - b.width / 2, b.y - b.height / 2, b.width * 2, b.height * 2).contains(c);
            }))
            continue;
        // Confirmed only where the model's cascades find it too, more surely than a search near a
        // known face needs.
        for (const cv::Rect &box : searchAround(gray, work, toWork, candidate, std::min(minSide, candidate.width),
                                                m_model.minNeighbors + 2)) {
            const double inter = (box & candidate).area();
            if (inter > 0.3 * (box.area() + candidate.area() - inter))
                addNew(boxes, {box});
        }
    }
    return boxes;
}

st_result_t FaceDetector::segmentWithFaces(const unsigned char *image, st_pixel_format format, int width, int height,
                                           int stride, const st_rect_t *faces, int faceCount,
                                           st_mobile_human_action_t *result)
{
    if (const st_result_t checked = checkImage(image, format, width, height, stride, result); checked != ST_OK)
        return checked;
    if (faceCount > 0 && !faces)
        return ST_E_INVALIDARG;
    if (!m_model.segmentation)
        return ST_E_HANDLE;
    std::lock_guard<std::mutex> guard(m_lock);
    if (faceCount < 0)
        return segment(image, format, width, height, stride, nullptr, result);
    std::vector<cv::Rect> given;
    for (int i = 0; i < faceCount; ++i) {
        const st_rect_t &r = faces[i];
        if (r.right > r.left && r.bottom > r.top)
            given.emplace_back(r.left, r.top, r.right - r.left, r.bottom - r.top);
    }
    std::stable_sort(given.begin(), given.end(), [](const cv::Rect &a, const cv::Rect &b) { return a.width > b.width; });
    return segment(image, format, width, height, stride, &given, result);
}

st_result_t FaceDetector::addSubModel(const std::string &path)
{
    if (!m_model.segmentation)
        return ST_E_INVALIDARG;
    const std::string name = path.substr(path.find_last_of('/') + 1);
    const auto known = std::find_if(m_model.networks.begin(), m_model.networks.end(),
                                    [&name](const FaceModel::Network &n) { return n.file == name; });
    if (known == m_model.networks.end())
        return ST_E_INVALID_FILE_FORMAT;
    if (!std::ifstream(path).good())
        return ST_E_FILE_NOT_FOUND;
    std::lock_guard<std::mutex> guard(m_lock);
    return m_network.add(path, known->width, known->height) ? ST_OK : ST_E_INVALID_FILE_FORMAT;
}

st_result_t FaceDetector::segment(const unsigned char *image, st_pixel_format format, int width, int height,
                                  int stride, const std::vector<cv::Rect> *given, st_mobile_human_action_t *result)
{
    // The mask's size: the input's, its longer side brought to the asked one.
    int longSide = std::max(width, height);
    if (m_maskLongSide > 0)
        longSide = m_maskLongSide;
    if (m_maxInput > 0)
        longSide = std::min(longSide, m_maxInput);
    const double toMask = double(longSide) / std::max(width, height);
    const cv::Size maskSize(std::max(1, int(std::lround(width * toMask))), std::max(1, int(std::lround(height * toMask))));

    // The faces in the picture's pixels: the caller's, or a search of this handle's own.
    std::vector<cv::Rect> boxes;
    if (given) {
        boxes = *given;
    } else {
        cv::Mat gray;
        if (!grayFrom(image, format, width, height, stride, gray))
            return ST_E_INVALID_PIXEL_FORMAT;
        double toWork = 1.0;
        cv::Mat work;
        for (const cv::Rect &b : findBoxes(gray, toWork, work))
            boxes.emplace_back(int(b.x / toWork), int(b.y / toWork), int(b.width / toWork), int(b.height / toWork));
    }
    const cv::Rect frame(0, 0, width, height);
    for (cv::Rect &b : boxes)
        b &= frame;
    boxes.erase(std::remove_if(boxes.begin(), boxes.end(), [](const cv::Rect &b) { return b.empty(); }), boxes.end());

    bool person = false;
    if (!m_network.empty()) {
        person = networkMask(colourOf(image, format, width, height, stride), boxes, maskSize);
    } else if (boxes.empty()) {
        // Nobody found: an empty mask. In video mode the last cut stays for a while (a turned
        // head, a hand over the face), so that the body it found seeds the frame the face comes
        // back in; after that the next person starts from the prior again.
        if (!m_video || ++m_facelessCuts > kFacelessCuts) {
            m_cut.release();
            m_cutImage.release();
            m_facelessCuts = 0;
        }
        m_mask = cv::Mat::zeros(maskSize, CV_8UC1);
    } else {
        m_facelessCuts = 0;
        cutMask(colourOf(image, format, width, height, stride), boxes, maskSize);
        person = true;
    }
    if (!m_mask.isContinuous())
        m_mask = m_mask.clone();
    m_maskImage = {m_mask.data, ST_PIX_FMT_GRAY8, m_mask.cols, m_mask.rows, m_mask.cols};
    m_segment = {&m_maskImage, person ? 1.0f : 0.0f};
    result->p_background = &m_segment;
    return ST_OK;
}

cv::Mat FaceDetector::colourOf(const unsigned char *image, st_pixel_format format, int width, int height, int stride)
{
    const int bpp = bytesPerPixel(format);
    const cv::Mat in(height, width, bpp == 4 ? CV_8UC4 : (bpp == 3 ? CV_8UC3 : CV_8UC1), const_cast<unsigned char *>(image),
                     size_t(stride));
    cv::Mat colour;
    switch (format) {
    case ST_PIX_FMT_BGRA8888: cv::cvtColor(in, colour, cv::COLOR_BGRA2BGR); break;
    case ST_PIX_FMT_RGBA8888: cv::cvtColor(in, colour, cv::COLOR_RGBA2BGR); break;
    case ST_PIX_FMT_RGB888: cv::cvtColor(in, colour, cv::COLOR_RGB2BGR); break;
    case ST_PIX_FMT_BGR888: colour = in; break;
    default: cv::cvtColor(in, colour, cv::COLOR_GRAY2BGR); break;
    }
    return colour;
}

bool FaceDetector::networkMask(const cv::Mat &colour, const std::vector<cv::Rect> &faces, cv::Size maskSize)
{
    // The whole picture on the mask's scale (the network's input is smaller still).
    cv::Mat picture = colour;
    if (colour.size() != maskSize)
        cv::resize(colour, picture, maskSize, 0, 0, cv::INTER_AREA);
    cv::Mat likelihood = m_network.run(picture);
    if (likelihood.empty())
        likelihood = cv::Mat::zeros(maskSize, CV_32F);
    // A person is seen better close up, and a far one is a few of the network's pixels wide:
    // the place around a face that is not large runs again, cut out at the face's scale (head
    // and shoulders to below the hips), and its mask stands there.
    const double k = double(maskSize.width) / colour.cols;
    const cv::Rect whole(0, 0, maskSize.width, maskSize.height);
    // In video mode a place stays while its face moves and grows little: the face boxes jitter
    // by a few pixels, and the network's mask of a moved place would shimmer with them.
    std::vector<cv::Rect> places;
    if (!m_video || m_nearSize != maskSize)
        m_nearPlaces.clear();
    int passes = 0;
    for (const cv::Rect &face : faces) { // widest first
        if (passes >= kNearPasses || face.width >= m_model.nearPass * colour.cols)
            continue;
        const int side = int(face.width * k * 7);
        const int cx = int((face.x + face.width / 2.0) * k);
        cv::Rect square(cx - side / 2, int((face.y - face.height * 0.6) * k), side, side);
        for (const cv::Rect &last : m_nearPlaces) {
            const cv::Point2d d = (cv::Point2d(square.tl()) + cv::Point2d(square.br())) / 2.0
                                  - (cv::Point2d(last.tl()) + cv::Point2d(last.br())) / 2.0;
            if (std::hypot(d.x, d.y) < 0.04 * last.width && std::abs(square.width - last.width) < 0.1 * last.width) {
                square = last;
                break;
            }
        }
        places.push_back(square);
        const cv::Rect place = square & whole;
        if (place.width < 16 || place.height < 16)
            continue;
        const cv::Mat near = m_network.run(picture(place));
        // Fully the near pass's from seven tenths of the bound down, blended above, so a face
        // about the bound's width does not make the mask jump from frame to frame.
        const double weight =
            std::clamp((m_model.nearPass * colour.cols - face.width) / (0.3 * m_model.nearPass * colour.cols), 0.0, 1.0);
        if (!near.empty())
            cv::addWeighted(near, weight, likelihood(place), 1.0 - weight, 0.0, likelihood(place));
        ++passes;
    }
    // The network is unsure over a band around the person's edge and in soft places (hair,
    // a held thing): a ramp from 0.3 to 0.7 makes the person opaque and the background clear,
    // and leaves the edge at one half where it was.
    m_nearPlaces = places;
    m_nearSize = maskSize;
    likelihood.convertTo(m_mask, CV_8U, 255.0 / (kSureAt - kUnsureBelow), -255.0 * kUnsureBelow / (kSureAt - kUnsureBelow));
    return cv::countNonZero(m_mask >= 128) >= kPersonShare * double(m_mask.total());
}

void FaceDetector::cutMask(const cv::Mat &colour, const std::vector<cv::Rect> &boxes, cv::Size maskSize)
{
    int widest = 0;
    for (const auto &box : boxes)
        widest = std::max(widest, box.width);
    // The cut keeps the picture's proportions: its longer side is the model's cut size.
    const double toCut = std::min(1.0, double(m_model.cutSize) / std::max(colour.cols, colour.rows));
    cv::Mat small;
    cv::resize(colour, small, cv::Size(), toCut, toCut, toCut < 1.0 ? cv::INTER_AREA : cv::INTER_LINEAR);
    const cv::Rect frame(0, 0, small.cols, small.rows);

    std::vector<cv::Rect> faces;
    for (const auto &box : boxes) {
        // Faces much narrower than the widest (far away, or a false find) seed nothing.
        if (box.width * 2 < widest)
            continue;
        const cv::Rect face = cv::Rect(int(box.x * toCut), int(box.y * toCut), std::max(1, int(box.width * toCut)),
                                       std::max(1, int(box.height * toCut))) & frame;
        if (!face.empty())
            faces.push_back(face);
    }
    const auto centre = [](const cv::Rect &face) {
        return cv::Point(face.x + face.width / 2, face.y + face.height / 2);
    };
    // The last good mask's person seeds this frame where the picture has not changed since
    // (a turned head keeps its body whoever else came; the place of somebody who left is
    // background again).
    cv::Mat lastPerson, kept;
    if (m_video && m_cut.size() == small.size() && m_cutImage.size() == small.size()) {
        lastPerson = (m_cut == cv::GC_FGD) | (m_cut == cv::GC_PR_FGD);
        cv::Mat change;
        cv::absdiff(small, m_cutImage, change);
        cv::transform(change, change, cv::Matx13f(1.f, 1.f, 1.f));
        kept = lastPerson & (change <= kUnchanged);
    }
    const bool fromLast = !lastPerson.empty();
    cv::Mat labels(small.size(), CV_8UC1, cv::Scalar(cv::GC_PR_BGD));
    if (fromLast)
        labels.setTo(cv::GC_PR_FGD, kept);
    bool newPerson = !fromLast;
    for (const auto &face : faces) {
        if (fromLast && lastPerson.at<uchar>(centre(face)) != 0)
            continue;
        // A person the last mask did not hold: a head-and-shoulders prior below the face.
        const int bodyWidth = int(face.width * 2.5);
        labels(cv::Rect(centre(face).x - bodyWidth / 2, face.y, bodyWidth, small.rows - face.y) & frame)
            .setTo(cv::GC_PR_FGD);
        newPerson = true;
    }
    for (const auto &face : faces)
        labels(face).setTo(cv::GC_FGD);
    // From the last frame's colour models when the same people are there (no clustering of
    // the colours again), and only around them: the person moves little between two cuts,
    // so the rest stays background.
    const bool resume = !newPerson && m_modelSize == small.size() && !m_bgdModel.empty() && !m_fgdModel.empty();
    cv::Rect area = frame;
    if (resume) {
        cv::Rect around = cv::boundingRect(kept);
        for (const auto &face : faces)
            around |= face;
        const int margin = std::max(8, small.cols / 10);
        area = cv::Rect(around.x - margin, around.y - margin, around.width + 2 * margin, small.rows) & frame;
    }
    cv::Mat part = labels(area).clone();
    const int background = cv::countNonZero((part == cv::GC_BGD) | (part == cv::GC_PR_BGD));
    if (background > 0 && !faces.empty()) {
        try {
            cv::grabCut(small(area), part, cv::Rect(), m_bgdModel, m_fgdModel,
                        fromLast ? m_model.videoIterations : m_model.iterations,
                        resume ? cv::GC_EVAL : cv::GC_INIT_WITH_MASK);
            part.copyTo(labels(area));
            m_modelSize = small.size();
        } catch (const cv::Exception &) {
            // Too few samples on one side: the prior stands.
            m_modelSize = cv::Size();
        }
    }
    m_cut = labels.clone();
    m_cutImage = small.clone();
    cv::Mat person = ((labels == cv::GC_FGD) | (labels == cv::GC_PR_FGD));
    // Feathered at the cut's size (the same edge at any picture size), then brought to the
    // mask's size.
    const double sigma = m_feather * m_model.feather * std::max(small.cols, small.rows);
    if (sigma >= 0.3)
        cv::GaussianBlur(person, person, cv::Size(), sigma);
    cv::resize(person, m_mask, maskSize, 0, 0, cv::INTER_LINEAR);
}

std::complex<double> FaceDetector::darkCentre(const cv::Mat &gray, std::complex<double> c, double radius)
{
    const int r = std::max(2, int(radius));
    const cv::Rect area = cv::Rect(int(c.real()) - r, int(c.imag()) - r, 2 * r + 1, 2 * r + 1)
                          & cv::Rect(0, 0, gray.cols, gray.rows);
    if (area.width < 3 || area.height < 3)
        return c;
    cv::Mat patch;
    cv::GaussianBlur(gray(area), patch, cv::Size(3, 3), 0);
    std::vector<uchar> values(patch.begin<uchar>(), patch.end<uchar>());
    const size_t k = values.size() / 10;
    std::nth_element(values.begin(), values.begin() + long(k), values.end());
    const uchar limit = values[k];
    double sx = 0, sy = 0, sw = 0;
    for (int y = 0; y < patch.rows; ++y)
        for (int x = 0; x < patch.cols; ++x) {
            const uchar v = patch.at<uchar>(y, x);
            if (v > limit)
                continue;
            const double w = double(limit - v) + 1.0;
            sx += w * x;
            sy += w * y;
            sw += w;
        }
    return sw > 0 ? Complex(area.x + sx / sw, area.y + sy / sw) : c;
}

bool FaceDetector::findEyes(const cv::Mat &work, const cv::Rect &box, double angle, std::complex<double> &e0,
                            std::complex<double> &e1, double &residual)
{
    // Only the box with a margin is turned: a turn of up to 20 degrees about its centre takes no
    // pixel of its upper part from beyond the margin.
    const int margin = std::max(box.width, box.height) / 4 + 2;
    const cv::Rect area = cv::Rect(box.x - margin, box.y - margin, box.width + 2 * margin, box.height + 2 * margin)
                          & cv::Rect(0, 0, work.cols, work.rows);
    const cv::Mat part = work(area);
    const cv::Rect local = box - area.tl();
    const cv::Point2f centre(float(local.x + local.width / 2.0), float(local.y + local.height / 2.0));
    cv::Mat turned = part;
    cv::Mat back;
    if (angle != 0.0) {
        const cv::Mat m = cv::getRotationMatrix2D(centre, angle, 1.0);
        cv::warpAffine(part, turned, m, part.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
        cv::invertAffineTransform(m, back);
    }
    const cv::Rect upper = cv::Rect(local.x, local.y, local.width, local.height * 11 / 20) & cv::Rect(0, 0, part.cols, part.rows);
    if (upper.width < 12 || upper.height < 12)
        return false;
    std::vector<cv::Rect> eyes;
    const int minEye = std::max(6, box.width / 9);
    m_eyes.detectMultiScale(turned(upper), eyes, 1.05, 1, 0, cv::Size(minEye, minEye),
                            cv::Size(std::max(minEye, box.width / 2), std::max(minEye, box.width / 2)));
    const Complex t0 = toComplex(m_model.eyes[0]), t1 = toComplex(m_model.eyes[1]);
    const Complex want[2] = {Complex(t0.real() * box.width, t0.imag() * box.height),
                             Complex(t1.real() * box.width, t1.imag() * box.height)};
    Complex best[2];
    double bestDist[2] = {1e30, 1e30};
    for (const auto &e : eyes) {
        const Complex c(e.x + e.width / 2.0, e.y + e.height / 2.0);
        const int side = c.real() < box.width / 2.0 ? 0 : 1;
        const double d = std::abs(c - want[side]);
        if (d < bestDist[side]) {
            bestDist[side] = d;
            best[side] = c;
        }
    }
    if (bestDist[0] > 1e29 || bestDist[1] > 1e29)
        return false;
    const Complex d = best[1] - best[0];
    const double spread = std::abs(d) / box.width;
    residual = std::abs(std::arg(d)) * 180.0 / kPi;
    // Only a plausible pair replaces the box fit.
    if (spread <= 0.25 || spread >= 0.65 || residual >= 35.0)
        return false;
    Complex found[2] = {best[0] + Complex(upper.x, upper.y), best[1] + Complex(upper.x, upper.y)};
    for (auto &f : found) {
        if (!back.empty()) {
            const double x = back.at<double>(0, 0) * f.real() + back.at<double>(0, 1) * f.imag() + back.at<double>(0, 2);
            const double y = back.at<double>(1, 0) * f.real() + back.at<double>(1, 1) * f.imag() + back.at<double>(1, 2);
            f = Complex(x, y);
        }
        f += Complex(area.x, area.y);
    }
    e0 = found[0];
    e1 = found[1];
    return true;
}

st_mobile_face_t FaceDetector::fit(const cv::Mat &gray, const cv::Mat &work, const cv::Rect &box, double toImage, int width,
                                   int height)
{
    st_mobile_face_t face;
    std::memset(&face, 0, sizeof(face));

    // Default fit: the mean shape stretched over the box.
    const Complex t0 = toComplex(m_model.eyes[0]);
    const Complex t1 = toComplex(m_model.eyes[1]);
    Complex e0(box.x + t0.real() * box.width, box.y + t0.imag() * box.height);
    Complex e1(box.x + t1.real() * box.width, box.y + t1.imag() * box.height);
    bool eyesFound = false;

    if (m_haveEyes) {
        // The eye cascade wants level eyes: when the box as it stands shows no pair, search it
        // turned by growing angles; of two turns of one size the more level pair wins.
        for (double step : {0.0, 10.0, 20.0}) {
            double bestResidual = 1e30;
            for (double angle : {step, -step}) {
                Complex a0, a1;
                double residual;
                if (findEyes(work, box, angle, a0, a1, residual) && residual < bestResidual) {
                    bestResidual = residual;
                    e0 = a0;
                    e1 = a1;
                    eyesFound = true;
                }
                if (step == 0.0)
                    break;
            }
            if (eyesFound)
                break;
        }
        if (eyesFound) {
            // Cascade boxes are coarse: take the darkest spot near each centre (the iris) in
            // the full-size picture.
            const double spread = std::abs(e1 - e0) * toImage;
            e0 = darkCentre(gray, e0 * toImage, spread * 0.14) / toImage;
            e1 = darkCentre(gray, e1 * toImage, spread * 0.14) / toImage;
        }
    }

    // Similarity that takes the mean shape's eyes onto e0, e1 (in working pixels).
    auto boxPoint = [&](const st_pointf_t &p) { return Complex(p.x * box.width, p.y * box.height); };
    const Complex s0 = boxPoint(m_model.eyes[0]);
    const Complex s1 = boxPoint(m_model.eyes[1]);
    const Complex z = (e1 - e0) / (s1 - s0);
    for (int i = 0; i < ST_MOBILE_FACE_POINTS; ++i) {
        const Complex p = (e0 + z * (boxPoint(m_model.shape[i]) - s0)) * toImage;
        face.points_array[i].x = float(p.real());
        face.points_array[i].y = float(p.imag());
        face.visibility_array[i] = (p.real() >= 0 && p.real() < width && p.imag() >= 0 && p.imag() < height) ? 1.f : 0.f;
    }

    face.rect.left = int(std::lround(box.x * toImage));
    face.rect.top = int(std::lround(box.y * toImage));
    face.rect.right = int(std::lround((box.x + box.width) * toImage));
    face.rect.bottom = int(std::lround((box.y + box.height) * toImage));
    face.score = eyesFound ? 1.0f : 0.8f;
    face.eye_dist = float(std::abs(e1 - e0) * toImage);
    if (eyesFound) {
        const Complex d = e1 - e0;
        const Complex mid = (e0 + e1) / 2.0 - Complex(box.x, box.y);
        // Positive roll: the head leans counter-clockwise as seen (y grows downwards here).
        face.roll = float(-std::arg(d) * 180.0 / kPi);
        // A turned head moves the eyes sideways in the box; a nodding one moves them up or down.
        const double side = (mid.real() / box.width - (t0.real() + t1.real()) / 2.0) / 0.25;
        const double nod = (mid.imag() / box.height - (t0.imag() + t1.imag()) / 2.0) / 0.25;
        face.yaw = float(std::asin(std::clamp(side, -1.0, 1.0)) * 180.0 / kPi);
        face.pitch = float(std::asin(std::clamp(nod, -1.0, 1.0)) * 180.0 / kPi);
    }
    return face;
}

void FaceDetector::track(std::vector<st_mobile_face_t> &faces)
{
    std::vector<bool> taken(m_previous.size(), false);
    for (auto &face : faces) {
        int match = -1;
        double bestOverlap = 0.3;
        for (size_t j = 0; j < m_previous.size(); ++j) {
            const double o = overlap(face.rect, m_previous[j].rect);
            if (!taken[j] && o > bestOverlap) {
                bestOverlap = o;
                match = int(j);
            }
        }
        if (match < 0) {
            face.ID = m_nextId++;
            continue;
        }
        taken[size_t(match)] = true;
        const st_mobile_face_t &prev = m_previous[size_t(match)];
        face.ID = prev.ID;
        const float a = m_smooth;
        for (int i = 0; i < ST_MOBILE_FACE_POINTS; ++i) {
            face.points_array[i].x = prev.points_array[i].x + (face.points_array[i].x - prev.points_array[i].x) * a;
            face.points_array[i].y = prev.points_array[i].y + (face.points_array[i].y - prev.points_array[i].y) * a;
        }
        face.yaw = prev.yaw + (face.yaw - prev.yaw) * a;
        face.pitch = prev.pitch + (face.pitch - prev.pitch) * a;
        face.roll = prev.roll + (face.roll - prev.roll) * a;
    }
    m_previous = faces;
}
