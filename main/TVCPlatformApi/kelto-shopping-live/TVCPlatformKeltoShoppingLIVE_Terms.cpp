// The shopping-live terms-of-use and notes checks: when their sheets open, and what the
// shopping configuration keeps of the answers.
#include "TVCPlatformKeltoShoppingLIVE.h"

#include "TVCAlertView.h"
#include "TVCApplication.h"
#include "TVCKeltoShoppingTermsDialogs.h"
#include "TVCVarnoData.h"
#include "app-state.h"
#include "log-setup.h"
#include "tvc-version.h"

#include <QCoreApplication>
#include <QStringList>

#include <util/config-file.h>

namespace {

const char *kTermsSection = "UseTermMessageInfo";
const char *kNoticeSection = "PrecautionMessageInfo";

// The lookup is repeated on every call and nothing is kept, so a caller that has run a dialog asks
// again and tests for null before it touches the configuration.
config_t *shoppingConfig()
{
    TVCApplication *app = TVCApplication::Get();
    return app ? app->ShoppingConfig() : nullptr;
}

// A missing configuration and a missing value both come back as an empty string, so the address
// comparisons below need no null check.
QString stored(config_t *config, const char *section, const char *key)
{
    const char *value = config ? config_get_string(config, section, key) : nullptr;
    return QString::fromUtf8(value ? value : "");
}

bool flag(config_t *config, const char *section, const char *key)
{
    return config && config_get_bool(config, section, key);
}

} // namespace

QString TVCPlatformKeltoShoppingLIVE::versionKey()
{
    const QStringList parts = QString::fromLatin1(tvc_version_text()).split(QLatin1Char('.'));
    const auto number = [&parts](int i) { return QString::number(parts.value(i).toInt()); };
    return QStringLiteral("v%1.%2.%3").arg(number(0), number(1), number(2));
}

// Without force, one earlier showing settles the matter and its stored answer is returned, even if
// the addresses have changed since. With force, only a confirmation given for the present two
// addresses avoids the sheet.
bool TVCPlatformKeltoShoppingLIVE::checkKeltoShoppingTermOfAgree(bool force)
{
    const QString key = versionKey();
    // A go-live that stops here tells the seller why; the channel's refresh stays quiet.
    const auto missing = [force]() {
        if (force)
            TVCAlertView::warning(nullptr, QCoreApplication::translate("TVCPlatformKeltoShoppingLIVE", "Alert.Title"),
                                  QCoreApplication::translate("TVCPlatformKeltoShoppingLIVE",
                                                              "keltoshopping.use.term.missing"),
                                  QDialogButtonBox::Ok, QDialogButtonBox::Ok);
        return false;
    };
    const QString termsUrl = TVCVarnoData::instance()->getShoppingTermsOfUse().value(key);
    if (termsUrl.isEmpty()) {
        TVC_INFO("PlatformService", "%s",
                 "TVCPlatformKeltoShoppingLIVE::checkKeltoShoppingTermOfAgreeKeltoShopping Term of Agree URL is Empty");
        return missing();
    }
    const QString policyUrl = TVCVarnoData::instance()->getShoppingOperationPolicy().value(key);
    if (policyUrl.isEmpty()) {
        TVC_INFO("PlatformService", "%s",
                 "TVCPlatformKeltoShoppingLIVE::checkKeltoShoppingTermOfAgreeKeltoShopping Operation Policy URL is Empty");
        return missing();
    }
    config_t *config = shoppingConfig();
    if (!config)
        return false;
    const bool confirmed = flag(config, kTermsSection, "UseTermClickConfirmInfo");
    if (force) {
        const QString shownTerms = stored(config, kTermsSection, "UseTermURLInfo");
        const QString shownPolicy = stored(config, kTermsSection, "OperationPolicyURLInfo");
        // A confirmation counts only for the pair of addresses it was given for: if the policy
        // address differs from the stored one, the sheet opens again although the terms address is
        // unchanged.
        if (confirmed && !shownTerms.isEmpty() && shownTerms == termsUrl && !shownPolicy.isEmpty()
            && shownPolicy == policyUrl)
            return true;
    } else if (flag(config, kTermsSection, "UseTermShowInfo")) {
        return confirmed;
    }
    // The old answer is removed before the sheet opens, so a decline cannot leave an earlier yes
    // behind. The shown mark is also set first: an unforced call arriving through the sheet's
    // event loop then returns at once instead of opening a second sheet.
    config_remove_value(config, kTermsSection, "UseTermClickConfirmInfo");
    config_set_bool(config, kTermsSection, "UseTermShowInfo", true);
    int result = 0;
    {
        TVCKeltoShoppingUseTerm dialog;
        tvc_push_modal_view(&dialog);
        dialog.setURLs(termsUrl, policyUrl);
        result = dialog.exec();
        tvc_pop_modal_view(&dialog);
    }
    // The application may have gone while the sheet was open.
    config = shoppingConfig();
    if (!config)
        return false;
    // Both addresses are stored after a decline too. That does not pass for consent, because the
    // forced check also requires the confirmation.
    config_set_string(config, kTermsSection, "UseTermURLInfo", termsUrl.toUtf8().constData());
    config_set_string(config, kTermsSection, "OperationPolicyURLInfo", policyUrl.toUtf8().constData());
    if (result == 1)
        config_set_bool(config, kTermsSection, "UseTermClickConfirmInfo", true);
    config_save(config);
    return flag(config, kTermsSection, "UseTermClickConfirmInfo");
}

void TVCPlatformKeltoShoppingLIVE::checkKeltoShoppingNotice(bool force)
{
    const QString url = TVCVarnoData::instance()->getShoppingServiceNotes().value(versionKey());
    config_t *config = shoppingConfig();
    if (url.isEmpty() || !config)
        return;
    // With force the notes open when their address differs from the last one stored, so a new
    // address brings them up once more. Without force they open only if they have not been shown
    // yet, whatever the address.
    const bool open = force ? stored(config, kNoticeSection, "PrecautionUrlInfo") != url
                            : !flag(config, kNoticeSection, "PrecautionShowInfo");
    if (!open)
        return;
    config_set_bool(config, kNoticeSection, "PrecautionShowInfo", true);
    {
        TVCKeltoShoppingNotice notice;
        notice.setURL(url);
        notice.exec();
    }
    config = shoppingConfig();
    if (!config)
        return;
    // The address is stored only after the sheet has closed, and it is what makes the next forced
    // check with the same address skip the notes.
    config_set_string(config, kNoticeSection, "PrecautionUrlInfo", url.toUtf8().constData());
    config_save(config);
}
