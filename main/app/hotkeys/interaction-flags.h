#pragma once
// Keyboard modifiers in the form libobs takes for hotkey combinations and interaction events.

#include <Qt>

#include <cstdint>

// Shift 2, Control 4, Alt 8, Meta 0x80 (libobs's INTERACT_* key bits).
uint32_t QtModifiersToInteractionFlags(Qt::KeyboardModifiers modifiers);
