#pragma once
// What the platform tests' studio needs before a platform runs: the user folders the channel
// store and the profile read, the global configuration and the frontend API; and waiting for the
// channel store's own thread.

#include "TestEnvironment.h"
#include "TestWait.h"

#include "ChannelDataBaseHandler.h"
#include "TVCApp.h"
#include "TVCChannelDataAPI.h"
#include "TVCStudioAPI.h"
#include "paths.h"

#include <QDir>
#include <QList>
#include <QMutex>
#include <QSettings>
#include <QVariantMap>

#include <atomic>
#include <memory>

namespace tvc::test {

// False when a folder or the configuration cannot be made.
inline bool preparePlatformStudio()
{
    for (const char *folder : {"kelto_shopping", "Cache", "basic/profiles/Untitled"})
        if (!QDir().mkpath(TestEnvironment::userFolder() + QLatin1Char('/') + QLatin1String(folder)))
            return false;
    if (!static_cast<TVCApp *>(qApp)->InitGlobalConfig())
        return false;
    TVCStudioAPI::Create(nullptr);
    return true;
}

// A value of the services settings ("Services/<key>" in TalvoCast/services.ini).
inline void setServiceSetting(const QString &key, const QString &value)
{
    QSettings ini(tvc_get_talvo_subpath(QStringLiteral("services.ini")), QSettings::IniFormat);
    ini.setValue(QStringLiteral("Services/") + key, value);
    ini.sync();
}

// A refresh's answers as the store's thread hands them over, read on the test's thread.
class RefreshAnswers {
public:
    int count() const
    {
        QMutexLocker locker(&m_mutex);
        return m_calls.size();
    }
    QList<QVariantMap> at(int index) const
    {
        QMutexLocker locker(&m_mutex);
        return m_calls.value(index);
    }
    // The callback to hand to tryToUpdate; it keeps the answers alive for a late answer.
    static ChannelDataBaseHandler::UpdateCallback into(const std::shared_ptr<RefreshAnswers> &answers)
    {
        return [answers](const QList<QVariantMap> &records) {
            QMutexLocker locker(&answers->m_mutex);
            answers->m_calls.append(records);
        };
    }

private:
    mutable QMutex m_mutex;
    QList<QList<QVariantMap>> m_calls;
};

// Once the store's thread has run what was queued to it before.
inline bool storeSettled()
{
    auto done = std::make_shared<std::atomic<bool>>(false);
    QMetaObject::invokeMethod(TVCChannelDataAPI::getInstance(), [done]() { *done = true; }, Qt::QueuedConnection);
    return waitFor([done]() { return done->load(); });
}

} // namespace tvc::test
