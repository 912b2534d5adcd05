#pragma once
// A Qt application class that runs the library's construct callbacks right after its Qt base
// exists and the deconstruct callbacks right before the base goes.

#include "live-objects.h"

namespace tvc {

// T is QCoreApplication, QGuiApplication or QApplication.
template<typename T>
class Application : public T {
public:
    Application(int &argc, char **argv) : T(argc, argv) { tvc_qapp_construct(); }
    // Runs while the T base and everything it owns still exist.
    ~Application() override { tvc_qapp_deconstruct(); }

    Application(const Application &) = delete;
    Application &operator=(const Application &) = delete;
};

} // namespace tvc
