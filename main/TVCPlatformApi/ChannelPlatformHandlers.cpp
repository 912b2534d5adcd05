#include "ChannelPlatformHandlers.h"
#include "TwitchDataHandler.h"

#include "TVCChannelDataAPI.h"

// Declared with the handler layer in main/channels; the handlers themselves live up here.
void ChannelData::registerChannelHandlers()
{
    TVCChannelDataAPI *store = TVCChannelDataAPI::getInstance();
    store->registerHandler(new TVCAfreecaTVDataHandler);
    store->registerHandler(new TwitchDataHandler);
    store->registerHandler(new YoutubeHandler);
    store->registerHandler(new TVCKeltoTVDataHandler);
    store->registerHandler(new TVCZorbiDataHandler);
    store->registerHandler(new TVCCirkloDataHandler);
    store->registerHandler(new TVCFacebookDataHandler);
    store->registerHandler(new TVCKeltoShoppingLIVEDataHandler);
}
