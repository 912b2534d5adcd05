#pragma once
// The tip shown where a source delivers no picture, chosen by its type's icon type and the code
// its capture state reports (obs_source_get_capture_valid).

#include <QString>

// The translated tip; empty for a type without tips (or a null id).
QString GetSourceErrorTip(const char *id, int errorCode);
