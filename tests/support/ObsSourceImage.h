#pragma once
// A source's picture read back: the source drawn at its own size (or the size given) into a
// render target inside the graphics context, then copied through a stage surface. Null when the
// source has no size. With TVC_CAPTURE_SHOT_DIR set, each picture is also saved there under the
// source's name, to be looked at.

#include <QDir>
#include <QImage>
#include <QString>
#include <QtGlobal>

#include <obs.h>
#include <obs-ext-render.h>

#include <cstdlib>

namespace tvc::test {

// Inside the graphics context: the texture's pixels through a stage surface of format (RGBA or
// BGRA); null for no texture.
inline QImage stagedImage(gs_texture_t *texture, gs_color_format format = GS_RGBA)
{
    QImage image;
    tvc_read_texture(
        texture, format,
        [](void *param, const uint8_t *data, uint32_t linesize, uint32_t w, uint32_t h, gs_color_format staged) {
            *static_cast<QImage *>(param) =
                QImage(data, int(w), int(h), int(linesize),
                       staged == GS_BGRA ? QImage::Format_ARGB32 : QImage::Format_RGBA8888)
                    .copy();
        },
        &image);
    return image;
}

inline QImage renderOf(obs_source_t *source, uint32_t w = 0, uint32_t h = 0)
{
    if (!w || !h) {
        w = obs_source_get_width(source);
        h = obs_source_get_height(source);
    }
    if (!w || !h)
        return {};
    QImage image;
    obs_enter_graphics();
    gs_texrender_t *target = gs_texrender_create(GS_RGBA, GS_ZS_NONE);
    if (gs_texrender_begin(target, w, h)) {
        vec4 clear = {};
        gs_clear(GS_CLEAR_COLOR, &clear, 1.0f, 0);
        gs_ortho(0.0f, float(w), 0.0f, float(h), -100.0f, 100.0f);
        obs_source_video_render(source);
        gs_texrender_end(target);
        image = stagedImage(gs_texrender_get_texture(target));
    }
    gs_texrender_destroy(target);
    obs_leave_graphics();
    const QByteArray shots = qgetenv("TVC_CAPTURE_SHOT_DIR");
    if (!shots.isEmpty() && !image.isNull())
        image.save(QDir(QString::fromLocal8Bit(shots)).filePath(QString::fromUtf8(obs_source_get_name(source)) + ".png"));
    return image;
}

// A texture's pixels as they are (RGBA render targets); call it outside the graphics context.
inline QImage textureImage(gs_texture_t *texture)
{
    obs_enter_graphics();
    const QImage image = stagedImage(texture);
    obs_leave_graphics();
    return image;
}

// Each channel within tolerance of the colour.
inline bool near(QRgb pixel, int r, int g, int b, int tolerance = 8)
{
    return std::abs(qRed(pixel) - r) < tolerance && std::abs(qGreen(pixel) - g) < tolerance &&
           std::abs(qBlue(pixel) - b) < tolerance;
}

} // namespace tvc::test
