// What OK, Rehearsal, Cancel, the link button and the switch prompt's Yes do: the last checks,
// the upload of a changed standby image, the form handed to the platform, and the create,
// schedule-update or live-update request. Every stop ends the chain's callback with false.
#include "TVCLiveInfoKeltoShoppingLIVE.h"
#include "TVCLiveInfoKeltoShoppingLIVE_p.h"

#include "TVCAlertView.h"
#include "TVCLiveInfoKeltoShoppingLIVEProductList.h"
#include "TVCPlatformApi.h"
#include "TVCPlatformTalvo.h"
#include "TVCServerStreamHandler.h"
#include "TVCShoppingCalenderCombox.h"
#include "TVCShoppingConsentDialogs.h"
#include "TVCThumbnailButton.h"
#include "live-objects.h"
#include "log-setup.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDateTime>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

using Type = TVCAPIKeltoShoppingType;

namespace {

using keltoshopping::liveInfoStatus;
using keltoshopping::uiText;
const char *kModule = keltoshopping::kLiveInfoDialogModule;

using keltoshopping::isValidReceiver;

void flowStep(const char *controls)
{
    // Without a platform instance the step is logged with an empty sequence. The bytes sit in a
    // named variable because the macro gets a raw pointer into them, which would dangle if it came
    // from a temporary.
    TVCPlatformTalvo *talvo = TVCPlatformTalvo::instance();
    const QByteArray seq = talvo ? talvo->getVideoSeq().toUtf8() : QByteArray();
    TVC_UI_STEP_FLOW_VIDEO_SEQ(kModule, "LiveStatus", seq.constData(), controls, "Click");
}

void warnWithoutParent(const char *key)
{
    TVCAlertView::warning(nullptr, uiText("Alert.Title"), uiText(key), QDialogButtonBox::Ok, QDialogButtonBox::Ok);
}

} // namespace

// ---- the buttons

void TVCLiveInfoKeltoShoppingLIVE::on_okButton_clicked()
{
    // The chain reads submitAction again after the upload and other requests return, so a second
    // click must not change it while one is running.
    if (chainRunning)
        return;
    // The state of the live decides what OK means: preparing starts the broadcast, running updates
    // it, and anything else saves the form.
    if (liveInfoStatus() == TVCPlatformApi::PrepareLive) {
        flowStep("KeltoShopping liveinfo goLive button");
        submitAction = GoLive;
        // This check comes before checkAndSubmit raises chainRunning, so a plain return leaves the
        // buttons working.
        if (!TVCServerStreamHandler::instance()->isValidWatermark()) {
            warnWithoutParent("watermark.resource.is.not.existed.tip");
            return;
        }
    } else if (isLiveNow()) {
        TVC_UI_STEP(kModule, "KeltoShopping liveinfo update living ok button", "Click");
        submitAction = UpdateLiving;
    } else {
        TVC_UI_STEP(kModule, "KeltoShopping liveinfo ok button", "Click");
        submitAction = Save;
    }
    const QPointer<TVCLiveInfoKeltoShoppingLIVE> self(this);
    // The dialog closes on true. After false it stays open with the user's input, ready for
    // another try.
    checkAndSubmit([self](bool ok) {
        if (self && ok)
            self->accept();
    });
}

void TVCLiveInfoKeltoShoppingLIVE::on_rehearsalButton_clicked()
{
    if (chainRunning)
        return;
    flowStep("KeltoShopping liveinfo rehearsal button");
    submitAction = Rehearsal;
    const QPointer<TVCLiveInfoKeltoShoppingLIVE> self(this);
    // The rehearsal of a real schedule gets a page of its own; the end gives the schedule its own back.
    const QString scheduleUrl = currentInfo.broadcastEndUrl;
    checkAndSubmit([self, scheduleUrl](bool ok) {
        if (!self || !ok)
            return;
        // The copy is made after the living was created and before accept closes the dialog. The
        // backup then gets the address noted at the click, whatever the prepare info holds by now.
        // An instant living has no schedule to return to, so no backup is made.
        if (!self->currentInfo.isInstantLiving && self->shopping) {
            self->shopping->backupPrepareInfo();
            self->shopping->getPrepareInfoBackup().broadcastEndUrl = scheduleUrl;
        }
        self->accept();
    });
}

