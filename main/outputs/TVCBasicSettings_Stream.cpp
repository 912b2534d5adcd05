// The stream page: the main window's streaming service, from rtmp-services' list or a custom
// RTMP server, read into the page and written back as a new service.
#include "TVCBasicSettings.h"
#include "TVCBrowserPanels.h"

#include "Auth.h"
#include "TVCApplication.h"
#include "TVCMainWindow.h"
#include "TVCBasicSettingsForm.h"
#include "TVCBasicSettings_AudioVideo.h"
#include "TVCMessageBox.h"
#include "UrlPushButton.h"
#include "tvc-frontend-api.h"

#include <obs.hpp>
#include <util/config-file.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kCustomData = 2;
constexpr int kShowAllData = 1;
constexpr const char *kRestreamName = "Restream.io";

QString T(const char *key)
{
    return TVCApplication::LocaleText(key);
}

// Runs the modified callback of a property of "rtmp_common" with one setting, as the plug-in
// rebuilds its lists from it.
void runModified(obs_properties_t *props, const char *property, const std::function<void(obs_data_t *)> &fill)
{
    obs_property_t *prop = obs_properties_get(props, property);
    if (!prop)
        return;
    OBSDataAutoRelease settings = obs_data_create();
    fill(settings);
    obs_property_modified(prop, settings);
}

QString keyLinkFor(const QString &service)
{
    QUrl url;
    if (service == QLatin1String("Twitch")) {
        url = QUrl(QStringLiteral("https://www.twitch.tv/broadcast/dashboard/streamkey"));
    } else if (service == QLatin1String("YouTube / YouTube Gaming")) {
        url = QUrl(QStringLiteral("https://www.youtube.com/live_dashboard"));
    } else if (service.startsWith(QLatin1String(kRestreamName))) {
        url = QUrl(QStringLiteral("https://restream.io/settings/streaming-setup"));
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("from"), QStringLiteral("TVC"));
        url.setQuery(query);
    } else if (service == QLatin1String("Facebook Live")) {
        url = QUrl(QStringLiteral("https://www.facebook.com/live/create"));
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("ref"), QStringLiteral("TVC"));
        url.setQuery(query);
    } else if (service.startsWith(QLatin1String("Twitter"))) {
        url = QUrl(QStringLiteral("https://www.periscope.tv/account/producer"));
    }
    if (url.isEmpty())
        return QString();
    const QByteArray link = url.toString().toUtf8();
    const char *translated = nullptr;
    if (auto *app = TVCApplication::Get(); app && app->TranslateString(link.constData(), &translated)
                                                  && translated)
        return QString::fromUtf8(translated);
    return url.toString();
}

void toggleSecret(QLineEdit *edit, QPushButton *button)
{
    if (edit->echoMode() == QLineEdit::Password) {
        edit->setEchoMode(QLineEdit::Normal);
        button->setText(T("Hide"));
    } else {
        edit->setEchoMode(QLineEdit::Password);
        button->setText(T("Show"));
    }
}

} // namespace

void TVCBasicSettings::initStreamPage()
{
    for (QWidget *widget : {static_cast<QWidget *>(ui->connectAccount2), static_cast<QWidget *>(ui->disconnectAccount),
                            static_cast<QWidget *>(ui->bandwidthTestEnable),
                            static_cast<QWidget *>(ui->twitchAddonDropdown), static_cast<QWidget *>(ui->twitchAddonLabel)})
        widget->hide();

    const int half = ui->topStreamLayout->spacing() / 2;
    QMargins margins = ui->topStreamLayout->contentsMargins();
    margins.setBottom(half);
    ui->topStreamLayout->setContentsMargins(margins);
    for (QLayout *layout : {static_cast<QLayout *>(ui->loginPageLayout), static_cast<QLayout *>(ui->streamkeyPageLayout)}) {
        QMargins pageMargins = layout->contentsMargins();
        pageMargins.setTop(half);
        layout->setContentsMargins(pageMargins);
    }

    loadServices(false);
    for (const char *addon : {"Basic.Settings.Stream.TTVAddon.None", "Basic.Settings.Stream.TTVAddon.BTTV",
                              "Basic.Settings.Stream.TTVAddon.FFZ", "Basic.Settings.Stream.TTVAddon.Both"})
        ui->twitchAddonDropdown->addItem(T(addon));

    // The frame connects the on_* slots by name and the change flag; the server list and the key
    // link follow them.
    connect(ui->service, SIGNAL(currentIndexChanged(int)), this, SLOT(UpdateServerList()));
    connect(ui->service, SIGNAL(currentIndexChanged(int)), this, SLOT(UpdateKeyLink()));
    connect(ui->connectAccount2, SIGNAL(clicked()), this, SLOT(on_connectAccount_clicked()));
}

