#include "frontkit-notice.h"

#include "frontkit-callbacks.h"
#include "frontkit.h"
#include "tracelog.h"

void tvc_get_new_notice_Info(const tvc_notice_callback_t &callback)
{
    // The studio's notice handler answers when it is there.
    if (tvc_frontend_callbacks *callbacks = tvc_frontend_get_callbacks()) {
        callbacks->tvc_get_new_notice_Info(callback);
        return;
    }
    if (tvc_get_service_setting(QStringLiteral("NoticeUrl")).isEmpty())
        tvc_info(false, "frontkit/notice", __FILE__, __LINE__, 0, "notice service not configured, no notices");
    else
        // The notice service's answer is read once the account services bring its client.
        tvc_warn(false, "frontkit/notice", __FILE__, __LINE__, 0, "notice service has no client yet, no notices");
    if (callback)
        callback(QMap<QString, QVariant>());
}
