/*
 * Hands out the main view's channels area, or null without one.
 */
#include "TVCBasic.h"

#include "TVCMainView.h"

QWidget *TVCBasic::getChannelsContainer() const
{
    auto *frame = qobject_cast<TVCMainView *>(mainView);
    return frame ? frame->channelsArea() : nullptr;
}