void TVCBasicSettings::loadServices(bool showAll)
{
    obs_properties_t *props = obs_get_service_properties("rtmp_common");
    if (!props)
        return;
    runModified(props, "show_all", [showAll](obs_data_t *settings) { obs_data_set_bool(settings, "show_all", showAll); });

    const QSignalBlocker blocker(ui->service);
    ui->service->clear();
    QStringList names;
    obs_property_t *list = obs_properties_get(props, "service");
    const size_t count = list ? obs_property_list_item_count(list) : 0;
    for (size_t i = 0; i < count; ++i)
        names << QString::fromUtf8(obs_property_list_item_string(list, i));
    if (showAll)
        std::sort(names.begin(), names.end());
    for (const QString &name : names)
        ui->service->addItem(name);
    if (!showAll)
        ui->service->addItem(T("Basic.AutoConfig.StreamPage.Service.ShowAll"), QVariant(kShowAllData));
    ui->service->insertItem(0, T("Basic.AutoConfig.StreamPage.Service.Custom"), QVariant(kCustomData));
    if (!lastService.isEmpty()) {
        const int index = ui->service->findText(lastService, Qt::MatchExactly);
        if (index >= 0)
            ui->service->setCurrentIndex(index);
    }
    obs_properties_destroy(props);
}

void TVCBasicSettings::UpdateServerList()
{
    if (ui->service->currentData().toInt() == kShowAllData) {
        loadServices(true);
        ui->service->showPopup();
        return;
    }
    const QString name = ui->service->currentText();
    lastService = name;
    obs_properties_t *props = obs_get_service_properties("rtmp_common");
    if (!props)
        return;
    const QByteArray utf8 = name.toUtf8();
    runModified(props, "service", [&utf8](obs_data_t *settings) { obs_data_set_string(settings, "service", utf8.constData()); });
    ui->server->clear();
    obs_property_t *servers = obs_properties_get(props, "server");
    const size_t count = servers ? obs_property_list_item_count(servers) : 0;
    for (size_t i = 0; i < count; ++i)
        ui->server->addItem(QString::fromUtf8(obs_property_list_item_name(servers, i)),
                            QString::fromUtf8(obs_property_list_item_string(servers, i)));
    obs_properties_destroy(props);
}

void TVCBasicSettings::UpdateKeyLink()
{
    const QString link =
        ui->service->currentData().toInt() == kCustomData ? QString() : keyLinkFor(ui->service->currentText());
    auto *button = static_cast<UrlPushButton *>(ui->getStreamKeyButton);
    if (link.isEmpty()) {
        button->hide();
        return;
    }
    button->setTargetUrl(QUrl(link));
    button->setToolTip(link);
    button->show();
}

void TVCBasicSettings::on_service_currentIndexChanged(int)
{
    const int data = ui->service->currentData().toInt();
    if (data == kShowAllData)
        return;
    const bool custom = data == kCustomData;
    const QString name = ui->service->currentText();
    for (QWidget *widget : {static_cast<QWidget *>(ui->disconnectAccount), static_cast<QWidget *>(ui->bandwidthTestEnable),
                            static_cast<QWidget *>(ui->twitchAddonDropdown), static_cast<QWidget *>(ui->twitchAddonLabel)})
        widget->hide();

    if (cef) {
        const Auth::Type type = name != lastService ? Auth::AuthType(name.toStdString()) : 0;
        const bool withKey = isLoading && !ui->key->text().isEmpty();
        ui->streamStackWidget->setCurrentIndex(type == 0 || withKey ? 1 : 0);
        ui->streamKeyWidget->show();
        ui->streamKeyLabel->show();
        ui->connectAccount2->setVisible(type != 0);
    } else {
        ui->streamStackWidget->setCurrentIndex(1);
        ui->connectAccount2->hide();
    }

    for (QWidget *widget : {static_cast<QWidget *>(ui->useAuth), static_cast<QWidget *>(ui->authUsernameLabel),
                            static_cast<QWidget *>(ui->authUsername), static_cast<QWidget *>(ui->authPwLabel),
                            static_cast<QWidget *>(ui->authPwWidget)})
        widget->setVisible(custom);
    if (custom) {
        ui->streamkeyPageLayout->insertRow(1, ui->serverLabel, ui->serverStackedWidget);
        ui->serverStackedWidget->setCurrentWidget(ui->customPage);
        ui->serverLabel->show();
        ui->serverStackedWidget->show();
        on_useAuth_toggled();
    } else {
        ui->serverStackedWidget->setCurrentWidget(ui->servicePage);
    }

    auth.reset();
    if (main && main->auth && name.contains(QString::fromUtf8(main->auth->service()))) {
        auth = main->auth;
        onAccountConnected();
    }
}

