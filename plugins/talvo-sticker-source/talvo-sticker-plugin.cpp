// The module of the sticker sources talvo_sticker_reaction and talvo_sticker_source.
#include "giphy-sticker-source.h"
#include "sticker-reaction-source.h"

#include "obs-ext.h"
#include "tvc-module-frame.h"

TVC_MODULE_FRAME("TALVO sticker source which can play GIF animations")
TVC_MODULE_NAME_EXPORT
TVC_MODULE_LOCALE_EXPORTS

bool obs_module_load(void)
{
    tvc::plugin::setLogModule("talvo-sticker-source");
    const obs_source_info reaction = sticker_reaction_source_info();
    // Zeroed so that slots left unset stay null. The reaction fills private_update because its
    // paths lie in the private settings, which its update has to read again after a change; the
    // other sticker needs no slot.
    tvc_source_ext_info reactionSlots = {};
    reactionSlots.private_update = sticker_reaction_private_update;
    tvc_register_source_ext(&reaction, &reactionSlots);
    const obs_source_info sticker = giphy_sticker_source_info();
    tvc_register_source_ext(&sticker, nullptr);
    return true;
}
