#pragma once
// The main window as the studio's folders see it, whatever builds it (TVCBasic, main/window):
// the profile, the initialisation after construction and the main frame that holds the window.

#include <QMainWindow>

#include <util/config-file.h>

#include <cstddef>

class TVCMainWindow : public QMainWindow {
    Q_OBJECT

public:
    using QMainWindow::QMainWindow;

    // The application's main window; null before it exists, once it is gone and under another
    // application object.
    static TVCMainWindow *Get();

    // The current profile's configuration (basic.ini).
    virtual config_t *GetProfileConfig() = 0;
    // The initialisation that follows construction.
    virtual bool TVCInit() = 0;
    // Writes the path of file inside the current profile folder; the length written, or 0 or
    // below on failure.
    virtual int GetProfilePath(char *buf, size_t size, const char *file) = 0;
    // The main frame given to the constructor.
    virtual QWidget *GetMainView() = 0;
};
