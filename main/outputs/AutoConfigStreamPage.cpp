// The wizard's stream page.
#include "AutoConfigStreamPage.h"
#include "TVCBrowserPanels.h"

#include "AutoConfigForms.h"

#include "Auth.h"
#include "TVCApplication.h"
#include "TVCMainWindow.h"
#include "TVCMessageBox.h"
#include "TVCSpinBox.h"

#include <obs.hpp>

#include <QApplication>
#include <QPointer>
#include <QStringList>

#include <algorithm>
#include <string>

namespace {

QString text(const char *key)
{
    return TVCApplication::LocaleText(key);
}

// User data that marks the two special entries of the service list. Real services carry none, so
// currentData().toInt() gives 0 for them and neither constant may be 0.
constexpr int kShowAllData = 1;
constexpr int kCustomData = 2;

} // namespace

AutoConfigStreamPage::AutoConfigStreamPage(QWidget *parent) : WizardPage(parent), ui(new Ui_AutoConfigStreamPage)
{
    // Has to come first, since the form's pointers are unset until it has run.
    ui->setupUi(this);
    ui->bitrateLabel->setVisible(false);
    ui->bitrate->setVisible(false);
    ui->connectAccount2->setVisible(false);
    ui->disconnectAccount->setVisible(false);

    // Halves the gap between the service row and the section below: half the spacing becomes the
    // bottom margin of the outer layout and the top margin of each section. The division drops
    // fractions, so a spacing of 9 gives 4.
    const int halfSpacing = ui->topLayout->spacing() / 2;
    QMargins margins = ui->topLayout->contentsMargins();
    margins.setBottom(halfSpacing);
    ui->topLayout->setContentsMargins(margins);
    // The casts give both list elements one type, which the braced list needs.
    for (QLayout *section : {static_cast<QLayout *>(ui->loginPageLayout), static_cast<QLayout *>(ui->formLayout)}) {
        margins = section->contentsMargins();
        margins.setTop(halfSpacing);
        section->setContentsMargins(margins);
    }

    setTitle(text("Basic.AutoConfig.StreamPage"));
    setSubTitle(text("Basic.AutoConfig.StreamPage.SubTitle"));

    FillServiceList(false);

    // Three slots hang on this signal and Qt runs them in the order they are connected.
    // ServiceChanged must be first: it compares the new name with rememberedService, which
    // UpdateServerList then overwrites. The other way round, no change of service would be
    // noticed.
    connect(ui->service, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &AutoConfigStreamPage::ServiceChanged);
    connect(ui->customServer, &QLineEdit::textChanged, this, &AutoConfigStreamPage::ServiceChanged);
    connect(ui->doBandwidthTest, &QCheckBox::toggled, this, &AutoConfigStreamPage::ServiceChanged);
    connect(ui->service, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &AutoConfigStreamPage::UpdateServerList);
    connect(ui->service, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &AutoConfigStreamPage::UpdateKeyLink);
    connect(ui->key, &QLineEdit::textChanged, this, &AutoConfigStreamPage::UpdateCompleted);
    for (QCheckBox *box : {ui->regionUS, ui->regionEU, ui->regionAsia, ui->regionOther})
        connect(box, &QCheckBox::toggled, this, &AutoConfigStreamPage::UpdateCompleted);

    connect(ui->show, &QPushButton::clicked, this, &AutoConfigStreamPage::on_show_clicked);
    connect(ui->connectAccount, &QPushButton::clicked, this, &AutoConfigStreamPage::on_connectAccount_clicked);
    connect(ui->disconnectAccount, &QPushButton::clicked, this, &AutoConfigStreamPage::on_disconnectAccount_clicked);
    connect(ui->useStreamKey, &QPushButton::clicked, this, &AutoConfigStreamPage::on_useStreamKey_clicked);
    // Clicking the other button, instead of connecting to the slot, keeps a single path into the
    // login.
    connect(ui->connectAccount2, &QPushButton::clicked, ui->connectAccount, &QPushButton::click);
}

AutoConfigStreamPage::~AutoConfigStreamPage()
{
    // Frees only the struct of pointers; the widgets are children of this page and are deleted by
    // Qt.
    delete ui;
}

