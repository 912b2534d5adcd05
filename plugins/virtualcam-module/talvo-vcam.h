#pragma once
// The camera "Talvo Cast" for other programs: load talvo-virtualcam-module64.so, create a camera,
// choose one of its types, attach a sink that receives one sample per frame interval, optionally
// give a clock, then pause and run; release it when done. tvc_vcam_can_unload_now says whether
// the library may be closed.

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define TVC_VCAM_EXPORT __attribute__((visibility("default")))

// The capture library's format numbers.
enum tvc_vcam_format { TVC_VCAM_I420 = 200, TVC_VCAM_NV12 = 201, TVC_VCAM_YUY2 = 301 };

struct tvc_vcam_type {
    int32_t format;
    int32_t width;
    int32_t height;
    int64_t interval; // 100-nanosecond units
};

struct tvc_vcam_sample {
    const uint8_t *data;
    size_t size;
    int64_t start, stop; // 100-nanosecond units of the stream clock
    // Set on the first sample after the camera changed its type, else none.
    const struct tvc_vcam_type *new_type;
};

typedef struct tvc_vcam tvc_vcam_t;
// Runs on the camera's frame thread; it must not release the camera.
typedef void (*tvc_vcam_sink_cb)(void *param, const struct tvc_vcam_sample *sample);
// The stream clock's time now; false when it has none.
typedef bool (*tvc_vcam_clock_cb)(void *param, int64_t *now);

TVC_VCAM_EXPORT const char *tvc_vcam_device_name(void);
// None when the camera cannot start its thread. It holds one reference.
TVC_VCAM_EXPORT tvc_vcam_t *tvc_vcam_create(void);
TVC_VCAM_EXPORT unsigned long tvc_vcam_add_ref(tvc_vcam_t *camera);
TVC_VCAM_EXPORT unsigned long tvc_vcam_release(tvc_vcam_t *camera);

TVC_VCAM_EXPORT int tvc_vcam_type_count(tvc_vcam_t *camera);
TVC_VCAM_EXPORT bool tvc_vcam_type_at(tvc_vcam_t *camera, int index, struct tvc_vcam_type *type);
TVC_VCAM_EXPORT bool tvc_vcam_current_type(tvc_vcam_t *camera, struct tvc_vcam_type *type);
// One of the offered types, chosen before the sink is attached.
TVC_VCAM_EXPORT bool tvc_vcam_set_type(tvc_vcam_t *camera, const struct tvc_vcam_type *type);

TVC_VCAM_EXPORT bool tvc_vcam_connect(tvc_vcam_t *camera, tvc_vcam_sink_cb sink, void *param);
TVC_VCAM_EXPORT void tvc_vcam_disconnect(tvc_vcam_t *camera);
TVC_VCAM_EXPORT void tvc_vcam_set_clock(tvc_vcam_t *camera, tvc_vcam_clock_cb clock, void *param);

// 0 on success, else a negative error.
TVC_VCAM_EXPORT int tvc_vcam_pause(tvc_vcam_t *camera);
TVC_VCAM_EXPORT int tvc_vcam_run(tvc_vcam_t *camera);
TVC_VCAM_EXPORT int tvc_vcam_stop(tvc_vcam_t *camera);

// The library's lock count (true adds one, false takes one away).
TVC_VCAM_EXPORT void tvc_vcam_lock_server(bool lock);
// True when no camera lives and no lock is held.
TVC_VCAM_EXPORT bool tvc_vcam_can_unload_now(void);

#ifdef __cplusplus
}
#endif
