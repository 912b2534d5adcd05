#pragma once
// The frontend library's output calls: whether immersive (two-track) audio is on, and the
// usage-statistics event of an analog type.

#include "frontkit_global.h"

#include <QVariantMap>

#include <functional>

// Off unless set; the output handlers read it at every stream start.
FRONTKIT_API bool tvc_is_immersive_audio();
FRONTKIT_API void tvc_set_immersive_audio(bool immersive);

// Sends one usage-statistics event of the analog type with its fields, through the sender the
// program registered; logged and dropped while none is registered.
using tvc_analog_sender_t = std::function<void(int type, const QVariantMap &fields)>;
FRONTKIT_API void tvc_send_analog(int type, const QVariantMap &fields);
FRONTKIT_API void tvc_set_analog_sender(tvc_analog_sender_t sender);

// ---- enumeration of sources
// Hands every source of libobs to proc, in libobs's order, until proc returns false.
struct obs_source;
using tvc_enum_sources_proc_t = std::function<bool(struct obs_source *source)>;
FRONTKIT_API void tvc_enum_sources(const tvc_enum_sources_proc_t &proc);