bool AutoConfigStreamPage::isComplete() const
{
    // Returns a stored result, so whatever changes the conditions has to call UpdateCompleted.
    return complete;
}

int AutoConfigStreamPage::nextId() const
{
    return AutoConfig::TestPage;
}

// Rebuilds the service list from the properties of the rtmp_common service, either in its short
// form or in full, and selects the remembered service again if it is still listed. Without
// properties just the special entries remain.
void AutoConfigStreamPage::FillServiceList(bool showAll)
{
    obs_properties_t *props = obs_get_service_properties("rtmp_common");
    // Reporting show_all as modified, with these settings, makes the service plugin refill its
    // list before it is read below.
    OBSDataAutoRelease settings = obs_data_create();
    obs_data_set_bool(settings, "show_all", showAll);
    if (props)
        obs_property_modified(obs_properties_get(props, "show_all"), settings);

    // Clearing and refilling would otherwise emit index changes. UpdateServerList would then store
    // an empty name in rememberedService, and the selection could not be restored at the end.
    const QSignalBlocker blocker(ui->service);
    ui->service->clear();

    QStringList names;
    obs_property_t *services = props ? obs_properties_get(props, "service") : nullptr;
    const size_t count = services ? obs_property_list_item_count(services) : 0;
    for (size_t i = 0; i < count; ++i)
        names << QString::fromUtf8(obs_property_list_item_string(services, i));
    // Only the full list is sorted; the short one keeps the plugin's order. QString compares
    // case-sensitively, so capitals come before small letters.
    if (showAll)
        std::sort(names.begin(), names.end());
    for (const QString &name : names)
        ui->service->addItem(name);
    // This entry acts as a command and is left out once the full list is showing.
    if (!showAll)
        ui->service->addItem(text("Basic.AutoConfig.StreamPage.Service.ShowAll"), kShowAllData);
    ui->service->insertItem(0, text("Basic.AutoConfig.StreamPage.Service.Custom"), kCustomData);

    if (!rememberedService.isEmpty()) {
        const int index = ui->service->findText(rememberedService, Qt::MatchExactly);
        if (index != -1)
            ui->service->setCurrentIndex(index);
    }
    obs_properties_destroy(props);
}

// Loads the servers of the selected service, or expands the service list when its "show all" entry
// was picked.
void AutoConfigStreamPage::UpdateServerList()
{
    // The refill selects the remembered service again, so the command entry does not stay
    // selected, and the popup reopens for the user to go on choosing. UpdateKeyLink, which runs
    // next, already sees the restored service.
    if (ui->service->currentData().toInt() == kShowAllData) {
        FillServiceList(true);
        ui->service->showPopup();
        return;
    }
    rememberedService = ui->service->currentText();

    obs_properties_t *props = obs_get_service_properties("rtmp_common");
    OBSDataAutoRelease settings = obs_data_create();
    obs_data_set_string(settings, "service", rememberedService.toUtf8().constData());
    // Cleared before the check for missing properties, so servers of the previous service never
    // linger.
    ui->server->clear();
    if (!props)
        return;
    obs_property_modified(obs_properties_get(props, "service"), settings);
    obs_property_t *servers = obs_properties_get(props, "server");
    const size_t count = obs_property_list_item_count(servers);
    // The visible text is the server's name and the item data its address; validatePage reads both
    // back.
    for (size_t i = 0; i < count; ++i)
        ui->server->addItem(QString::fromUtf8(obs_property_list_item_name(servers, i)),
                            QString::fromUtf8(obs_property_list_item_string(servers, i)));
    obs_properties_destroy(props);
}

