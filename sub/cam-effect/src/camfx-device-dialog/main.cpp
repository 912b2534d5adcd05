// camfx-device-dialog <description JSON>: shows a device's dialog until the user closes it or
// the capture library asks it to (SIGTERM).

#include "DeviceDialogWindow.h"

#include "tracelog.h"

#include <QApplication>

#include <csignal>

int main(int argc, char **argv)
{
    // A closed reader (the capture gone) ends the program instead of killing it mid-write.
    std::signal(SIGPIPE, SIG_IGN);
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const nlohmann::json description = nlohmann::json::parse(argv[1], nullptr, false);
    if (!description.is_object())
        return 2;
    tvc_log_init("", "", "", "camfx-device-dialog");
    DeviceDialogWindow window(description);
    tvc_info(false, "camfx-device-dialog", __FILE__, __LINE__, -1, "[UI STEP] Show device dialog [%s]: %s",
             window.windowTitle().toUtf8().constData(), window.RowNames().join(QStringLiteral(", ")).toUtf8().constData());
    window.show();
    const int result = app.exec();
    tvc_log_cleanup();
    return result;
}
