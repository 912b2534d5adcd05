#pragma once
// Presses keys on the X server itself through XTest, as a real keyboard would (tests link X11).

#include <dlfcn.h>

#include <X11/Xlib.h>
// Xlib's event-type macros would hide QEvent's names.
#undef KeyPress
#undef KeyRelease

namespace tvc::test {

// The focused window, if any, gets real key events; XTest is loaded at run time.
class ServerKeyboard {
public:
    ServerKeyboard()
    {
        display = XOpenDisplay(nullptr);
        xtest = dlopen("libXtst.so.6", RTLD_NOW);
        if (xtest)
            fakeKey = reinterpret_cast<FakeKeyFunc>(dlsym(xtest, "XTestFakeKeyEvent"));
    }
    ~ServerKeyboard()
    {
        if (display)
            XCloseDisplay(display);
        if (xtest)
            dlclose(xtest);
    }
    ServerKeyboard(const ServerKeyboard &) = delete;
    ServerKeyboard &operator=(const ServerKeyboard &) = delete;

    bool isValid() const { return display && fakeKey; }
    void key(KeySym keysym, bool pressed)
    {
        fakeKey(display, XKeysymToKeycode(display, keysym), pressed ? True : False, 0);
        XSync(display, False);
    }

private:
    using FakeKeyFunc = int (*)(Display *, unsigned int, Bool, unsigned long);
    Display *display = nullptr;
    void *xtest = nullptr;
    FakeKeyFunc fakeKey = nullptr;
};

} // namespace tvc::test