void TVCBasicSettings::onAccountConnected()
{
    if (Auth::AuthType(ui->service->currentText().toStdString()) == 1)
        showStreamKeyAccount();
    if (!isLoading) {
        stream1Dirty = true;
        EnableApplyButton(true);
    }
}

void TVCBasicSettings::showStreamKeyAccount()
{
    if (auto *account = dynamic_cast<OAuthStreamKey *>(auth.get())) {
        if (!account->key().empty())
            ui->key->setText(QString::fromStdString(account->key()));
        ui->streamKeyWidget->hide();
        ui->streamKeyLabel->hide();
        ui->connectAccount2->hide();
        ui->disconnectAccount->show();
        if (std::string(account->service()) == "Twitch") {
            ui->bandwidthTestEnable->show();
            ui->twitchAddonLabel->show();
            ui->twitchAddonDropdown->show();
        }
    }
    ui->streamStackWidget->setCurrentIndex(1);
}

void TVCBasicSettings::on_connectAccount_clicked()
{
    std::shared_ptr<Auth> account = OAuth::Login(this, ui->service->currentText().toStdString());
    if (!account)
        return;
    auth = account;
    onAccountConnected();
}

void TVCBasicSettings::on_disconnectAccount_clicked()
{
    if (TVCMessageBox::question(this, T("Basic.AutoConfig.StreamPage.DisconnectAccount.Confirm.Title"),
                                T("Basic.AutoConfig.StreamPage.DisconnectAccount.Confirm.Text"))
        != QDialogButtonBox::Yes)
        return;
    if (main)
        main->auth.reset();
    auth.reset();
    OAuth::DeleteCookies(ui->service->currentText().toStdString());
    ui->streamKeyWidget->show();
    ui->streamKeyLabel->show();
    ui->connectAccount2->show();
    for (QWidget *widget : {static_cast<QWidget *>(ui->disconnectAccount), static_cast<QWidget *>(ui->bandwidthTestEnable),
                            static_cast<QWidget *>(ui->twitchAddonDropdown), static_cast<QWidget *>(ui->twitchAddonLabel)})
        widget->hide();
    ui->key->clear();
}

void TVCBasicSettings::on_useStreamKey_clicked()
{
    ui->streamStackWidget->setCurrentIndex(1);
}

void TVCBasicSettings::on_useAuth_toggled()
{
    if (ui->service->currentData().toInt() != kCustomData)
        return;
    const bool shown = ui->useAuth->isChecked();
    for (QWidget *widget : {static_cast<QWidget *>(ui->authUsernameLabel), static_cast<QWidget *>(ui->authUsername),
                            static_cast<QWidget *>(ui->authPwLabel), static_cast<QWidget *>(ui->authPwWidget)})
        widget->setVisible(shown);
}

void TVCBasicSettings::on_show_clicked()
{
    toggleSecret(ui->key, ui->show);
}

void TVCBasicSettings::on_authPwShow_clicked()
{
    toggleSecret(ui->authPw, ui->authPwShow);
}

void TVCBasicSettings::setStreamPageEnabled()
{
    ui->streamPage->setEnabled(!obs_frontend_streaming_active());
}

