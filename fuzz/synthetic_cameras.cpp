// The synthetic cameras' file as the capture library reads it at every enumeration: any bytes
// give a list (wrong members skip their entry, never an exception), and every camera listed can
// be opened as the list describes it.

#include "FuzzSupport.h"

#include "SyntheticCameras.h"

#include <QDir>

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    tvc::fuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    tvc::fuzz::nextInput();
    const QString path = QString::fromStdString(DShow::SyntheticCamerasFile());
    if (!tvc::fuzz::writeFile(path, QByteArray(reinterpret_cast<const char *>(data), int(size))))
        tvc::fuzz::fault("the cameras' file cannot be written", path);
    std::vector<DShow::SyntheticCamera> cameras;
    try {
        cameras = DShow::ReadSyntheticCameras();
    } catch (...) {
        tvc::fuzz::fault("reading the cameras' file threw");
    }
    for (const DShow::SyntheticCamera &camera : cameras) {
        if (camera.caps.empty() || camera.pieces < 1)
            tvc::fuzz::fault("a camera without a capability or with no pieces");
        for (const DShow::SyntheticCapability &cap : camera.caps) {
            if (cap.minWidth < 1 || cap.minHeight < 1 || cap.minWidth > cap.maxWidth || cap.minHeight > cap.maxHeight
                || cap.stepWidth < 1 || cap.stepHeight < 1 || cap.minInterval < 1 || cap.minInterval > cap.maxInterval)
                tvc::fuzz::fault("a capability of a listed camera cannot be used");
        }
        if (camera.audio.present && (camera.audio.sampleRate < 1 || camera.audio.channels < 1))
            tvc::fuzz::fault("a camera's audio has no rate or no channel");
    }
    return 0;
}
