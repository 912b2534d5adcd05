/*
 * Translates between libobs settings and x265's parameters. One function supplies the defaults,
 * one builds the property controls, one applies stored values to a parameter set and one copies
 * them into a summary object. They are tied together by the setting keys and by the numbers of the
 * rate control enum, so a renamed key or changed number has to be followed through all of them.
 * The colour format rule is also here, and the encoder uses it both when opening and when telling
 * libobs what to deliver.
 */
#include "talvo-x265-settings.h"

#include "obs-ext.h"
#include "tvc-module-frame.h"

#include <cstring>

namespace {

// These strings are both shown in the lists and handed to x265 as they are, so they must be names
// it knows.
const char *const kPresets[] = {"ultrafast", "superfast", "veryfast", "faster", "fast",
                                "medium",    "slow",      "slower",   "veryslow", "placebo"};
const char *const kTunes[] = {"psnr", "ssim", "grain", "zerolatency", "fastdecode", "animation"};
const char *const kProfiles[] = {"main",          "main10",         "mainstillpicture", "msp",
                                 "main-intra",    "main10-intra",   "main444-8",        "main444-intra",
                                 "main444-stillpicture", "main422-10", "main422-10-intra", "main444-10",
                                 "main444-10-intra", "main12",      "main12-intra",     "main422-12",
                                 "main422-12-intra", "main444-12",  "main444-12-intra"};

// The numbers are what "rate_control" stores; renumbering would change the meaning of saved
// settings.
enum RateControl { Cbr = 0, Abr = 1, Cqp = 2, Crf = 3 };

// Printing a null pointer with %s is undefined, so the log gets a word instead.
const char *shown(const char *text)
{
    return text ? text : "null";
}

// Shows the one field that matters for the chosen mode; CBR and ABR share the bitrate. Returning
// true makes the properties view refresh.
bool rateControlChanged(obs_properties_t *props, obs_property_t *, obs_data_t *settings)
{
    const long long rc = obs_data_get_int(settings, "rate_control");
    obs_property_set_visible(obs_properties_get(props, "CRF"), rc == Crf);
    obs_property_set_visible(obs_properties_get(props, "CQP"), rc == Cqp);
    obs_property_set_visible(obs_properties_get(props, "bitrate"), rc == Cbr || rc == Abr);
    return true;
}

} // namespace

// Takes the first of the two that is I420 or I444 and falls back to I420. Preferred NV12 with
// proposed I444 gives I444.
video_format tvc_x265_choose_format(video_format preferred, video_format proposed)
{
    if (preferred == VIDEO_FORMAT_I420 || preferred == VIDEO_FORMAT_I444)
        return preferred;
    if (proposed == VIDEO_FORMAT_I420 || proposed == VIDEO_FORMAT_I444)
        return proposed;
    return VIDEO_FORMAT_I420;
}