void TVCBasicSettings::loadStreamSettings()
{
    obs_service_t *current = main ? main->GetService() : nullptr;
    if (!current)
        return;
    const bool custom = std::string(obs_service_get_type(current)) == "rtmp_custom";
    OBSDataAutoRelease settings = obs_service_get_settings(current);
    isLoading = true;

    if (!custom) {
        const QString stored = QString::fromUtf8(obs_data_get_string(settings, "service"));
        int index = ui->service->findText(stored, Qt::MatchExactly);
        if (index < 0 && !stored.isEmpty()) {
            ui->service->insertItem(1, stored);
            index = 1;
        }
        ui->service->setCurrentIndex(index >= 0 ? index : 1);
        ui->bandwidthTestEnable->setChecked(obs_data_get_bool(settings, "bwtest"));
        ui->twitchAddonDropdown->setCurrentIndex(int(config_get_int(main->GetProfileConfig(), "Twitch", "AddonChoice")));
    } else {
        ui->service->setCurrentIndex(0);
        ui->customServer->setText(QString::fromUtf8(obs_data_get_string(settings, "server")));
        ui->authUsername->setText(QString::fromUtf8(obs_data_get_string(settings, "username")));
        ui->authPw->setText(QString::fromUtf8(obs_data_get_string(settings, "password")));
        ui->useAuth->setChecked(obs_data_get_bool(settings, "use_auth"));
    }

    UpdateServerList();

    if (std::string(obs_service_get_type(current)) == "rtmp_common") {
        const QString url = QString::fromUtf8(obs_data_get_string(settings, "server"));
        int index = ui->server->findData(url);
        if (index < 0 && !url.isEmpty()) {
            ui->server->insertItem(0, url, url);
            index = 0;
        }
        ui->server->setCurrentIndex(index >= 0 ? index : 0);
    }

    ui->key->setText(QString::fromUtf8(obs_data_get_string(settings, "key")));
    lastService.clear();
    on_service_currentIndexChanged(ui->service->currentIndex());
    UpdateKeyLink();
    isLoading = false;
    stream1Dirty = false;
    setStreamPageEnabled();
}

namespace {

// The settings both the saved and the temporary service take from the page.
OBSDataAutoRelease serviceSettings(Ui_TVCBasicSettings *ui, bool custom)
{
    OBSDataAutoRelease settings = obs_data_create();
    if (custom) {
        obs_data_set_string(settings, "server", ui->customServer->text().toUtf8().constData());
    } else {
        obs_data_set_string(settings, "service", ui->service->currentText().toUtf8().constData());
        obs_data_set_string(settings, "server", ui->server->currentData().toString().toUtf8().constData());
    }
    return settings;
}

} // namespace

void TVCBasicSettings::saveStreamSettings()
{
    if (!main)
        return;
    const bool custom = ui->service->currentData().toInt() == kCustomData;
    const char *type = custom ? "rtmp_custom" : "rtmp_common";
    OBSDataAutoRelease hotkeys = obs_hotkeys_save_service(main->GetService());

    OBSDataAutoRelease settings = serviceSettings(ui.get(), custom);
    if (custom) {
        const bool useAuth = ui->useAuth->isChecked();
        obs_data_set_bool(settings, "use_auth", useAuth);
        if (useAuth) {
            obs_data_set_string(settings, "username", ui->authUsername->text().toUtf8().constData());
            obs_data_set_string(settings, "password", ui->authPw->text().toUtf8().constData());
        }
    }
    obs_data_set_bool(settings, "bwtest", ui->bandwidthTestEnable->isChecked());

    if (auth && std::string(auth->service()) == "Twitch") {
        config_t *profile = main->GetProfileConfig();
        const bool held = config_has_user_value(profile, "Twitch", "AddonChoice");
        const int before = int(config_get_int(profile, "Twitch", "AddonChoice"));
        const int choice = ui->twitchAddonDropdown->currentIndex();
        config_set_int(profile, "Twitch", "AddonChoice", choice);
        if (held && choice != before)
            forceAuthReload = true;
    }
    obs_data_set_string(settings, "key", ui->key->text().toUtf8().constData());

    OBSServiceAutoRelease created = obs_service_create(type, "default_service", settings, hotkeys);
    if (!created)
        return;
    main->SetService(created);
    main->SaveService();
    main->auth = auth;
    if (main->auth)
        main->auth->LoadUI();
}

obs_service_t *TVCBasicSettings::SpawnTempService()
{
    const bool custom = ui->service->currentData().toInt() == kCustomData;
    OBSDataAutoRelease settings = serviceSettings(ui.get(), custom);
    obs_data_set_string(settings, "key", ui->key->text().toUtf8().constData());
    return obs_service_create(custom ? "rtmp_custom" : "rtmp_common", "temp_service", settings, nullptr);
}
