// One camera frame of 1280x720 NV12 through the GPU road: the upload of its planes, the
// conversion into the input texture, the copy into the shared output and the publish into the
// pixel pool (its read-back), each per frame, beside a memcpy of the same frame in the same run.

#include "SharedFramePool.h"
#include "TVCD3DHandler.h"
#include "TVCFormatConvert.h"
#include "TVCFormatConvertPass.h"
#include "TVCFrameMgr.h"
#include "TVCRenderData.h"
#include "TVCRenderObj.h"
#include "TestPaths.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

void BM_FramePipeline(benchmark::State &state)
{
    auto handler = std::make_shared<TVCD3DHandler>();
    handler->shaderFolder = tvc::test::treePathUtf8(TALVO_RENDER_SHADER_DIR "/");
    handler->SetSharedPrefix("bench-");
    if (!handler->Initialize()) {
        state.SkipWithError("no OpenGL device");
        return;
    }
    SetCurrentRenderHandler(handler);
    {
        AVFrame *frame = av_frame_alloc();
        frame->format = AV_PIX_FMT_NV12;
        frame->width = kWidth;
        frame->height = kHeight;
        av_frame_get_buffer(frame, 32);
        for (int p = 0; p < 2; ++p)
            for (int i = 0; i < frame->linesize[p] * (p == 0 ? kHeight : kHeight / 2); ++i)
                frame->data[p][i] = static_cast<std::uint8_t>(i * 7 + p * 31);
        const std::size_t frameBytes = static_cast<std::size_t>(kWidth) * kHeight * 3 / 2;
        std::vector<std::uint8_t> copySource(frameBytes, 1), copyTarget(frameBytes);

        TVCFrameMgr sink;
        sink.SetColorInfo(2, 1, 0, 0);
        TVCRenderData data;
        data.handler = handler;
        TVCFormatConvert converter(&data, "/nonexistent/");
        TVCFormatConvertPass pass;
        pass.Init();
        TVCTexture2D input(kWidth, kHeight, kTextureFormatBGRA, false, true, "Input");
        TVCTexture2D output(kWidth, kHeight, kTextureFormatBGRA, true, "Output");

        double upload = 0, convert = 0, copy = 0, publish = 0, plainCopy = 0;
        std::int64_t pts = 0;
        for (auto _ : state) {
            frame->pts = ++pts;
            video_data in {frame, 0, 0};
            sink.OnVideoData(&in);
            render_frame_info info;
            sink.GetRenderFrame(info);

            auto t0 = Clock::now();
            pass.Prepare(&info);
            handler->RunOnGLThread([] {}); // the uploads have reached the context
            auto t1 = Clock::now();
            pass.Process(nullptr, &input);
            // GL runs on: the conversion is done by the time the copy's read-back in Flush ends,
            // so the last two figures hold what the GPU still had to do.
            auto t2 = Clock::now();
            CopyTexture(&output, &input);
            auto t3 = Clock::now();
            handler->Flush(); // reads the output back into the pool: everything before it is done
            auto t4 = Clock::now();
            std::memcpy(copyTarget.data(), copySource.data(), frameBytes);
            benchmark::DoNotOptimize(copyTarget.data());
            auto t5 = Clock::now();
            upload += seconds(t1 - t0);
            convert += seconds(t2 - t1);
            copy += seconds(t3 - t2);
            publish += seconds(t4 - t3);
            plainCopy += seconds(t5 - t4);
        }
        const double n = static_cast<double>(state.iterations());
        const double total = upload + convert + copy + publish;
        state.counters["upload_ms"] = upload / n * 1e3;
        state.counters["convert_ms"] = convert / n * 1e3;
        state.counters["copy_ms"] = copy / n * 1e3;
        state.counters["convert_copy_publish_ms"] = (convert + copy + publish) / n * 1e3;
        state.counters["frame_ms"] = total / n * 1e3;
        state.counters["memcpy_ms"] = plainCopy / n * 1e3;
        state.counters["ratio_frame_to_memcpy"] = plainCopy > 0 ? total / plainCopy : 0;
        // The pool a reader would see.
        SharedFrame seen;
        state.counters["pool_read"] = ReadSharedFrame("bench-", output.sharedHandle, seen) ? 1 : 0;
        av_frame_free(&frame);
    }
    SetCurrentRenderHandler(nullptr);
}

} // namespace

BENCHMARK(BM_FramePipeline)->Unit(benchmark::kMillisecond)->MinTime(3.0);

BENCHMARK_MAIN();
