#pragma once
// Output extensions that stock libobs 29 lacks: the encoder availability test, the outro played
// on a running stream, the stop-by-libobs mark, a stop that no frame callback overlaps, a start
// of FFmpeg's output that cannot wedge it and a stop that a start still running keeps, the ID3v2
// queue clear, the watermark refresh mark and the immersive-audio flag of a stream output. State lives in side tables; none of
// these names clashes with stock libobs.

#include "obs_ext_global.h"

#include <obs.h>

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Whether the encoder can encode here: its type is registered and, for a type that FFmpeg runs
// on hardware (NVENC, VA-API), FFmpeg opens that codec on this machine. Call it after the
// encoder's settings, video and audio are set. Null gives false.
OBS_EXT_API bool obs_encoder_avaliable(obs_encoder_t *encoder);
// How often obs_encoder_avaliable has been called in this process.
OBS_EXT_API uint64_t obs_encoder_avaliable_calls(void);

// Plays the media file over the whole program picture, with its sound, on the running stream
// output; when the clip has ended or timeout_us microseconds have passed, whichever comes
// first, obs-ext stops that stream output itself (its "stop" signal follows as usual) and takes
// the clip off the program again. False when the file will not open, no stream output is
// active or another outro is playing.
OBS_EXT_API bool obs_outro_activate(const char *path, uint64_t timeout_us);
// An outro is playing (from a true obs_outro_activate to the end of its stream output).
OBS_EXT_API bool obs_outro_is_active(void);

// True when the output's last stop was made by obs-ext on its own (the end of an outro) rather
// than requested by the program; a new start of the output clears it.
OBS_EXT_API bool obs_output_stopped_internal(obs_output_t *output);

// Stops the output as obs_output_stop does (force: obs_output_force_stop). An output that takes
// raw frames (FFmpeg's "ffmpeg_output") frees its codecs inside its stop call while libobs's
// video or audio thread may still be in its frame callback, which then encodes into freed
// memory. For an active output of that kind, both threads are first held inside a callback of
// their own, outside every other one, until the stop call has returned (each hold is bounded, so
// a stop that waits for those threads cannot hang). Encoded outputs stop as before. Never from
// libobs's video or audio thread.
OBS_EXT_API void obs_output_stop_guarded(obs_output_t *output, bool force);
// How many stops so far held the media threads (tests).
OBS_EXT_API uint64_t obs_output_stop_guarded_holds(void);

// Starts the output as obs_output_start does. FFmpeg's "ffmpeg_output" opens its file and codecs
// on a connect thread and marks itself connecting only once that thread has been created: a
// connect that ends before the start call has returned leaves the mark set for good, and every
// later start is refused. For that type the connect thread's "activate" or "stop" waits (bounded)
// until the start call has returned, and the output counts as starting until the connect thread
// has ended; a start waits (bounded) for an earlier connect to end. Other types start as before.
OBS_EXT_API bool obs_output_start_guarded(obs_output_t *output);
// True while an "ffmpeg_output" started by obs_output_start_guarded has its connect thread
// running. obs_output_stop_guarded on such an output is kept and carried out once the connect
// has ended (libobs ignores the stop of an output not yet active, and the recording would go on).
OBS_EXT_API bool obs_output_starting(obs_output_t *output);
// How many connect threads so far waited for their start call to return (tests).
OBS_EXT_API uint64_t obs_output_start_guarded_waits(void);

// Releases the weak references that obs-ext's side tables hold of outputs already destroyed
// (the stop marks, the immersive flags, the replay buffers' saved signal, the starting rates):
// obs_shutdown counts any left as memory leaks. Call it once the program's outputs are released.
OBS_EXT_API void obs_ext_release_gone_outputs(void);

// Stock libobs has no queue of ID3v2 metadata: the call only counts.
OBS_EXT_API void mi_clear_id3v2_queue(void);
OBS_EXT_API uint64_t mi_clear_id3v2_queue_calls(void);

// Marks the watermark for a refresh: called once no output is active, it takes the watermark
// (obs-ext-watermark.h) off the picture until the next obs_watermark_update.
OBS_EXT_API void obs_watermark_set_refresh(bool refresh);
OBS_EXT_API bool obs_watermark_get_refresh(void);

// Whether immersive (two-track) audio is on for a stream output; false for an output never set
// and for null.
OBS_EXT_API void obs_output_set_immersive_audio(obs_output_t *output, bool immersive);
OBS_EXT_API bool obs_output_get_immersive_audio(obs_output_t *output);

#ifdef __cplusplus
}
#endif
