#include "TVCBasicSettings.h"

#include "TVCBasic.h"
#include "TVCBasicSettingsForm.h"

#include <util/config-file.h>

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QVariant>

TVCBasicSettings::TVCBasicSettings(QWidget *parent, TVCDpiHelper dpiHelper)
    : TVCDialogView(parent, dpiHelper), ui(new Ui_TVCBasicSettings)
{
    setObjectName(QStringLiteral("TVCBasicSettings"));
    main = TVCBasic::Get();
    ui->setupUi(content());
    setCloseEventCallback([this](QCloseEvent *event) {
        onCloseEvent(event);
        return true;
    });
    connect(ui->buttonBox, &QDialogButtonBox::clicked, this, [this](QAbstractButton *button) {
        const QDialogButtonBox::ButtonRole role = ui->buttonBox->buttonRole(button);
        if (role == QDialogButtonBox::AcceptRole || role == QDialogButtonBox::ApplyRole) {
            if (!SaveSettings())
                return;
        } else if (role == QDialogButtonBox::RejectRole) {
            exitCode = 1;
        }
        generalDirty = stream1Dirty = outputsDirty = audioDirty = videoDirty = hotkeysDirty = advancedDirty = false;
        ui->buttonBox->button(QDialogButtonBox::Apply)->setEnabled(false);
        if (role == QDialogButtonBox::AcceptRole || role == QDialogButtonBox::RejectRole)
            done(exitCode);
    });
    ui->buttonBox->button(QDialogButtonBox::Apply)->setEnabled(false);
    LoadSettings(false);
}

TVCBasicSettings::~TVCBasicSettings() = default;

void TVCBasicSettings::LoadSettings(bool changedOnly)
{
    isLoading = true;
    if (!changedOnly || generalDirty)
        ReadGeneralPage();
    if (!changedOnly || outputsDirty)
        ReadOutputPage();
    if (!changedOnly || audioDirty)
        ReadAudioPage();
    if (!changedOnly || videoDirty)
        ReadVideoPage();
    if (!changedOnly || hotkeysDirty)
        ReadHotkeysPage(-1);
    if (!changedOnly || advancedDirty)
        ReadAdvancedPage();
    ReadSceneDisplayMethod();
}

bool TVCBasicSettings::SaveSettings()
{
    if (hotkeysDirty)
        WriteHotkeysPage();
    if (generalDirty)
        WriteGeneralPage();
    if (outputsDirty)
        WriteOutputPage();
    if (audioDirty)
        WriteAudioPage();
    if (videoDirty)
        WriteVideoPage();
    if (advancedDirty)
        WriteAdvancedPage();
    WriteSceneDisplayMethod();
    if (main)
        config_save_safe(main->GetProfileConfig(), "tmp", nullptr);
    return true;
}

bool TVCBasicSettings::AskToSaveChanges()
{
    return true;
}

void TVCBasicSettings::ResetAllSettings() {}

void TVCBasicSettings::SetCurrentPage(const QString &tab, const QString &group)
{
    setProperty("tab", tab);
    setProperty("group", group);
}

namespace {

void markChanged(QObject *sender)
{
    if (sender)
        sender->setProperty("changed", QVariant(true));
}

} // namespace

#define TVC_SETTINGS_CHANGE_SLOT(slot, flag)                                                 \
    void TVCBasicSettings::slot()                                                            \
    {                                                                                        \
        if (isLoading)                                                                       \
            return;                                                                          \
        flag = true;                                                                         \
        markChanged(sender());                                                               \
        ui->buttonBox->button(QDialogButtonBox::Apply)->setEnabled(true);                    \
    }

TVC_SETTINGS_CHANGE_SLOT(GeneralChanged, generalDirty)
TVC_SETTINGS_CHANGE_SLOT(Stream1Changed, stream1Dirty)
TVC_SETTINGS_CHANGE_SLOT(OutputsChanged, outputsDirty)
TVC_SETTINGS_CHANGE_SLOT(AudioChanged, audioDirty)
TVC_SETTINGS_CHANGE_SLOT(AudioChangedRestart, audioDirty)
TVC_SETTINGS_CHANGE_SLOT(HotkeysChanged, hotkeysDirty)
TVC_SETTINGS_CHANGE_SLOT(AdvancedChanged, advancedDirty)
TVC_SETTINGS_CHANGE_SLOT(AdvancedChangedRestart, advancedDirty)

#undef TVC_SETTINGS_CHANGE_SLOT

namespace {

void setRowIcon(QListWidget *list, int row, const QIcon &icon)
{
    if (QListWidgetItem *item = list ? list->item(row) : nullptr)
        item->setIcon(icon);
}

} // namespace

void TVCBasicSettings::SetGeneralIcon(QIcon icon)
{
    setRowIcon(ui->listWidget, 0, icon);
}
void TVCBasicSettings::SetStreamIcon(QIcon icon)
{
    setRowIcon(ui->listWidget, 1, icon);
}
void TVCBasicSettings::SetOutputIcon(QIcon icon)
{
    setRowIcon(ui->listWidget, 2, icon);
}
void TVCBasicSettings::SetAudioIcon(QIcon icon)
{
    setRowIcon(ui->listWidget, 3, icon);
}
void TVCBasicSettings::SetVideoIcon(QIcon icon)
{
    setRowIcon(ui->listWidget, 4, icon);
}
void TVCBasicSettings::SetHotkeysIcon(QIcon icon)
{
    setRowIcon(ui->listWidget, 5, icon);
}
void TVCBasicSettings::SetAdvancedIcon(QIcon icon)
{
    setRowIcon(ui->listWidget, 6, icon);
}

void TVCBasicSettings::onCloseEvent(QCloseEvent *) {}
