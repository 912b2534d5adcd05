// The main window's answers to the frontend API object that need its own members.
#include "TVCBasic.h"

#include "tracelog.h"

QSystemTrayIcon *TVCBasic::GetSystemTray() const
{
    return m_trayIcon;
}

bool TVCBasic::IsPreviewEnabled() const
{
    return previewEnabled;
}

bool TVCBasic::IsFirstLoading() const
{
    return !loaded;
}

bool TVCBasic::AddSceneCollection(bool create_new, const QString &name, const QString &file, const QString &path)
{
    Q_UNUSED(create_new)
    Q_UNUSED(file)
    Q_UNUSED(path)
    tvc_warn(false, "main/main-frame", __FILE__, __LINE__, 0, "scene collection '%s' not added: collections cannot be created here yet",
             name.toUtf8().constData());
    return false;
}
