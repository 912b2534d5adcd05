// For tests that draw passes: a render handler of their own made current, and a texture's
// pixels read back as tight BGRA rows.
#pragma once

#include "TVCD3DHandler.h"
#include "TVCRenderObj.h"
#include "TestPaths.h"

#include <QByteArray>
#include <QString>

#include <memory>

struct TestGpu {
    std::shared_ptr<TVCD3DHandler> handler;
    bool start(const QString &shaderFolder = tvc::test::treePath(TALVO_RENDER_SHADER_DIR))
    {
        return startOn(std::make_shared<TVCD3DHandler>(), shaderFolder);
    }
    // The same with a handler the test made (one that counts its calls, say).
    bool startOn(std::shared_ptr<TVCD3DHandler> made, const QString &shaderFolder = tvc::test::treePath(TALVO_RENDER_SHADER_DIR))
    {
        handler = std::move(made);
        handler->shaderFolder = shaderFolder.toStdString() + "/";
        if (!handler->Initialize())
            return false;
        SetCurrentRenderHandler(handler);
        return true;
    }
    ~TestGpu()
    {
        handler.reset();
        SetCurrentRenderHandler(nullptr);
    }
};

inline QByteArray readBack(TVCTexture2D &texture)
{
    void *data = nullptr;
    std::uint32_t pitch = 0;
    if (!MapTexture(&texture, &data, &pitch))
        return {};
    QByteArray bytes;
    for (std::uint32_t y = 0; y < texture.height; ++y)
        bytes.append(static_cast<const char *>(data) + y * pitch, int(texture.width * 4));
    UnmapTexture(&texture);
    return bytes;
}
