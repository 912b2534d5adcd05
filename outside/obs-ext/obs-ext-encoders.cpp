/*
 * Remembers the latest failure reported for each encoder and writes encoder states to the log. A
 * report replaces the entry under the encoder's address, and the state list reads it back through
 * the same getter that callers use. Since addresses can be reused, the getter compares name and id
 * before it trusts an entry.
 */
#include "obs-ext-encoders.h"

#include <obs.h>

#include <mutex>
#include <string>
#include <unordered_map>

namespace {

// Encoders have no destroy signal in stock libobs: an entry names its encoder too, so a later
// encoder at the same address does not take it over.
struct EncoderError {
    std::string name;
    std::string id;
    std::string operation;
    int code = 0;
};

std::mutex g_errorMutex;
std::unordered_map<const obs_encoder_t *, EncoderError> g_errors;

std::string textOf(const char *text)
{
    // Building a std::string from a null pointer is undefined, so null becomes empty text here.
    return text ? text : "";
}

bool sameEncoder(const obs_encoder_t *encoder, const EncoderError &error)
{
    return error.name == textOf(obs_encoder_get_name(encoder)) && error.id == textOf(obs_encoder_get_id(encoder));
}

} // namespace

void obs_send_encoder_state_list(void)
{
    if (!obs_initialized())
        return;
    int count = 0;
    obs_enum_encoders(
        [](void *param, obs_encoder_t *encoder) {
            ++*static_cast<int *>(param);
            const char *name = obs_encoder_get_name(encoder);
            const char *id = obs_encoder_get_id(encoder);
            const char *operation = nullptr;
            int code = 0;
            const bool failed = obs_encoder_get_reported_error(encoder, &operation, &code);
            // An operation "open" with code -22 adds ", last error open -22" to the line; without
            // a stored error nothing is added.
            const std::string error = failed ? ", last error " + textOf(operation) + " " + std::to_string(code) : "";
            blog(LOG_INFO, "encoder state: '%s' (%s, %s) %s%s", name ? name : "", id ? id : "",
                 obs_encoder_get_type(encoder) == OBS_ENCODER_VIDEO ? "video" : "audio",
                 obs_encoder_active(encoder) ? "active" : "idle", error.c_str());
            // Returning true keeps the enumeration going; false would end it at this encoder.
            return true;
        },
        &count);
    blog(LOG_INFO, "encoder state list: %d encoder(s)", count);
}

void obs_send_encoder_error(obs_encoder_t *encoder, const char *operation, int code)
{
    if (!encoder)
        return;
    // The texts are copied, so the entry does not depend on the caller's operation string staying
    // alive.
    EncoderError error{textOf(obs_encoder_get_name(encoder)), textOf(obs_encoder_get_id(encoder)), textOf(operation),
                       code};
    blog(LOG_WARNING, "encoder '%s' (%s): %s failed with %d", error.name.c_str(), error.id.c_str(),
         error.operation.c_str(), code);
    std::lock_guard<std::mutex> lock(g_errorMutex);
    g_errors[encoder] = std::move(error);
}

bool obs_encoder_get_reported_error(const obs_encoder_t *encoder, const char **operation, int *code)
{
    if (!encoder)
        return false;
    std::lock_guard<std::mutex> lock(g_errorMutex);
    auto it = g_errors.find(encoder);
    if (it == g_errors.end())
        return false;
    // A mismatch means the entry belongs to an earlier encoder, or that this one was renamed since
    // its report; either way the entry is dropped and no error is returned.
    if (!sameEncoder(encoder, it->second)) {
        g_errors.erase(it);
        return false;
    }
    if (operation)
        *operation = it->second.operation.c_str();
    if (code)
        *code = it->second.code;
    return true;
}

bool obs_hevc_keynal(int nal_type)
{
    // Expects the type already extracted from the NAL header: a first byte of 0x26 gives (0x26 >>
    // 1) & 0x3F = 19, an IDR picture, so true. Parameter sets such as the VPS (32) give false.
    return nal_type >= 16 && nal_type <= 23;
}
