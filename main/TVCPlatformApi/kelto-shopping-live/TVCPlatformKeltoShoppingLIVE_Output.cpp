// The shopping-live output checks: portrait only, resolution and frame rate by the publish
// policy, and the one-time tip that offers the preferred resolution.
#include "TVCPlatformKeltoShoppingLIVE.h"

#include "ResolutionGuidePage.h"
#include "TVCAlertView.h"
#include "TVCApplication.h"
#include "TVCMainWindow.h"
#include "TVCServerStreamHandler.h"
#include "TVCSyncServerManager.h"
#include "frontkit-channels.h"
#include "log-setup.h"

#include <QCoreApplication>

#include <util/config-file.h>

namespace {

// Judges whether the current output may go live on the service and, separately, offers the
// preferred resolution once. Both paths test for portrait first and then look at resolution and
// frame rate, but the check before going live reads the publish policy itself and blocks with an
// alert, while the tip asks the stream handler and blocks nothing. The tip records that it was
// shown in the shopping config before it opens its question.
const char *kPlatformName = "Kelto Shopping LIVE";
// Section and key are stored in the user's config. Changing even their spelling would lose the
// stored mark and bring the tip up again.
const char *kTipSection = "SupportReslolutionMessageInfo";
const char *kTipKey = "SupportReslolutionShowInfo";

QString text(const char *key)
{
    return QCoreApplication::translate("TVCPlatformKeltoShoppingLIVE", key);
}

QString preferred()
{
    return ResolutionGuidePage::getPreferResolutionString(QString::fromLatin1(kPlatformName));
}

// Null while there is no main window or no profile, so callers test the result before reading from
// it.
config_t *profileConfig()
{
    TVCMainWindow *main = TVCMainWindow::Get();
    return main ? main->GetProfileConfig() : nullptr;
}

void alert(const QString &message)
{
    TVCAlertView::warning(TVCMainWindow::Get(), text("Alert.Title"), message, QDialogButtonBox::Ok,
                          QDialogButtonBox::Ok);
}

} // namespace

// Compares height with width, and a square counts as portrait: 1080 by 1080 passes, 1920 wide by
// 1080 high does not. Without a profile the answer is false, the same as for landscape.
bool TVCPlatformKeltoShoppingLIVE::isPortraitOutput()
{
    config_t *profile = profileConfig();
    if (!profile)
        return false;
    return config_get_uint(profile, "Video", "OutputCY") >= config_get_uint(profile, "Video", "OutputCX");
}

// Goes from the coarse test to the fine one: orientation, policy present, resolution listed, frame
// rate allowed. Each refusal shows an alert before returning false.
bool TVCPlatformKeltoShoppingLIVE::checkResolutionSupported(const PrepareInfo &info)
{
    if (!isPortraitOutput()) {
        alert(text("keltoshopping.no.support.horizontal.mode.tip").arg(preferred()));
        return false;
    }
    const QVariantMap policy = TVCSyncServerManager::instance()->getSupportedResolutionFPS();
    if (policy.isEmpty()) {
        TVC_ERROR("PlatformService", "%s", "click goLive button, local platform fps json file is empty");
        // Going live stays blocked; the user learns why instead of seeing nothing happen.
        alert(text("keltoshopping.resolution.policy.missing"));
        return false;
    }
    TVCServerStreamHandler *stream = TVCServerStreamHandler::instance();
    const QString resolution = stream->getOutputResolution();
    const QString fps = stream->getOutputFps();
    // The policy has a separate entry for high-quality schedules. A schedule that is not in the
    // live-info list uses the normal one. A missing entry becomes an empty map and fails the
    // resolution test below.
    const QVariantMap entry = policy.value(isScheduleHighQuality(info.scheduleId) ? QStringLiteral("keltoshoppingliveSlvHigh")
                                                                                  : QStringLiteral("keltoshoppinglive"))
                                  .toMap();
    if (!entry.contains(resolution)) {
        showResolutionFpsFailed();
        return false;
    }
    const QVariant allowed = entry.value(resolution);
    bool passes = true;
    // The policy may give one frame rate or a list of them. Both are compared as text, so a number
    // 30 matches "30", and a list of 30 and 60 accepts "60".
    const int type = allowed.userType();
    const bool single = type == QMetaType::QString || type == QMetaType::Double || type == QMetaType::Int
                        || type == QMetaType::LongLong || type == QMetaType::UInt || type == QMetaType::ULongLong;
    if (single)
        passes = allowed.toString() == fps;
    else if (allowed.type() == QVariant::List || allowed.type() == QVariant::StringList)
        passes = allowed.toStringList().contains(fps);
    if (!passes)
        showResolutionFpsFailed();
    return passes;
}

// Korean puts the service title first, followed by a space; other languages place it between the
// two halves of the sentence. Passing all parts to one arg() call keeps a percent sign in one part
// from being replaced by another.
void TVCPlatformKeltoShoppingLIVE::showResolutionFpsFailed()
{
    const QString message =
        tvc_is_match_current_language(QLocale::Korean)
            ? QStringLiteral("%1 %2%3").arg(text("keltoshopping.liveinfo.title"),
                                            text("Platform.resolution.fps.failed.front"),
                                            text("Platform.resolution.fps.failed.last"))
            : QStringLiteral("%1%2%3").arg(text("Platform.resolution.fps.failed.front"),
                                           text("keltoshopping.liveinfo.title"),
                                           text("Platform.resolution.fps.failed.last"));
    alert(message);
}

void TVCPlatformKeltoShoppingLIVE::showResolutionTip()
{
    TVCApplication *app = TVCApplication::Get();
    config_t *config = app ? app->ShoppingConfig() : nullptr;
    // Without a profile there is no output to judge yet.
    if (!config || !profileConfig() || config_get_bool(config, kTipSection, kTipKey))
        return;
    QString message;
    if (!isPortraitOutput()) {
        message = text("keltoshopping.no.support.horizontal.mode.tip").arg(preferred());
    } else {
        QString unused;
        // The reason text is not needed here. Leaving at this point does not set the mark, so the
        // tip stays available for a later unsupported output.
        if (TVCServerStreamHandler::instance()->isSupportedResolutionFPS(unused))
            return;
        message = text("keltoshopping.no.support.resolution.mode.tip").arg(preferred());
    }
    // Saved before the question opens, so the tip counts as shown whatever the user answers.
    config_set_bool(config, kTipSection, kTipKey, true);
    config_save(config);
    showRecommendResolution(message);
}

// Returns true just when the user accepts and the preferred resolution is applied. Declining
// changes nothing; a failed attempt is passed on to onApplyResolution and gives false.
bool TVCPlatformKeltoShoppingLIVE::showRecommendResolution(const QString &message)
{
    const auto answer = TVCAlertView::warning(
        TVCMainWindow::Get(), text("Alert.Title"), message,
        TVCAlertView::ButtonTexts{{QDialogButtonBox::Ok, text("keltoshopping.recommend.resolution.text")},
                                  {QDialogButtonBox::Cancel, text("Cancel")}},
        QDialogButtonBox::Ok);
    if (answer != QDialogButtonBox::Ok)
        return false;
    if (!ResolutionGuidePage::applyPreferResolution(QString::fromLatin1(kPlatformName))) {
        ResolutionGuidePage::onApplyResolution();
        return false;
    }
    return true;
}