void AutoConfigStreamPage::UpdateKeyLink()
{
    // A custom server gets an empty name, which matches none of the services below and leaves a
    // plain label with the test allowed.
    const QString name =
        ui->service->currentData().toInt() == kCustomData ? QString() : ui->service->currentText();
    QString label = text("Basic.AutoConfig.StreamPage.StreamKey");
    QString link;
    bool testAllowed = true;
    if (name == QLatin1String("Twitch")) {
        link = QStringLiteral("https://dashboard.twitch.tv/broadcast/dashboard/streamkey");
    } else if (name == QLatin1String("YouTube / YouTube Gaming")) {
        link = QStringLiteral("https://www.youtube.com/live_dashboard");
        testAllowed = false;
    } else if (name.startsWith(QLatin1String("Restream.io"))) {
        link = QStringLiteral("https://restream.io/settings/streaming-setup?from=TVC");
    } else if (name == QLatin1String("Facebook Live")) {
        link = QStringLiteral("https://www.facebook.com/live/create");
    }
    // The link carries the theme's link colour: the default one is dark blue on the dark theme.
    if (!link.isEmpty())
        label += QStringLiteral(" <a href=\"%1\" style=\"color: #3c6df0;\">%2</a>")
                     .arg(link, text("Basic.AutoConfig.StreamPage.StreamKey.LinkToSite"));
    // Unticking emits toggled, which runs ServiceChanged at once and brings up the server row and
    // the bitrate. Choosing another service later enables the box again but does not tick it.
    if (!testAllowed)
        ui->doBandwidthTest->setChecked(false);
    ui->doBandwidthTest->setEnabled(testAllowed);
    ui->streamKeyLabel->setText(label);
}

// Arranges the page for the chosen service and the test box. It also runs on each edit of the
// custom address, so it has to give the same layout when nothing relevant has changed.
void AutoConfigStreamPage::ServiceChanged()
{
    // The "show all" entry is no service; UpdateServerList deals with it and selects a real entry.
    if (ui->service->currentData().toInt() == kShowAllData)
        return;
    AutoConfig *wiz = autoConfig();
    const QString name = ui->service->currentText();
    const bool test = ui->doBandwidthTest->isChecked();
    const bool custom = ui->service->currentData().toInt() == kCustomData;
    bool regional = name == QLatin1String("Twitch") || name == QLatin1String("Smashcast");
    // Hidden first; ApplyAccountStreamKey shows it again below if an account supplies a key.
    ui->disconnectAccount->setVisible(false);

    if (cef) {
        // Only a real change of service picks the login or key page and drops the account.
        // Toggling the test or typing an address keeps the name, and so keeps both.
        if (name != rememberedService) {
            const bool login = Auth::AuthType(name.toStdString()) != 0;
            ui->stackedWidget->setCurrentIndex(login ? 0 : 1);
            ui->streamKeyWidget->setVisible(true);
            ui->streamKeyLabel->setVisible(true);
            ui->connectAccount2->setVisible(login);
            account.reset();
            // On the first run this records the name at once, so a second call for the same
            // service does not count as a change.
            if (rememberedService.isEmpty())
                rememberedService = name;
        }
    } else {
        ui->connectAccount2->setVisible(false);
    }

    // With the server chosen automatically no region has to be picked, so the region box and the
    // filter stay off.
    if (name == QLatin1String("Twitch") && wiz && wiz->twitchAutoServer)
        regional = false;

    // Takes the server row out before deciding whether to insert it, so it is never in the form
    // twice. takeRow leaves the widgets alive and hands over just the layout items, which the
    // caller must delete.
    if (ui->formLayout->indexOf(ui->serverStackedWidget) != -1) {
        const QFormLayout::TakeRowResult row = ui->formLayout->takeRow(ui->serverStackedWidget);
        delete row.labelItem;
        delete row.fieldItem;
    }
    // A custom server always shows the address field. A listed service shows its server list only
    // without the test; with it, Twitch shows the regions instead, unless its server is automatic.
    if (custom) {
        ui->formLayout->insertRow(0, ui->serverLabel, ui->serverStackedWidget);
        ui->region->setVisible(false);
        ui->serverStackedWidget->setCurrentIndex(1);
        ui->serverLabel->setVisible(true);
        ui->serverStackedWidget->setVisible(true);
    } else {
        if (!test)
            ui->formLayout->insertRow(0, ui->serverLabel, ui->serverStackedWidget);
        ui->region->setVisible(regional && test);
        ui->serverStackedWidget->setCurrentIndex(0);
        // Hiding matters even when the row was not inserted: the widgets are still children of the
        // page and would be drawn outside the layout.
        ui->serverLabel->setVisible(!test);
        ui->serverStackedWidget->setVisible(!test);
    }

    // UpdateCompleted reads this filter, so it has to be set before the call at the end.
    if (wiz)
        wiz->regionFilter = regional && test;
    // The user sets a bitrate only when no test is run, and validatePage reads the field only in
    // that case.
    ui->bitrateLabel->setVisible(!test);
    ui->bitrate->setVisible(!test);

    TVCMainWindow *main = wiz ? wiz->mainWindow() : nullptr;
    // An account already held by the main window is reused without a new login, provided its
    // service name occurs in the selected one.
    if (main && main->auth && name.contains(QString::fromUtf8(main->auth->service()))) {
        account = main->auth;
        AccountConnected();
    }
    UpdateCompleted();
}

