/*
 * Runs a person-mask network on an image of any size by fitting the image into one of its fixed
 * input shapes. Shapes are added first, each proved by a trial run; a run then picks the closest
 * shape, scales and centres the image in it, pads the rest, and cuts the padding away from the
 * answer before scaling it back. Failures come back as false or an empty mask, with OpenCV's
 * exceptions caught around the network calls. The padded canvas is kept between runs, so one
 * object must not run on two threads at once.
 */
#include "PersonNetwork.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>

bool PersonNetwork::add(const std::string &file, int width, int height)
{
    if (width < 16 || height < 16 || width > 2048 || height > 2048 || !std::ifstream(file).good())
        return false;
    Shape shape;
    try {
        shape.net = cv::dnn::readNetFromONNX(file);
        if (shape.net.empty())
            return false;
        shape.net.setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
        shape.net.setPreferableTarget(cv::dnn::DNN_TARGET_CPU);
        shape.input = cv::Size(width, height);
        // One run at the input size: a graph OpenCV cannot run fails here, not on a frame.
        const cv::Mat probe(shape.input, CV_8UC3, cv::Scalar::all(128));
        shape.net.setInput(cv::dnn::blobFromImage(probe, 1.0 / 255.0, cv::Size(), cv::Scalar(), true, false));
        const cv::Mat out = shape.net.forward();
        // run() reads the output as height x width floats through a bare pointer, so another count
        // or type must be refused here.
        if (out.total() != size_t(width) * size_t(height) || out.type() != CV_32F)
            return false;
    } catch (const cv::Exception &) {
        return false;
    }
    m_shapes.push_back(std::move(shape));
    return true;
}

cv::Mat PersonNetwork::run(const cv::Mat &bgr)
{
    if (m_shapes.empty() || bgr.empty())
        return cv::Mat();
    // The shape nearest the image's proportions loses the least to the borders.
    const double aspect = double(bgr.cols) / bgr.rows;
    Shape *best = &m_shapes.front();
    for (Shape &s : m_shapes) {
        // The logarithm makes too wide and too tall count alike: against a square image, 2:1 and
        // 1:2 are both 0.69 away. On a tie the shape added first stays.
        if (std::fabs(std::log(double(s.input.width) / s.input.height / aspect))
            < std::fabs(std::log(double(best->input.width) / best->input.height / aspect)))
            best = &s;
    }
    const cv::Size in = best->input;
    // The smaller ratio lets both sides fit. A 1920x1080 image in a 256x256 input gets 0.133,
    // becomes 256x144 and sits 56 rows down.
    const double scale = std::min(double(in.width) / bgr.cols, double(in.height) / bgr.rows);
    const cv::Size fitted(std::clamp(int(std::lround(bgr.cols * scale)), 1, in.width),
                          std::clamp(int(std::lround(bgr.rows * scale)), 1, in.height));
    const cv::Rect content((in.width - fitted.width) / 2, (in.height - fitted.height) / 2, fitted.width, fitted.height);
    cv::Mat small;
    cv::resize(bgr, small, fitted, 0, 0, scale < 1.0 ? cv::INTER_AREA : cv::INTER_LINEAR);
    // The borders continue the picture's edges, which the network reads as more background.
    cv::copyMakeBorder(small, m_canvas, content.y, in.height - content.br().y, content.x, in.width - content.br().x,
                       cv::BORDER_REPLICATE);
    cv::Mat out;
    try {
        best->net.setInput(cv::dnn::blobFromImage(m_canvas, 1.0 / 255.0, cv::Size(), cv::Scalar(), true, false));
        out = best->net.forward();
    } catch (const cv::Exception &) {
        return cv::Mat();
    }
    // This only wraps the network's output, without a copy, so out must live until the resize
    // below has written the mask.
    const cv::Mat likelihood(in.height, in.width, CV_32F, out.ptr<float>());
    cv::Mat mask;
    cv::resize(likelihood(content), mask, bgr.size(), 0, 0, cv::INTER_LINEAR);
    return mask;
}