void TVCLiveInfoKeltoShoppingLIVE::on_cancelButton_clicked()
{
    TVC_UI_STEP(kModule, "KeltoShopping liveinfo cancel button", "Click");
    reject();
}

void TVCLiveInfoKeltoShoppingLIVE::on_linkButton_clicked()
{
    showToast(uiText("keltoshopping.copy.url.tooltip"));
    QApplication::clipboard()->setText(currentInfo.broadcastEndUrl);
}

// ---- the chain

TVCLiveInfoKeltoShoppingLIVE::Callback TVCLiveInfoKeltoShoppingLIVE::chainEnd(const Callback &callback)
{
    // Wraps the caller's callback so that the end of a chain also frees the buttons. While the
    // dialog exists, a path that stops without calling the result leaves chainRunning set, and OK
    // and Rehearsal then ignore clicks.
    const QPointer<TVCLiveInfoKeltoShoppingLIVE> self(this);
    return [self, callback](bool ok) {
        // The flag drops before the callback runs, so the callback may close the dialog or start
        // another chain. The wrapper accepts an empty callback, which lets the later steps call it
        // without a test.
        if (self)
            self->chainRunning = false;
        if (callback)
            callback(ok);
    };
}

void TVCLiveInfoKeltoShoppingLIVE::checkAndSubmit(const Callback &callback)
{
    if (chainRunning || !shopping)
        return;
    chainRunning = true;
    const Callback done = chainEnd(callback);
    const bool scheduleShown = !currentInfo.isInstantLiving;

    // The start time matters just for a schedule that is not yet running; instant livings and
    // updates of a running broadcast skip the check.
    if (scheduleShown && submitAction != UpdateLiving) {
        const bool pm = getApIndex(ui->apButton->text()) != 0;
        const uint start = API::toTimeStamp(ui->yearButton->getDate(), ui->hourButton->text(), ui->minuteButton->text(), pm);
        // 14 days are 1,209,600 seconds. With the clock at 1,700,000,000 the limit is
        // 1,698,790,400: a start at exactly that second passes, one second earlier is refused. A
        // start that is past by less than two weeks is therefore accepted.
        const uint earliest = uint(QDateTime::currentSecsSinceEpoch() - 14 * 24 * 3600);
        if (start < earliest) {
            warnWithoutParent("keltoshopping.liveinfo.set.invalid.date");
            done(false);
            return;
        }
    }
    if (submitAction == UpdateLiving && ui->productWidget->getProducts().isEmpty()) {
        // A running broadcast keeps at least one product: nothing is sent, the user learns why.
        TVCAlertView::warning(this, uiText("Alert.Title"), uiText("KeltoShoppingLive.LiveInfo.Product.AtLeastOne"),
                              QDialogButtonBox::Ok, QDialogButtonBox::Ok);
        done(false);
        return;
    }
    // Shared by going live and rehearsing. The resolution is tested first, and the products are
    // compared with the own store just for store account type 2 and when the live is not a
    // planning one.
    const auto outputAndStoreChecks = [this]() {
        if (!shopping->checkResolutionSupported(currentInfo))
            return false;
        if (!currentInfo.isPlanningLive && shopping->getStoreAccountType() == 2
            && !shopping->isAllProductsOwnStore(ui->productWidget->getProducts())) {
            TVCAlertView::warning(this, uiText("Alert.Title"), uiText("KeltoShoppingLive.LiveInfo.GoLive.OtherStore"),
                                  QDialogButtonBox::Ok, QDialogButtonBox::Ok);
            return false;
        }
        return true;
    };
    const QPointer<TVCLiveInfoKeltoShoppingLIVE> self(this);
    // Going live asks in a fixed order: terms, notice, output and store checks, then the consent.
    // The consent comes last so that nobody is asked for it when an earlier check stops the start.
    if (submitAction == GoLive) {
        if (!shopping->checkKeltoShoppingTermOfAgree(true)) {
            done(false);
            return;
        }
        shopping->checkKeltoShoppingNotice(true);
        // The dialog may be gone when the notice returns, and the checks below use its members.
        if (!self)
            return;
        if (!outputAndStoreChecks()) {
            done(false);
            return;
        }
        // The answer is kept in currentInfo, so a second try after a failed request does not ask
        // again. A result other than 1 counts as not agreed.
        if (currentInfo.externalExposeAgreementStatus == QLatin1String("NONE")) {
            int answer = 0;
            {
                TVCShoppingHostChannel consent(this);
                answer = consent.exec();
            }
            if (!self)
                return;
            currentInfo.externalExposeAgreementStatus = answer == 1 ? QStringLiteral("AGREED") : QStringLiteral("NOT_AGREED");
        }
    } else if (submitAction == Rehearsal) {
        if (!outputAndStoreChecks()) {
            done(false);
            return;
        }
    }
    // Saving an instant living sends no request, so its image needs no upload yet; dispatchSubmit
    // just stores the form with the image path.
    if (submitAction == Save && currentInfo.isInstantLiving) {
        dispatchSubmit(done);
        return;
    }
    const QString path = ui->thumbnailButton->getImagePath();
    // The button may hold either the path of the uploaded image or that of its scaled copy, and
    // both mean the image is unchanged. The address must exist too: a failed upload also records
    // its path below, and a matching path alone would then skip the retry.
    const bool uploaded = (path == currentInfo.standByImagePath
                           || path == TVCPlatformKeltoShoppingLIVE::getScaledImagePath(currentInfo.standByImagePath))
                          && !currentInfo.standByImage.isEmpty();
    if (uploaded) {
        dispatchSubmit(done);
        return;
    }
    showLoading(content());
    API::uploadImage(
        shopping, path,
        [self, done, path](Type type, const QString &url) {
            if (!self)
                return;
            self->hideLoading();
            // Both values are stored before dispatchSubmit, because savePrepareInfo takes the
            // image address from currentInfo and not from the button.
            self->currentInfo.standByImage = url;
            self->currentInfo.standByImagePath = path;
            if (type == Type::Success) {
                self->dispatchSubmit(done);
                return;
            }
            // The form is stored even though the chain stops here. An error is raised just for
            // Failed; other unsuccessful types end the chain without one from this place.
            self->savePrepareInfo();
            if (type == Type::Failed)
                self->shopping->onApiError(Type::SetPhotoFailed, {});
            done(false);
        },
        this, isValidReceiver);
}

