#include "TVCApplication.h"

#include "TVCMainWindow.h"
#include "startup-state.h"
#include "tvc-version.h"

#include <QGuiApplication>
#include <QWidget>
#include <QScreen>

#include <util/dstr.h>

TVCApplication *TVCApplication::Get()
{
    return qobject_cast<TVCApplication *>(qApp);
}

QWidget *TVCApplication::GetMainView() const
{
    return mainView.data();
}

TVCMainWindow *TVCApplication::GetMainWindow() const
{
    return mainWindow.data();
}

bool TVCApplication::TranslateString(const char *key, const char **out) const
{
    for (const TranslatorHook &hook : translatorHooks)
        if (hook && hook(key, out))
            return true;
    return textLookup && text_lookup_getstr(textLookup, key, out);
}

const char *TVCApplication::GetString(const char *key) const
{
    const char *out = nullptr;
    return TranslateString(key, &out) && out ? out : key;
}

QString TVCApplication::LocaleText(const char *key)
{
    TVCApplication *app = Get();
    return QString::fromUtf8(app ? app->GetString(key) : key);
}

std::string TVCApplication::GetVersionString()
{
    return std::string(tvc_version_text()) + " (64-bit, linux)";
}

bool TVCApplication::IsRectOnAnyScreen(const QRect &rect)
{
    for (QScreen *screen : QGuiApplication::screens())
        if (screen->availableGeometry().intersects(rect))
            return true;
    return false;
}

const char *TVCApplication::GetRenderModule() const
{
    const char *renderer = globalConfig ? config_get_string(globalConfig, "Video", "Renderer") : nullptr;
    // "Direct3D 11" selects the Direct3D module, which this platform lacks: OpenGL stands in for it.
    if (renderer && astrcmpi(renderer, "Direct3D 11") == 0)
        return "libobs-opengl.so";
    return "libobs-opengl.so";
}

const char *TVCApplication::InputAudioSource() const
{
    return "pulse_input_capture";
}

const char *TVCApplication::OutputAudioSource() const
{
    return "pulse_output_capture";
}

bool TVCApplication::IsPortableMode() const
{
    return startupOptions().portable;
}

void TVCApplication::IncrementSleepInhibition()
{
    // Made when first needed (an output or a projector): without a session bus, making it
    // tries to launch one, which would hold up the start.
    if (!sleepInhibitor)
        sleepInhibitor = os_inhibit_sleep_create("TVC Video/audio");
    if (sleepInhibitor && sleepInhibitRefs++ == 0)
        os_inhibit_sleep_set_active(sleepInhibitor, true);
}

void TVCApplication::DecrementSleepInhibition()
{
    if (!sleepInhibitor || sleepInhibitRefs == 0)
        return;
    if (--sleepInhibitRefs == 0)
        os_inhibit_sleep_set_active(sleepInhibitor, false);
}
