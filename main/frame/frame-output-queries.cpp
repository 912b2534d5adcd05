/*
 * Forwards the frame's streaming question to frontkit, keeping no state.
 */
#include "frame-output-queries.h"

#include "frontkit.h"

bool tvc::frame::isStreaming()
{
    return tvc_is_streaming();
}