void AutoConfigStreamPage::UpdateCompleted()
{
    const AutoConfig *wiz = autoConfig();
    // Being on the login page, or having neither key nor account, rules out completion before
    // anything else is looked at. A custom server with an address but no key is therefore
    // incomplete.
    if (ui->stackedWidget->currentIndex() == 0 || (ui->key->text().isEmpty() && !account)) {
        complete = false;
    } else if (ui->service->currentData().toInt() == kCustomData) {
        complete = !ui->customServer->text().isEmpty();
    } else {
        // While the filter is on at least one region must be ticked: Twitch with the test on, a
        // key and no region gives false, and ticking one gives true.
        const bool filter = wiz ? wiz->regionFilter : false;
        complete = !filter || ui->regionUS->isChecked() || ui->regionEU->isChecked() || ui->regionAsia->isChecked()
                   || ui->regionOther->isChecked();
    }
    // The wizard hides its page while it updates its buttons, which takes the focus off the
    // field being typed in: it goes back there.
    QPointer<QWidget> focus = QApplication::focusWidget();
    // Makes the wizard ask isComplete again and update its buttons. The guarded pointer turns null
    // if the focused widget is deleted meanwhile.
    emit completeChanged();
    // Focus goes back only to a visible field of this page, so focus held elsewhere in the wizard
    // is left alone.
    if (focus && focus != QApplication::focusWidget() && isAncestorOf(focus) && focus->isVisible())
        focus->setFocus();
}

void AutoConfigStreamPage::on_show_clicked()
{
    // The button names what the next click does, so echo mode and caption change together.
    if (ui->key->echoMode() == QLineEdit::Password) {
        ui->key->setEchoMode(QLineEdit::Normal);
        ui->show->setText(text("Hide"));
    } else {
        ui->key->setEchoMode(QLineEdit::Password);
        ui->show->setText(text("Show"));
    }
}

void AutoConfigStreamPage::on_connectAccount_clicked()
{
    // An empty result leaves the page as it is.
    account = OAuth::Login(this, ui->service->currentText().toStdString());
    if (account)
        AccountConnected();
}

void AutoConfigStreamPage::AccountConnected()
{
    // Only type 1 fills in a key; ServiceChanged offers the login for any type other than 0.
    if (Auth::AuthType(ui->service->currentText().toStdString()) == 1)
        ApplyAccountStreamKey();
}

// Takes the key from the account if it has one and hides the key field, offering to disconnect.
// With an empty key the field stays visible for typing and the connect button remains.
void AutoConfigStreamPage::ApplyAccountStreamKey()
{
    if (auto *keyed = dynamic_cast<OAuthStreamKey *>(account.get())) {
        const bool empty = keyed->key().empty();
        if (!empty)
            ui->key->setText(QString::fromStdString(keyed->key()));
        ui->streamKeyWidget->setVisible(empty);
        ui->streamKeyLabel->setVisible(empty);
        ui->connectAccount2->setVisible(empty);
        ui->disconnectAccount->setVisible(!empty);
    }
    // UpdateCompleted treats the login page as incomplete, so the switch has to come first. The
    // call that setText may have triggered above could still have seen the login page.
    ui->stackedWidget->setCurrentIndex(1);
    UpdateCompleted();
}

