#pragma once
// Between the main window and libobs: the stop of a stream with the platform's outro, and its
// continuation once a recording that follows the stream has stopped. The encoder check
// (RunEncoderChecking), the stop code names (GetOutputErrorName) and GetEncoderTypeExists are
// declared with the handler (BasicOutputHandler.h) and built in OutputChecks.cpp.

class BasicOutputHandler;

// [BasicWindow] RecordWhenStreaming set and KeepRecordingWhenStreamStops clear.
bool RecordingFollowsStreaming();

// The non-forced stop of a stream: waits for a following recording, stops at once beside the
// virtual camera or an independent recording, else plays the outro (which ends the stream).
void StopStreamingWithOutro(BasicOutputHandler *handler);

// The second step of a stop that waited for the recording; called from the recording's stop
// signal on a libobs thread. The work is queued to the main thread and skipped when the handler
// is gone by then.
void AsyncStopStreaming(BasicOutputHandler *handler);

// Plays the stream policies' outro on the running stream; false when there is none or it does
// not start (the caller then stops the stream itself).
bool StartOutro();