// Fills the parameters in a fixed order: preset and tune, profile, then single fields. On false
// the set may be partly changed, so the caller should discard it. The name and self serve the log
// messages.
bool tvc_x265_apply_settings(const x265_api *api, x265_param *param, obs_data_t *settings, const TvcX265Video &video,
                             const char *name, const void *self)
{
    const video_format format = tvc_x265_choose_format(video.format, VIDEO_FORMAT_NONE);
    const char *preset = obs_data_get_string(settings, "preset");
    const char *tune = obs_data_get_string(settings, "tune");
    // Has to come first: x265 resets the whole set to defaults here, so anything assigned earlier
    // would be lost.
    if (api->param_default_preset(param, preset, tune) < 0) {
        plog(LOG_WARNING, "[x265 encoder: '%s' %p] Unsupported preset and tune. preset:%s tune:%s", name, self,
             shown(preset), shown(tune));
        return false;
    }
    const char *profile = obs_data_get_string(settings, "profile");
    // An empty profile, which is the default, skips this step and leaves the choice to x265.
    if (profile && *profile && api->param_apply_profile(param, profile) < 0) {
        plog(LOG_WARNING, "[x265 encoder: '%s' %p] Unsupported profile value : %s", name, self, profile);
        return false;
    }

    // These fields follow the preset and tune, so they override whatever those chose. 0 lets x265
    // pick the number of frame threads.
    param->frameNumThreads = 0;
    // Keeps the parameter sets out of the stream; the encoder fetches them separately after
    // opening.
    param->bRepeatHeaders = 0;
    // NAL units start with start codes instead of length fields.
    param->bAnnexB = 1;
    param->bDisableLookahead = 1;
    // A zero denominator becomes 1, so the division below can't fail.
    const uint32_t fpsDen = video.fpsDen ? video.fpsDen : 1;
    // Seconds become frames, multiplied before dividing to lose less: 2 s at 30/1 gives 60, and 1
    // s at 60000/1001 is cut to 59.
    param->keyframeMax = int(obs_data_get_int(settings, "keyframe_second") * video.fpsNum / fpsDen);
    param->fpsNum = video.fpsNum;
    param->fpsDenom = fpsDen;
    param->sourceWidth = int(video.width);
    param->sourceHeight = int(video.height);

    if (video.width < 16 || video.height < 16) {
        plog(LOG_WARNING, "[x265 encoder: '%s' %p] Resolution of video is too small (%dx%d)", name, self,
             int(video.width), int(video.height));
        return false;
    }
    // Small pictures get a smaller largest coding unit, so that it fits the shorter side: 1280x48
    // gives 32, 1280x20 gives 16. From 64 up, the preset's size stays.
    if (video.width < 32 || video.height < 32)
        param->maxCUSize = 16;
    else if (video.width < 64 || video.height < 64)
        param->maxCUSize = 32;

    // Must match the format videoInfo reports, or x265 would read the chroma planes with the wrong
    // size.
    param->internalCsp = format == VIDEO_FORMAT_I444 ? X265_CSP_I444 : X265_CSP_I420;

    const long long rc = obs_data_get_int(settings, "rate_control");
    const int bitrate = int(obs_data_get_int(settings, "bitrate"));
    switch (rc) {
    case Cbr:
    case Abr:
        // CBR and ABR both run x265's ABR mode with the peak rate capped at the target. The buffer
        // holds one second of data: 6000 kbit at 6000 kbit/s. CBR differs by the strict flag
        // alone.
        param->rc.rateControlMode = X265_RC_ABR;
        param->rc.bitrate = bitrate;
        param->rc.vbvMaxBitrate = bitrate;
        param->rc.vbvBufferSize = bitrate;
        param->rc.bStrictCbr = rc == Cbr ? 1 : 0;
        break;
    case Cqp:
        param->rc.rateControlMode = X265_RC_CQP;
        param->rc.qp = int(obs_data_get_int(settings, "CQP"));
        break;
    case Crf:
        param->rc.rateControlMode = X265_RC_CRF;
        param->rc.rfConstant = double(obs_data_get_int(settings, "CRF"));
        break;
    // An unknown number fails the call instead of falling back to some mode, so the encoder isn't
    // opened with it.
    default:
        plog(LOG_WARNING, "[x265 encoder: '%s' %p] Unsupported rate control method: %d", name, self, int(rc));
        return false;
    }
    return true;
}