void AutoConfigStreamPage::on_disconnectAccount_clicked()
{
    const auto answer = TVCMessageBox::question(this, text("Basic.AutoConfig.StreamPage.DisconnectAccount.Confirm.Title"),
                                                text("Basic.AutoConfig.StreamPage.DisconnectAccount.Confirm.Text"));
    if (answer != QDialogButtonBox::Yes)
        return;
    // If the main window kept its account, the next ServiceChanged would pick it up again.
    if (AutoConfig *wiz = autoConfig(); wiz && wiz->mainWindow())
        wiz->mainWindow()->auth.reset();
    account.reset();
    OAuth::DeleteCookies(ui->service->currentText().toStdString());
    ui->streamKeyWidget->setVisible(true);
    ui->streamKeyLabel->setVisible(true);
    ui->connectAccount2->setVisible(true);
    ui->disconnectAccount->setVisible(false);
    // Clearing the key emits textChanged and so runs UpdateCompleted. The account must already be
    // reset by then, or the page would still count as complete.
    ui->key->setText(QString());
}

void AutoConfigStreamPage::on_useStreamKey_clicked()
{
    // The page is switched before the check, since the login page never counts as complete.
    ui->stackedWidget->setCurrentIndex(1);
    UpdateCompleted();
}

// Copies the page's choices into the wizard when the user moves on. Returning false keeps the user
// here; the values already copied are written again on the next try.
bool AutoConfigStreamPage::validatePage()
{
    AutoConfig *wiz = autoConfig();
    if (!wiz)
        return true;
    wiz->customServer = ui->service->currentData().toInt() == kCustomData;

    OBSDataAutoRelease serviceSettings = obs_data_create();
    if (!wiz->customServer)
        obs_data_set_string(serviceSettings, "service", ui->service->currentText().toUtf8().constData());
    // A temporary service, released on return, that exists only to adjust the encoder settings to
    // its limits.
    OBSServiceAutoRelease temp = obs_service_create(wiz->customServer ? "rtmp_custom" : "rtmp_common",
                                                    "temp_service", serviceSettings, nullptr);

    const bool test = ui->doBandwidthTest->isChecked();
    // With the test on, the search starts from this ceiling. If the service caps video at 6000,
    // for example, 10000 goes in and 6000 is read back as the starting bitrate.
    int bitrate = 10000;
    if (!test) {
        bitrate = ui->bitrate->value();
        wiz->targetBitrate = bitrate;
    }
    OBSDataAutoRelease encoderSettings = obs_data_create();
    obs_data_set_int(encoderSettings, "bitrate", bitrate);
    if (temp)
        obs_service_apply_encoder_settings(temp, encoderSettings, nullptr);

    if (wiz->customServer) {
        // A typed address has no separate name, so it serves as both.
        wiz->serverName = wiz->serverUrl = ui->customServer->text().toStdString();
    } else {
        wiz->serverName = ui->server->currentText().toStdString();
        wiz->serverUrl = ui->server->currentData().toString().toStdString();
    }

    wiz->runBandwidthTest = test;
    // Read back from the settings, not from the local variable, to pick up what the service
    // changed. Without a service the value comes back as it went in.
    wiz->startBitrate = int(obs_data_get_int(encoderSettings, "bitrate"));
    wiz->targetBitrate = wiz->startBitrate;
    wiz->regionUS = ui->regionUS->isChecked();
    wiz->regionEU = ui->regionEU->isChecked();
    wiz->regionAsia = ui->regionAsia->isChecked();
    wiz->regionOther = ui->regionOther->isChecked();
    wiz->serviceName = ui->service->currentText().toStdString();
    if (ui->preferHardware)
        wiz->preferHardware = ui->preferHardware->isChecked();
    wiz->streamKey = ui->key->text().toStdString();

    using Kind = AutoConfig::ServiceKind;
    // The flag is checked as well as the name because the custom entry's text is localized and
    // proves nothing about the service.
    wiz->serviceKind = Kind::Other;
    if (!wiz->customServer && wiz->serviceName == "Twitch")
        wiz->serviceKind = Kind::Twitch;
    else if (!wiz->customServer && wiz->serviceName == "Smashcast")
        wiz->serviceKind = Kind::Smashcast;

    // Testing on a service other than Twitch needs the user's consent; any answer but Yes stays on
    // this page.
    if (wiz->serviceKind != Kind::Twitch && wiz->runBandwidthTest) {
        const auto answer = TVCMessageBox::question(this, text("Basic.AutoConfig.StreamPage.StreamWarning.Title"),
                                                    text("Basic.AutoConfig.StreamPage.StreamWarning.Text"));
        return answer == QDialogButtonBox::Yes;
    }
    return true;
}
