#pragma once
// The camera source's virtual background: the studio's "segmentation" keys, the renderer's
// segmentation settings they give, and the chosen picture or video (read with FFmpeg) drawn
// behind the person that the renderer cut out.

#include <obs.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct SegmentationKeys {
    // 1 origin, 2 removed, 3 a resource; 0 nothing chosen.
    int selectType = 0;
    bool tempOrigin = false;
    bool blurEnable = false;
    int blur = 0;
    bool motion = false;
    std::string path;
    std::string stillPath;
    // x, y, cx, cy as fractions: the srcRect part of the picture goes into the dstRect part of the frame.
    double src[4] = {0, 0, 1, 1};
    double dst[4] = {0, 0, 1, 1};
    bool horizontalFlip = false;
    bool verticalFlip = false;

    static SegmentationKeys read(obs_data_t *settings);
    // The renderer's segmentation filter: origin is mode 1 with its blur, removed and a resource
    // mode 2 (the person alone); nothing chosen switches the filter off. A generation above 0
    // goes along as "generation" (the session acts on the newest; the renderer reads past it).
    std::string rendererSettings(std::uint64_t generation = 0) const;
    // The file the background shows (resolved): the video while it plays, else the still, or the
    // video's first picture when there is no still. Empty when no resource is shown.
    std::string backgroundFile() const;
    bool playsVideo() const;
};

// A path stored relative to the user configuration folder ($XDG_CONFIG_HOME, else ~/.config)
// resolved there; absolute paths stay as they are.
std::string resolveConfigPath(const std::string &path);

// One background file decoded to BGRA: a still, or a video that plays by the clock and loops.
class BackgroundPicture {
public:
    BackgroundPicture();
    ~BackgroundPicture();
    BackgroundPicture(const BackgroundPicture &) = delete;
    BackgroundPicture &operator=(const BackgroundPicture &) = delete;

    bool Open(const std::string &file, bool play);
    void Close();
    // The picture for the time now (nanoseconds); null when nothing is open.
    const std::uint8_t *Current(std::uint64_t nowNs, int &width, int &height);

private:
    struct Decoder;
    std::unique_ptr<Decoder> m;
};

class VirtualBackground {
public:
    // Any thread: the keys of the newest command.
    void Apply(const SegmentationKeys &keys);
    // Frame thread: puts the person of the frame (BGRA, the mask as alpha) over the resource in
    // place. Origin, removed and nothing chosen leave the frame as the renderer gave it.
    void Compose(std::uint8_t *pixels, int width, int height, int pitch, std::uint64_t nowNs);
    // Frame thread: true once after a resource that does not open or gives no picture, with
    // the command's texts that named it.
    bool TakeFailure(std::string &path, std::string &stillPath);

    // The drawing itself: the srcRect part of the picture, flipped, into the dstRect part of
    // the frame; frame pixels outside dstRect keep their alpha.
    static void Composite(std::uint8_t *pixels, int width, int height, int pitch, const std::uint8_t *picture,
                          int pictureWidth, int pictureHeight, const SegmentationKeys &keys);

private:
    std::mutex m_lock;
    SegmentationKeys m_keys;
    bool m_changed = false;
    // Frame thread only.
    SegmentationKeys m_shown;
    std::string m_openFile;
    bool m_openPlays = false;
    bool m_opened = false;
    bool m_failed = false;
    BackgroundPicture m_picture;
};