// Returns a new object that the caller releases. The keys "CQP" and "CRF" become lower case in it.
obs_data_t *tvc_x265_summary(obs_data_t *settings)
{
    obs_data_t *summary = obs_data_create();
    // Text items are read as texts: those stored otherwise, or not at all, come out empty.
    for (const char *key : {"target_usage", "profile", "rate_control", "latency", "preset", "tune"}) {
        obs_data_item_t *item = obs_data_item_byname(settings, key);
        const bool text = item && obs_data_item_gettype(item) == OBS_DATA_STRING;
        obs_data_set_string(summary, key, text ? obs_data_item_get_string(item) : "");
        // The lookup by name hands out a reference, which has to be given back in each round.
        obs_data_item_release(&item);
    }
    obs_data_set_int(summary, "bitrate", obs_data_get_int(settings, "bitrate"));
    obs_data_set_int(summary, "keyframe_second", obs_data_get_int(settings, "keyframe_second"));
    obs_data_set_int(summary, "cqp", obs_data_get_int(settings, "CQP"));
    obs_data_set_int(summary, "crf", obs_data_get_int(settings, "CRF"));
    return summary;
}

// Defaults apply where the settings hold no value of their own. They select CBR at 6000 kbit/s
// with a keyframe each second; the CQP and CRF values matter once those modes are chosen.
void tvc_x265_defaults(obs_data_t *settings)
{
    obs_data_set_default_int(settings, "rate_control", Cbr);
    obs_data_set_default_int(settings, "bitrate", 6000);
    obs_data_set_default_int(settings, "CQP", 32);
    obs_data_set_default_int(settings, "CRF", 28);
    obs_data_set_default_int(settings, "keyframe_second", 1);
    obs_data_set_default_string(settings, "preset", "ultrafast");
    obs_data_set_default_string(settings, "tune", "zerolatency");
    obs_data_set_default_string(settings, "profile", "");
}

// Builds the controls under the same keys that tvc_x265_apply_settings reads. The caller takes
// over the returned object.
obs_properties_t *tvc_x265_properties()
{
    using tvc::plugin::text;
    obs_properties_t *props = obs_properties_create();
    // The integer format makes the list store the enum's numbers, which the switch over the mode
    // expects.
    obs_property_t *rc = obs_properties_add_list(props, "rate_control", text("RateControl"), OBS_COMBO_TYPE_LIST,
                                                 OBS_COMBO_FORMAT_INT);
    obs_property_list_add_int(rc, "CBR", Cbr);
    obs_property_list_add_int(rc, "ABR", Abr);
    obs_property_list_add_int(rc, "CQP", Cqp);
    obs_property_list_add_int(rc, "CRF", Crf);
    // Hides the fields that the selected mode doesn't use whenever the selection changes.
    obs_property_set_modified_callback(rc, rateControlChanged);

    // From 50 to 60000 in steps of 50. x265 takes kbit/s as well, so the value is passed on
    // without conversion.
    obs_property_t *bitrate = obs_properties_add_int(props, "bitrate", text("Bitrate"), 50, 60000, 50);
    obs_property_int_set_suffix(bitrate, " Kbps");
    obs_properties_add_int(props, "CRF", "rf", 0, 51, 1);
    obs_properties_add_int(props, "CQP", "qp", 0, 51, 1);
    obs_properties_add_int(props, "keyframe_second", text("KeyframeIntervalSec"), 1, 20, 1);

    obs_property_t *preset = obs_properties_add_list(props, "preset", text("CPUPreset"), OBS_COMBO_TYPE_LIST,
                                                     OBS_COMBO_FORMAT_STRING);
    for (const char *name : kPresets)
        obs_property_list_add_string(preset, name, name);
    obs_property_t *tune =
        obs_properties_add_list(props, "tune", text("Tune"), OBS_COMBO_TYPE_LIST, OBS_COMBO_FORMAT_STRING);
    for (const char *name : kTunes)
        obs_property_list_add_string(tune, name, name);
    obs_property_t *profile = obs_properties_add_list(props, "profile", text("Profile"), OBS_COMBO_TYPE_LIST,
                                                      OBS_COMBO_FORMAT_STRING);
    // Stores an empty string, which tvc_x265_apply_settings takes as no profile. The shown text is
    // translated, the stored value is not.
    obs_property_list_add_string(profile, text("None"), "");
    for (const char *name : kProfiles)
        obs_property_list_add_string(profile, name, name);
    return props;
}