void TVCLiveInfoKeltoShoppingLIVE::dispatchSubmit(const Callback &callback)
{
    // Expects the callback made by chainEnd, since several branches call it untested. Each branch
    // either passes it on to a request or calls it at once.
    const QPointer<TVCLiveInfoKeltoShoppingLIVE> self(this);
    switch (submitAction) {
    case GoLive:
    case Rehearsal:
        // A changed schedule is updated first and the living is created just after that succeeds,
        // so a failed update does not start a broadcast from the old schedule. With no change, or
        // for an instant living, creation starts directly.
        if (!currentInfo.isInstantLiving && isScheduleModified()) {
            requestUpdateSchedule([self, callback](bool ok) {
                if (self && ok)
                    self->requestCreateLiving(callback);
                else if (callback)
                    callback(false);
            });
        } else {
            requestCreateLiving(callback);
        }
        return;
    case UpdateLiving:
        showLoading(content());
        // The update call below receives the living's id but not the form, so the form has to be
        // stored on the platform object before it.
        savePrepareInfo();
        shopping->updateLiving(
            [self, callback](Type type) {
                if (!self)
                    return;
                self->hideLoading();
                if (type == Type::Failed)
                    self->shopping->onApiError(Type::UpdateLiveFailed, {});
                callback(type == Type::Success);
            },
            shopping->getLivingInfo().id, this, isValidReceiver);
        return;
    case SaveBeforeSwitch:
        requestUpdateSchedule(callback);
        return;
    case Save:
    default:
        // An instant living has no address to share yet, so the share address is emptied and the
        // save ends without a request.
        if (currentInfo.isInstantLiving) {
            shopping->setShareUrl(QString());
            savePrepareInfo();
            callback(true);
            return;
        }
        if (isScheduleModified()) {
            // Copied before the request so that the callback uses the address that belonged to the
            // form when it was saved.
            const QString url = currentInfo.broadcastEndUrl;
            requestUpdateSchedule([self, callback, url](bool ok) {
                if (self)
                    self->shopping->setShareUrl(url);
                callback(ok);
            });
            return;
        }
        // An unchanged schedule needs no request; the form is stored and the chain ends
        // successfully at once.
        savePrepareInfo();
        shopping->setShareUrl(currentInfo.broadcastEndUrl);
        callback(true);
        return;
    }
}

