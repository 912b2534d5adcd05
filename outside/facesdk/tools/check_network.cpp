// Checks a converted person-mask network: runs it with OpenCV's DNN module on a test picture
// brought to the network's input size and compares the mask with the stored one (at most a mean
// of 2 levels apart, and the person's pixels at one half overlapping by 98 %).
//   facesdk_check_network NETWORK.onnx WIDTH HEIGHT PICTURE STORED.png [--store]
// --store writes the mask as STORED.png instead of comparing. Exits 0 when it matches.
#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char **argv)
{
    if (argc != 6 && !(argc == 7 && std::strcmp(argv[6], "--store") == 0)) {
        std::fprintf(stderr, "usage: facesdk_check_network NETWORK.onnx WIDTH HEIGHT PICTURE STORED.png [--store]\n");
        return 2;
    }
    const int width = std::atoi(argv[2]), height = std::atoi(argv[3]);
    const cv::Mat picture = cv::imread(argv[4], cv::IMREAD_COLOR);
    if (width <= 0 || height <= 0 || picture.empty()) {
        std::fprintf(stderr, "facesdk_check_network: bad size or no picture %s\n", argv[4]);
        return 2;
    }
    cv::setNumThreads(1);
    cv::Mat mask;
    try {
        cv::dnn::Net net = cv::dnn::readNetFromONNX(argv[1]);
        cv::Mat input;
        cv::resize(picture, input, cv::Size(width, height), 0, 0, cv::INTER_AREA);
        net.setInput(cv::dnn::blobFromImage(input, 1.0 / 255.0, cv::Size(), cv::Scalar(), true, false));
        const cv::Mat out = net.forward();
        if (out.total() != size_t(width) * size_t(height)) {
            std::fprintf(stderr, "facesdk_check_network: %s gives %zu values for a %dx%d input\n", argv[1], out.total(),
                         width, height);
            return 1;
        }
        cv::Mat(height, width, CV_32F, const_cast<float *>(out.ptr<float>())).convertTo(mask, CV_8U, 255.0);
    } catch (const cv::Exception &e) {
        std::fprintf(stderr, "facesdk_check_network: %s does not run: %s\n", argv[1], e.what());
        return 1;
    }
    if (argc == 7)
        return cv::imwrite(argv[5], mask) ? 0 : 1;
    const cv::Mat stored = cv::imread(argv[5], cv::IMREAD_GRAYSCALE);
    if (stored.size() != mask.size()) {
        std::fprintf(stderr, "facesdk_check_network: no stored %dx%d mask in %s\n", width, height, argv[5]);
        return 1;
    }
    cv::Mat diff;
    cv::absdiff(mask, stored, diff);
    const double mean = cv::mean(diff)[0];
    const double inter = cv::countNonZero((mask >= 128) & (stored >= 128));
    const double uni = cv::countNonZero((mask >= 128) | (stored >= 128));
    const double iou = uni > 0 ? inter / uni : 1.0;
    if (mean > 2.0 || iou < 0.98) {
        std::fprintf(stderr, "facesdk_check_network: %s differs from %s: mean %.2f levels, overlap %.3f\n", argv[1],
                     argv[5], mean, iou);
        return 1;
    }
    return 0;
}
