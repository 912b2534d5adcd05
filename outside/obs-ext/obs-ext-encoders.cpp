#include "obs-ext-encoders.h"

#include <obs.h>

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
            blog(LOG_INFO, "encoder state: '%s' (%s, %s) %s", name ? name : "", id ? id : "",
                 obs_encoder_get_type(encoder) == OBS_ENCODER_VIDEO ? "video" : "audio",
                 obs_encoder_active(encoder) ? "active" : "idle");
            return true;
        },
        &count);
    blog(LOG_INFO, "encoder state list: %d encoder(s)", count);
}
