#include "TextMotionRemoteDataHandler.h"

TextMotionRemoteDataHandler *TextMotionRemoteDataHandler::instance()
{
    static TextMotionRemoteDataHandler handler;
    return &handler;
}
