#include "interaction-flags.h"

#include <obs-interaction.h>

uint32_t QtModifiersToInteractionFlags(Qt::KeyboardModifiers modifiers)
{
    uint32_t flags = 0;
    if (modifiers & Qt::ShiftModifier)
        flags |= INTERACT_SHIFT_KEY;
    if (modifiers & Qt::ControlModifier)
        flags |= INTERACT_CONTROL_KEY;
    if (modifiers & Qt::AltModifier)
        flags |= INTERACT_ALT_KEY;
    if (modifiers & Qt::MetaModifier)
        flags |= INTERACT_COMMAND_KEY;
    return flags;
}
