/*
 * Stands in for the source in a server test: the callbacks count or store what they are given, and
 * the test reads the public fields afterwards. The mutex guards all that is not atomic, apart from
 * the server pointer. postedStates and allowOnly take it themselves, so a test must not hold it
 * when calling them, but must take it to read other plain fields while callbacks can still come.
 */
#pragma once
// A source for the server's tests: records what the server posts and answers "may publish" from
// a set of allowed addresses (all when empty).

#include "RtmpServer.h"
#include "RtmpServerOwner.h"

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class FakeRtmpOwner : public rtmp::RtmpServerOwner {
public:
    void post_media_state(uint8_t state) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        states.push_back(state);
        // The pusher's close posts the end before it clears the stream: keep what it stored.
        if (state == 6 && server) {
            // These getters run with the mutex held, so they must not call back into a method here
            // that locks it, or the thread would deadlock.
            lastAudioHeader = server->GetAudioSequenceHeader().payload;
            lastVideoHeader = server->GetVideoSequenceHeader().payload;
            lastMetadata = server->GetMetadata();
        }
    }
    void post_output_mode_request() override { ++modeRequests; }
    void post_resolution(uint32_t, uint32_t) override {}
    int outputMode() const override { return 0; }
    void output_video(const obs_source_frame2 *frame, int64_t receiveTime) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++videoFrames;
        width = frame->width;
        height = frame->height;
        videoFormat = frame->format;
        // An arrival time of 0 means unknown; such frames count only in videoFrames.
        if (receiveTime)
            ++framesWithArrival;
    }
    void output_audio(const obs_source_audio *audio) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Null reports the end of sound and has no fields to read.
        if (!audio) {
            ++audioEnds;
            return;
        }
        ++audioBlocks;
        sampleRate = audio->samples_per_sec;
        audioFormat = audio->format;
        speakers = audio->speakers;
        audioTimes.push_back(audio->timestamp);
    }
    void clear_video() override { ++clears; }
    bool mayPublish(const std::string &address) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Refused and repeated requests are recorded too.
        asked.push_back(address);
        return allowAll || allowed.count(address);
    }
    std::vector<uint8_t> postedStates()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return states;
    }
    void allowOnly(const std::set<std::string> &addresses)
    {
        std::lock_guard<std::mutex> lock(mutex);
        // From here on only the set decides, so an empty set refuses everyone.
        allowAll = false;
        allowed = addresses;
    }

    // Not owned. While it is null, the end state is recorded without headers or metadata.
    RtmpServer *server = nullptr;
    std::string lastAudioHeader;
    std::string lastVideoHeader;
    AmfObject lastMetadata;
    std::mutex mutex;
    std::vector<uint8_t> states;
    std::vector<std::string> asked;
    std::set<std::string> allowed;
    bool allowAll = true;
    std::atomic<int> modeRequests {0};
    std::atomic<int> clears {0};
    int videoFrames = 0;
    int framesWithArrival = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    video_format videoFormat = VIDEO_FORMAT_NONE;
    int audioBlocks = 0;
    int audioEnds = 0;
    uint32_t sampleRate = 0;
    audio_format audioFormat = AUDIO_FORMAT_UNKNOWN;
    speaker_layout speakers = SPEAKERS_UNKNOWN;
    std::vector<uint64_t> audioTimes;
};
