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

