#pragma once
// The render engine's shared record of the GPU side: the render handler, the default pass, the
// canvas texture and the optional display.

#include <memory>

class TVCRenderHandler;
class TVCDefaultPass;
class TVCTexture2D;
class TVCDisplay;

struct TVCRenderData {
    std::shared_ptr<TVCRenderHandler> handler;
    std::shared_ptr<TVCDefaultPass> defaultPass;
    std::shared_ptr<TVCTexture2D> canvas;
    std::shared_ptr<TVCDisplay> display;
};
