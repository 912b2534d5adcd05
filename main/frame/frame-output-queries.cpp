#include "frame-output-queries.h"

#include <obs.h>

namespace {

bool anyActiveOutput(bool streamingOnly)
{
    if (!obs_initialized())
        return false;
    struct Query {
        bool streamingOnly;
        bool found;
    } query{streamingOnly, false};
    obs_enum_outputs(
        [](void *param, obs_output_t *output) {
            auto *q = static_cast<Query *>(param);
            if (obs_output_active(output) && (!q->streamingOnly || (obs_output_get_flags(output) & OBS_OUTPUT_SERVICE)))
                q->found = true;
            return !q->found;
        },
        &query);
    return query.found;
}

} // namespace

bool tvc::frame::isStreaming()
{
    return anyActiveOutput(true);
}

bool tvc::frame::isOutputActive()
{
    return anyActiveOutput(false);
}
