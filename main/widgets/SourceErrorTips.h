#pragma once
// The tip shown where a source delivers no picture, chosen by its type's icon type and the code
// its capture state reports (obs_source_get_capture_valid).

#include <QString>

// The name the theme picks a source's icon by, from its type's libobs icon type; "default" for
// any type it has no picture for.
QString SourceIconName(int iconType);

// The translated tip; empty for a type without tips (or a null id).
QString GetSourceErrorTip(const char *id, int errorCode);
