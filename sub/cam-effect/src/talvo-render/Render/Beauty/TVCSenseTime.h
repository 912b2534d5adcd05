// The process-wide owner of the face SDK's handles: the live and still landmark detectors and
// the segmentation detector, made from model files on first need, plus the processor probe
// that decides whether the SDK may use its AVX/FMA code.
#pragma once

#include "talvo_render_global.h"

#include <memory>
#include <string>

class TALVO_RENDER_API TVCSenseTime {
public:
    TVCSenseTime();
    ~TVCSenseTime();
    TVCSenseTime(const TVCSenseTime &) = delete;
    TVCSenseTime &operator=(const TVCSenseTime &) = delete;

    static std::shared_ptr<TVCSenseTime> GetInstance();

    bool Init();
    bool BeautyInit();
    bool SegmentInit();
    bool STImageLandmarkInit();
    void STReset();
    void STSegmentationReset();
    void STImageLandmarkReset();
    void *STGetHandle() const { return m_landmarkHandle; }
    void *STGetSegmentationHandle() const { return m_segmentHandle; }
    void *STGetImageLandmarkHandle() const { return m_imageLandmarkHandle; }
    bool STBeautyValid() const { return m_beautyValid; }
    bool STSegmentValid() const { return m_segmentValid; }
    bool STImageLandmarkValid() const { return m_imageLandmarkValid; }
    int STErrorCode() const { return m_errorCode; }
    const std::string &ModelFolder() const { return m_modelFolder; }

    void ErrorLog(int code, const char *message);
    static std::string GetErrorCodeStr(int code);
    bool STRuntimeCheck(const std::string &folder);

    // The probe program; by default "runtime_check" in the program's folder. Tests point it
    // at stand-ins.
    static void SetRuntimeCheckProgram(const std::string &path);

    static std::shared_ptr<TVCSenseTime> m_sense_time;

private:
    bool MakeHandle(const char *file, unsigned config, void *&handle, bool &valid, const char *missingText,
                    const char *refusedText, bool logSdkCode, const char *madeText);

    void *m_landmarkHandle = nullptr;
    void *m_segmentHandle = nullptr;
    bool m_beautyValid = false;
    bool m_segmentValid = false;
    std::string m_modelFolder;
    void *m_imageLandmarkHandle = nullptr;
    bool m_imageLandmarkValid = false;
    int m_errorCode = 0;
};