void TVCLiveInfoKeltoShoppingLIVE::requestCreateLiving(const Callback &callback)
{
    showLoading(content());
    savePrepareInfo();
    const QPointer<TVCLiveInfoKeltoShoppingLIVE> self(this);
    shopping->createLiving(
        [self, callback](Type type, const API::KeltoShoppingLivingInfo &) {
            if (!self)
                return;
            if (type == Type::Success) {
                // The loading view stays up until the alerts are finished, and the callback waits
                // as well, so the dialog does not close underneath them.
                self->shopping->showGoLiveAlerts([self, callback]() {
                    if (!self)
                        return;
                    self->hideLoading();
                    callback(true);
                });
                return;
            }
            self->hideLoading();
            if (type == Type::Failed)
                self->shopping->onApiError(Type::CreateScheduleFailed, {});
            callback(false);
        },
        this, isValidReceiver);
}

void TVCLiveInfoKeltoShoppingLIVE::requestUpdateSchedule(const Callback &callback)
{
    showLoading(content());
    savePrepareInfo();
    const QPointer<TVCLiveInfoKeltoShoppingLIVE> self(this);
    shopping->updateScheduleInfo(
        [self, callback](Type type) {
            if (!self)
                return;
            self->hideLoading();
            if (type == Type::Failed)
                self->shopping->onApiError(Type::UpdateScheduleFailed, {});
            // Success is the one type that lets the chain go on; the others count as false, with
            // or without an error shown.
            callback(type == Type::Success);
        },
        currentInfo.scheduleId, this, isValidReceiver);
}

void TVCLiveInfoKeltoShoppingLIVE::savePrepareInfo()
{
    // Built anew from the widgets and currentInfo at each call. A field that is not assigned here
    // reaches the platform with its default value, so a new member of PrepareInfo has to be added
    // here too.
    PrepareInfo info;
    info.title = ui->lineEditTitle->text();
    info.standByImagePath = ui->thumbnailButton->getImagePath();
    info.standByImage = currentInfo.standByImage;
    info.shoppingProducts = ui->productWidget->getProducts();
    info.isInstantLiving = currentInfo.isInstantLiving;
    info.scheduleId = currentInfo.scheduleId;
    info.isPlanningLive = currentInfo.isPlanningLive;
    info.broadcastEndUrl = currentInfo.broadcastEndUrl;
    info.releaseLevel = currentInfo.releaseLevel;
    info.externalExposeAgreementStatus = currentInfo.externalExposeAgreementStatus;
    info.liveStartMode = currentInfo.liveStartMode;
    info.searchable = ui->radioButton_allow->isChecked();
    // These changes go into the copy and leave currentInfo as it was. An instant living gets mode
    // 1 and REAL when going live, and mode 2 and TEST when rehearsing. A scheduled one gets the
    // same modes but keeps its release level. Saving after a failed start therefore stores the
    // mode from currentInfo again.
    if (submitAction == GoLive) {
        info.liveStartMode = 1;
        if (info.isInstantLiving)
            info.releaseLevel = QStringLiteral("REAL");
    } else if (submitAction == Rehearsal) {
        info.liveStartMode = 2;
        if (info.isInstantLiving)
            info.releaseLevel = QStringLiteral("TEST");
    }
    info.startDate = ui->yearButton->getDate();
    info.dateText = ui->yearButton->text();
    info.hourText = ui->hourButton->text();
    info.minuteText = ui->minuteButton->text();
    info.apIndex = getApIndex(ui->apButton->text());
    info.description = ui->summaryLineEdit->text();
    info.firstCategoryName = getFirstCategoryText();
    info.secondCategoryName = getSecondCategoryText();
    shopping->setPrepareInfo(info);
}
