// The stream page's controls: service, server, key and the custom server's credentials.
#include "TVCBasicSettingsForm.h"

#include "TVCApplication.h"
#include "TVCComboBox.h"
#include "UrlPushButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Builds the controls of the stream page and ties them into nested layouts and stacks. Small
// helpers create a widget, give it its object name and hand it back, so that one expression can
// make, name and store it. setupStreamWidgets() then puts the service row on top and a two-page
// stack below it: a login page and a stream key page, which holds a second stack for the server.
// The code makes and arranges widgets only: it connects no signals, fills no lists and hides no
// rows. Qt's parent links own all that is made here.
template<typename W>
W *named(W *widget, const char *name)
{
    // Style sheets, findChild() and automatic slot connection look widgets up by this name, so a
    // changed name can break them without a build error.
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QString T(const char *key)
{
    return TVCApplication::LocaleText(key);
}

// A line edit with its show button beside it, in a widget of its own.
QWidget *secretRow(QWidget *parent, const char *rowName, QLineEdit *&edit, const char *editName, QPushButton *&button,
                   const char *buttonName)
{
    auto *row = named(new QWidget(parent), rowName);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // edit and button are references to the caller's pointers, so these assignments set the form's
    // own members: key and show in one call, authPw and authPwShow in the other.
    edit = named(new QLineEdit(row), editName);
    edit->setEchoMode(QLineEdit::Password);
    button = named(new QPushButton(T("Show"), row), buttonName);
    // The stretch of 1 gives the edit all the spare width, while the button keeps its natural
    // size.
    layout->addWidget(edit, 1);
    layout->addWidget(button);
    return row;
}

} // namespace

// Needs streamPage and streamPageLayout to exist already. Call it once per form: a second call
// would add a second set of controls and point the members at the new ones.
void Ui_TVCBasicSettings::setupStreamWidgets()
{
    topStreamLayout = new QVBoxLayout();
    topStreamLayout->setObjectName(QStringLiteral("topStreamLayout"));
    streamPageLayout->addLayout(topStreamLayout);

    // The service row lies outside the stack, so it stays visible whichever page the stack shows.
    auto *serviceRow = new QFormLayout();
    service = named(new TVCComboBox(streamPage), "service");
    serviceRow->addRow(named(new QLabel(T("Basic.AutoConfig.StreamPage.Service"), streamPage), "serviceLabel"), service);
    topStreamLayout->addLayout(serviceRow);

    // Pages are numbered in the order they are added: loginPage is 0 and streamKeyPage is 1. A
    // QStackedWidget shows its first page until told otherwise, so the login page is current when
    // this method returns.
    streamStackWidget = named(new QStackedWidget(streamPage), "streamStackWidget");
    loginPage = named(new QWidget(streamStackWidget), "loginPage");
    loginPageLayout = new QVBoxLayout(loginPage);
    loginPageLayout->setObjectName(QStringLiteral("loginPageLayout"));
    connectAccount = named(new QPushButton(T("Basic.AutoConfig.StreamPage.ConnectAccount"), loginPage), "connectAccount");
    useStreamKey = named(new QPushButton(T("Basic.AutoConfig.StreamPage.UseStreamKey"), loginPage), "useStreamKey");
    loginPageLayout->addWidget(connectAccount);
    loginPageLayout->addWidget(useStreamKey);
    streamStackWidget->addWidget(loginPage);

    streamKeyPage = named(new QWidget(streamStackWidget), "streamKeyPage");
    streamkeyPageLayout = new QFormLayout(streamKeyPage);
    streamkeyPageLayout->setObjectName(QStringLiteral("streamkeyPageLayout"));
    serverLabel = named(new QLabel(T("Basic.AutoConfig.StreamPage.Server"), streamKeyPage), "serverLabel");
    // Both kinds of server input share one form row and one label: page 0 holds the server combo
    // box, page 1 the free text edit. Swapping the two addWidget() calls would swap these indexes.
    serverStackedWidget = named(new QStackedWidget(streamKeyPage), "serverStackedWidget");
    servicePage = named(new QWidget(serverStackedWidget), "servicePage");
    auto *serviceLayout = new QHBoxLayout(servicePage);
    serviceLayout->setContentsMargins(0, 0, 0, 0);
    server = named(new TVCComboBox(servicePage), "server");
    serviceLayout->addWidget(server);
    serverStackedWidget->addWidget(servicePage);
    customPage = named(new QWidget(serverStackedWidget), "customPage");
    auto *customLayout = new QHBoxLayout(customPage);
    customLayout->setContentsMargins(0, 0, 0, 0);
    customServer = named(new QLineEdit(customPage), "customServer");
    customLayout->addWidget(customServer);
    serverStackedWidget->addWidget(customPage);
    streamkeyPageLayout->addRow(serverLabel, serverStackedWidget);

    streamKeyLabel = named(new QLabel(T("Basic.AutoConfig.StreamPage.StreamKey"), streamKeyPage), "streamKeyLabel");
    streamKeyWidget = secretRow(streamKeyPage, "streamKeyWidget", key, "key", show, "show");
    streamkeyPageLayout->addRow(streamKeyLabel, streamKeyWidget);
    getStreamKeyButton = named(new UrlPushButton(streamKeyPage), "getStreamKeyButton");
    getStreamKeyButton->setText(T("Basic.AutoConfig.StreamPage.GetStreamKey"));
    // The empty label text keeps the button in the field column, lined up with the edits above it.
    streamkeyPageLayout->addRow(QString(), getStreamKeyButton);
    connectAccount2 = named(new QPushButton(T("Basic.AutoConfig.StreamPage.ConnectAccount"), streamKeyPage), "connectAccount2");
    disconnectAccount = named(new QPushButton(T("Basic.AutoConfig.StreamPage.DisconnectAccount"), streamKeyPage), "disconnectAccount");
    // The connect button takes the label column and the disconnect button the field column, so
    // both stand in one row.
    streamkeyPageLayout->addRow(connectAccount2, disconnectAccount);
    bandwidthTestEnable = named(new QCheckBox(T("Basic.Settings.Stream.BandwidthTestMode"), streamKeyPage), "bandwidthTestEnable");
    streamkeyPageLayout->addRow(QString(), bandwidthTestEnable);
    useAuth = named(new QCheckBox(T("Basic.Settings.Stream.Custom.UseAuthentication"), streamKeyPage), "useAuth");
    streamkeyPageLayout->addRow(QString(), useAuth);
    authUsernameLabel = named(new QLabel(T("Basic.Settings.Stream.Custom.Username"), streamKeyPage), "authUsernameLabel");
    authUsername = named(new QLineEdit(streamKeyPage), "authUsername");
    streamkeyPageLayout->addRow(authUsernameLabel, authUsername);
    authPwLabel = named(new QLabel(T("Basic.Settings.Stream.Custom.Password"), streamKeyPage), "authPwLabel");
    authPwWidget = secretRow(streamKeyPage, "authPwWidget", authPw, "authPw", authPwShow, "authPwShow");
    streamkeyPageLayout->addRow(authPwLabel, authPwWidget);
    twitchAddonLabel = named(new QLabel(T("Basic.Settings.Stream.TTVAddon"), streamKeyPage), "twitchAddonLabel");
    twitchAddonDropdown = named(new TVCComboBox(streamKeyPage), "twitchAddonDropdown");
    streamkeyPageLayout->addRow(twitchAddonLabel, twitchAddonDropdown);
    streamStackWidget->addWidget(streamKeyPage);
    topStreamLayout->addWidget(streamStackWidget);
}
