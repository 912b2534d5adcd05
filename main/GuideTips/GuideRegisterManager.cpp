#include "GuideRegisterManager.h"

#include "TVCBasic.h"
#include "tracelog.h"

#include <QTimer>

GuideRegisterManager *GuideRegisterManager::instance()
{
    static QPointer<GuideRegisterManager> manager;
    if (!manager)
        manager = new GuideRegisterManager;
    return manager;
}

void GuideRegisterManager::load()
{
    m_tips.clear();
    // This program registers no tips yet, so there is nothing to read.
    tvc_info(false, "GuideTips", __FILE__, __LINE__, 0, "guide tips: none registered, nothing loaded");
}

void GuideRegisterManager::beginShow()
{
    QObject *context = TVCBasic::Get() ? static_cast<QObject *>(TVCBasic::Get()) : this;
    QTimer::singleShot(0, context, [this]() { emit allShowed(); });
}
