// A trained person-mask network (ONNX, through OpenCV's DNN module), in one or more input
// shapes: each image runs through the one whose shape is nearest its own, scaled to fit with its
// proportions kept, and the mask comes back at the image's size.
#pragma once

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>

#include <string>
#include <vector>

class PersonNetwork {
public:
    // Loads one shape of the network, width x height its input. False when the file is missing
    // or OpenCV cannot run it at that size.
    bool add(const std::string &file, int width, int height);
    bool empty() const { return m_shapes.empty(); }

    // The person's likelihood (0..1, CV_32F) for each pixel of a BGR image.
    cv::Mat run(const cv::Mat &bgr);

private:
    struct Shape {
        cv::dnn::Net net;
        cv::Size input;
    };
    std::vector<Shape> m_shapes;
    cv::Mat m_canvas; // the input picture, reused
};
