#include "TVCRtmpChannelView.h"

#include "ChannelCommonFunctions.h"
#include "ChannelUiStep.h"
#include "ResolutionGuidePage.h"
#include "TVCChannelDataAPI.h"
#include "TVCComboBox.h"
#include "TVCLiveInfoBase.h"
#include "TVCThemeManager.h"
#include "channel-data.h"
#include "frontkit-channels.h"
#include "frontkit.h"
#include "log-setup.h"
#include "link-opener.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QReadLocker>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QUrl>
#include <QVariant>
#include <QVBoxLayout>

using namespace channel_data;
using namespace ChannelData;

namespace {

const char kModule[] = "Channels";
const QString kCustomRtmp = QStringLiteral("Custom RTMP");
constexpr int kNameMaxLength = 20;

QString formText(const char *key)
{
    return QCoreApplication::translate("RtmpChannelView", key);
}

// The number suffix of a unique name; process-wide, back to 1 after each check.
int uniqueNameCounter = 1;

} // namespace

struct TVCRtmpChannelView::Form {
    QFrame *menuFrame = nullptr;
    QLabel *titleLabel = nullptr;
    QFrame *categoryFrame = nullptr;
    QLabel *categoryLabel = nullptr;
    QLabel *platformLabel = nullptr;
    QLabel *mustBeLabel = nullptr;
    QLabel *mustBeLabelStreamKey = nullptr;
    QLabel *nameMustbeLabel = nullptr;
    QLabel *streamKeyLabel = nullptr;
    QPushButton *openLink = nullptr;
    QLabel *nameLabel = nullptr;
    QLabel *userIDLabel = nullptr;
    QLabel *userPasswordLabel = nullptr;
    TVCComboBox *platformCombbox = nullptr;
    QLineEdit *rtmpUrlEdit = nullptr;
    QFrame *streamKeyComplexEditor = nullptr;
    QLineEdit *streamKeyEdit = nullptr;
    QPushButton *streamKeyVisible = nullptr;
    QLineEdit *nameEdit = nullptr;
    QLineEdit *userIDEdit = nullptr;
    QFrame *passwordComplexEditor = nullptr;
    QLineEdit *userPasswordEdit = nullptr;
    QPushButton *passwordVisible = nullptr;
    QPushButton *saveBtn = nullptr;
    QPushButton *cancelBtn = nullptr;
};

namespace {

template<typename T> T *named(QWidget *parent, const char *name)
{
    auto *widget = new T(parent);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QFrame *secretEditor(QWidget *parent, const char *frameName, QLineEdit *&edit, const char *editName,
                     QPushButton *&visible, const char *buttonName)
{
    auto *frame = named<QFrame>(parent, frameName);
    frame->setFocusPolicy(Qt::StrongFocus);
    frame->setProperty("isFocus", false);
    auto *layout = new QHBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    edit = named<QLineEdit>(frame, editName);
    edit->setFocusPolicy(Qt::StrongFocus);
    edit->setEchoMode(QLineEdit::Password);
    layout->addWidget(edit, 1);
    visible = named<QPushButton>(frame, buttonName);
    visible->setCheckable(true);
    visible->setChecked(true);
    visible->setFocusPolicy(Qt::NoFocus);
    visible->setAutoDefault(false);
    layout->addWidget(visible);
    return frame;
}

} // namespace

TVCRtmpChannelView::TVCRtmpChannelView(const QVariantMap &record, QWidget *parent)
    : TVCDialogView(parent, TVCDpiHelper()), ui(new Form), channelData(record)
{
    TVCDpiHelper dpiHelper;
    dpiHelper.setCss(this, {TVCThemeManager::CssIndex(67)});
    setupForm();
    setHasCaption(false);
    setIsMoveInContent(true);
    QMetaObject::connectSlotsByName(this);

    QFrame *resolution = createResolutionButtonsFrame(this);
    ui->categoryFrame->layout()->addWidget(resolution);
    ui->categoryFrame->layout()->setAlignment(resolution, Qt::AlignRight);
    if (auto *button = resolution->findChild<QAbstractButton *>(QStringLiteral("ToResolutionBtn")))
        connect(button, &QAbstractButton::clicked, this,
                [this]() { ResolutionGuidePage::onResolutionButtonClicked(this); });

    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    retranslate();
    presetRtmpUrls = TVCChannelDataAPI::getInstance()->getPresetRtmpUrls();
    presetRtmpNames = TVCChannelDataAPI::getInstance()->getPresetRtmpNames();
    fillDestinations();
    ui->userPasswordEdit->installEventFilter(this);
    ui->streamKeyEdit->installEventFilter(this);
    ui->nameEdit->installEventFilter(this);
    for (QLineEdit *edit : {ui->nameEdit, ui->streamKeyEdit, ui->rtmpUrlEdit, ui->userIDEdit, ui->userPasswordEdit})
        connect(edit, &QLineEdit::textEdited, this, &TVCRtmpChannelView::updateSaveBtnAvailable);

    if (getInfo(channelData, g_isUpdated, false))
        loadRecord();

    dpiHelper.notifyDpiChanged(this, [this](double, double, bool firstShow) {
        // The sheet of this DPI may need more room than the form had: every row shows whole.
        QMetaObject::invokeMethod(this, [this]() { resize(size().expandedTo(sizeHint())); }, Qt::QueuedConnection);
        if (!firstShow)
            return;
        QMetaObject::invokeMethod(this, [this]() {
            tvc_flush_style(ui->userIDEdit);
            tvc_flush_style(ui->userPasswordEdit);
        }, Qt::QueuedConnection);
    });
    updateSaveBtnAvailable();
    // The theme's fonts may need more room than the form's first size.
    resize(size().expandedTo(sizeHint()));
}

TVCRtmpChannelView::~TVCRtmpChannelView()
{
    delete ui;
}

void TVCRtmpChannelView::setupForm()
{
    QWidget *body = content();
    body->setObjectName(QStringLiteral("RtmpChannelView"));
    resize(556, 304);
    auto *top = new QVBoxLayout(body);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);

    ui->menuFrame = named<QFrame>(body, "MenuFrame");
    ui->menuFrame->setMinimumHeight(50);
    auto *menuLayout = new QHBoxLayout(ui->menuFrame);
    ui->titleLabel = named<QLabel>(ui->menuFrame, "TitleLabel");
    menuLayout->addWidget(ui->titleLabel);
    top->addWidget(ui->menuFrame);

    ui->categoryFrame = named<QFrame>(body, "CategoryFrame");
    auto *categoryLayout = new QHBoxLayout(ui->categoryFrame);
    ui->categoryLabel = named<QLabel>(ui->categoryFrame, "CategoryLabel");
    categoryLayout->addWidget(ui->categoryLabel);
    categoryLayout->addStretch(1);
    top->addWidget(ui->categoryFrame);

    auto *editArea = named<QFrame>(body, "EditAreaFrame");
    auto *editLayout = new QHBoxLayout(editArea);
    auto *left = named<QFrame>(editArea, "LeftFrame");
    auto *right = named<QFrame>(editArea, "RightFrame");
    auto *leftLayout = new QVBoxLayout(left);
    auto *rightLayout = new QVBoxLayout(right);
    for (QVBoxLayout *column : {leftLayout, rightLayout}) {
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
    }
    editLayout->addWidget(left);
    editLayout->addWidget(right, 1);

    // Label rows and field rows share one height, so both columns line up.
    constexpr int kRowHeight = 32;
    auto addLabel = [&](QLabel *label, QLabel *mark) {
        auto *row = new QWidget(left);
        row->setFixedHeight(kRowHeight);
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        if (label) {
            label->setParent(row);
            rowLayout->addWidget(label);
        }
        if (mark) {
            mark->setParent(row);
            rowLayout->addWidget(mark);
        }
        rowLayout->addStretch(1);
        leftLayout->addWidget(row);
    };
    ui->platformLabel = named<QLabel>(left, "PlatformLabel");
    ui->mustBeLabel = named<QLabel>(left, "MustBeLabel");
    // The destination row has no label of its own: the category label heads it.
    addLabel(nullptr, nullptr);
    addLabel(ui->platformLabel, ui->mustBeLabel);
    ui->streamKeyLabel = named<QLabel>(left, "StreamKeyLabel");
    ui->mustBeLabelStreamKey = named<QLabel>(left, "MustBeLabelStreamKey");
    addLabel(ui->streamKeyLabel, ui->mustBeLabelStreamKey);
    ui->nameLabel = named<QLabel>(left, "NameLabel");
    ui->nameMustbeLabel = named<QLabel>(left, "NameMustbeLabel");
    addLabel(ui->nameLabel, ui->nameMustbeLabel);
    ui->userIDLabel = named<QLabel>(left, "UserIDLabel");
    addLabel(ui->userIDLabel, nullptr);
    ui->userPasswordLabel = named<QLabel>(left, "UserPasswordLabel");
    addLabel(ui->userPasswordLabel, nullptr);
    leftLayout->addStretch(1);

    ui->platformCombbox = named<TVCComboBox>(right, "PlatformCombbox");
    ui->platformCombbox->setMaxVisibleItems(6);
    rightLayout->addWidget(ui->platformCombbox);
    ui->rtmpUrlEdit = named<QLineEdit>(right, "RTMPUrlEdit");
    ui->rtmpUrlEdit->setEnabled(false);
    ui->rtmpUrlEdit->setMaxLength(1000);
    rightLayout->addWidget(ui->rtmpUrlEdit);
    auto *keyRow = new QHBoxLayout;
    ui->streamKeyComplexEditor = secretEditor(right, "StreamKeyComplexEditor", ui->streamKeyEdit, "StreamKeyEdit",
                                              ui->streamKeyVisible, "StreamKeyVisible");
    keyRow->addWidget(ui->streamKeyComplexEditor, 1);
    ui->openLink = named<QPushButton>(right, "OpenLink");
    ui->openLink->setFocusPolicy(Qt::NoFocus);
    ui->openLink->setAutoDefault(false);
    keyRow->addWidget(ui->openLink);
    rightLayout->addLayout(keyRow);
    ui->nameEdit = named<QLineEdit>(right, "NameEdit");
    ui->nameEdit->setMaxLength(kNameMaxLength);
    rightLayout->addWidget(ui->nameEdit);
    ui->userIDEdit = named<QLineEdit>(right, "UserIDEdit");
    ui->userIDEdit->setMaxLength(100);
    rightLayout->addWidget(ui->userIDEdit);
    ui->passwordComplexEditor = secretEditor(right, "PasswordComplexEditor", ui->userPasswordEdit,
                                             "UserPasswordEdit", ui->passwordVisible, "PasswordVisible");
    rightLayout->addWidget(ui->passwordComplexEditor);
    rightLayout->addStretch(1);
    for (QWidget *field : std::initializer_list<QWidget *>{ui->platformCombbox, ui->rtmpUrlEdit, ui->streamKeyComplexEditor,
                                                          ui->openLink, ui->nameEdit, ui->userIDEdit,
                                                          ui->passwordComplexEditor})
        field->setFixedHeight(kRowHeight);
    top->addWidget(editArea, 1);

    auto *buttons = named<QFrame>(body, "ButtonsFrame");
    auto *buttonsLayout = new QHBoxLayout(buttons);
    buttonsLayout->addStretch(1);
    ui->saveBtn = named<QPushButton>(buttons, "SaveBtn");
    ui->saveBtn->setEnabled(false);
    buttonsLayout->addWidget(ui->saveBtn);
    ui->cancelBtn = named<QPushButton>(buttons, "CancelBtn");
    buttonsLayout->addWidget(ui->cancelBtn);
    buttonsLayout->addStretch(1);
    top->addWidget(buttons);
}

void TVCRtmpChannelView::retranslate()
{
    setWindowTitle(formText("Dialog"));
    ui->titleLabel->setText(isEdit ? tr("Channels.RTMPEdit") : formText("Channels.RTMPadd.titlebar"));
    ui->categoryLabel->setText(formText("Channels.RTMadd.Catogry"));
    ui->platformLabel->setText(formText("setting.channel.rtmp.url"));
    for (QLabel *mark : {ui->mustBeLabel, ui->mustBeLabelStreamKey, ui->nameMustbeLabel})
        mark->setText(QStringLiteral("*"));
    ui->streamKeyLabel->setText(formText("setting.channel.rtmp.streamkey"));
    ui->openLink->setText(formText("Channels.Open"));
    ui->nameLabel->setText(formText("setting.channel.rtmp.name"));
    ui->userIDLabel->setText(formText("setting.channel.rtmp.id"));
    ui->userPasswordLabel->setText(formText("password"));
    // The eye buttons show only their icon: an empty text in the locale file would end
    // libobs's reading of it there.
    ui->streamKeyVisible->setText(QString());
    ui->passwordVisible->setText(QString());
    ui->saveBtn->setText(formText("Save"));
    ui->cancelBtn->setText(formText("Cancel"));
    ui->userIDEdit->setPlaceholderText(tr("Channels.Optional"));
    ui->userPasswordEdit->setPlaceholderText(tr("Channels.Optional"));
}

void TVCRtmpChannelView::fillDestinations()
{
    TVCComboBox *combo = ui->platformCombbox;
    combo->addItem(tr("Channels.select"));
    combo->addItems(presetRtmpNames);
    combo->addItem(tr("Channels.UserInput"));
    if (auto *list = qobject_cast<QListView *>(combo->view()))
        list->setRowHidden(0, true);
}

void TVCRtmpChannelView::loadRecord()
{
    isEdit = true;
    selectStoredDestination();
    ui->titleLabel->setText(tr("Channels.RTMPEdit"));
    ui->nameEdit->setText(getInfo(channelData, g_nickName));
    ui->nameEdit->setModified(true);
    ui->rtmpUrlEdit->setEnabled(false);
    {
        // The destination of a stored channel is fixed: its address must not re-guess it.
        const QSignalBlocker blocker(ui->rtmpUrlEdit);
        ui->rtmpUrlEdit->setText(getInfo(channelData, g_channelRtmpUrl));
    }
    ui->streamKeyEdit->setText(getInfo(channelData, g_streamKey));
    ui->userIDEdit->setText(getInfo(channelData, g_rtmpUserID));
    ui->userPasswordEdit->setText(getInfo(channelData, g_password));
    ResolutionGuidePage::checkResolutionForChannel(this, getInfo(channelData, g_channelUUID));
}

void TVCRtmpChannelView::selectStoredDestination()
{
    TVCComboBox *combo = ui->platformCombbox;
    const int found = combo->findText(getInfo(channelData, g_channelName), Qt::MatchContains);
    {
        const QSignalBlocker blocker(combo);
        combo->setCurrentIndex(found >= 0 ? found : combo->count() - 1);
    }
    combo->setEnabled(false);
}

bool TVCRtmpChannelView::isPresetIndex(int index) const
{
    return index > 0 && index < ui->platformCombbox->count() - 1;
}

QVariantMap TVCRtmpChannelView::getChannelData() const
{
    QVariantMap record = channelData;
    record[g_nickName] = ui->nameEdit->text();
    record[g_channelRtmpUrl] = ui->rtmpUrlEdit->text().trimmed();
    record[g_streamKey] = ui->streamKeyEdit->text();
    const int index = ui->platformCombbox->currentIndex();
    record[g_channelName] = isPresetIndex(index) ? ui->platformCombbox->currentText() : kCustomRtmp;
    record[g_rtmpUserID] = ui->userIDEdit->text();
    record[g_password] = ui->userPasswordEdit->text();
    return record;
}

bool TVCRtmpChannelView::isModified() const
{
    return getChannelData() != channelData;
}

bool TVCRtmpChannelView::isInfoValid()
{
    static const QRegularExpression lineBreaks(QStringLiteral("[\r\n]"));
    QString name = ui->nameEdit->text();
    if (name.contains(lineBreaks)) {
        const int cursor = ui->nameEdit->cursorPosition();
        name.remove(lineBreaks);
        const QSignalBlocker blocker(ui->nameEdit);
        const bool modified = ui->nameEdit->isModified();
        ui->nameEdit->setText(name);
        ui->nameEdit->setModified(modified);
        ui->nameEdit->setCursorPosition(qMin(cursor, name.size()));
    }
    return !name.isEmpty() && !ui->rtmpUrlEdit->text().isEmpty() && !ui->streamKeyEdit->text().isEmpty()
           && isRtmpUrlValid();
}

bool TVCRtmpChannelView::isRtmpUrlValid() const
{
    static const QRegularExpression rtmp(QStringLiteral("^rtmp[s]?://\\w+"),
                                         QRegularExpression::CaseInsensitiveOption);
    return rtmp.match(ui->rtmpUrlEdit->text().trimmed()).hasMatch();
}

void TVCRtmpChannelView::updateSaveBtnAvailable()
{
    ui->saveBtn->setEnabled(isInfoValid());
}

void TVCRtmpChannelView::on_SaveBtn_clicked()
{
    channelUiStep(this, QStringLiteral("save clicked"));
    {
        const QSignalBlocker blocker(ui->nameEdit);
        makeNameUnique();
    }
    if (isModified())
        accept();
    else
        reject();
}

void TVCRtmpChannelView::makeNameUnique()
{
    static const QRegularExpression numberSuffix(QStringLiteral("(-\\d+$)"));
    TVCChannelDataAPI *store = TVCChannelDataAPI::getInstance();
    const QString ownUuid = getInfo(channelData, g_channelUUID);
    for (;;) {
        const QString name = ui->nameEdit->text();
        bool taken = false;
        {
            QReadLocker locker(&store->channelsLock);
            const TVCChannelDataAPI::ChannelsMap all = store->getAllChannelInfo();
            for (const QVariantMap &info : all) {
                if (isEdit && getInfo(info, g_channelUUID) == ownUuid)
                    continue;
                if (getInfo(info, g_nickName) == name) {
                    taken = true;
                    break;
                }
            }
        }
        if (!taken)
            break;
        const QString candidate = QString(name).remove(numberSuffix) + QLatin1Char('-')
                                  + QString::number(uniqueNameCounter);
        if (candidate.size() > ui->nameEdit->maxLength())
            break;
        ui->nameEdit->setText(candidate);
        ++uniqueNameCounter;
    }
    uniqueNameCounter = 1;
}

void TVCRtmpChannelView::on_CancelBtn_clicked()
{
    channelUiStep(this, QStringLiteral("cancle clicked"));
    reject();
}

void TVCRtmpChannelView::on_StreamKeyVisible_toggled(bool checked)
{
    channelUiStep(this, QStringLiteral("StreamKeyVisible clicked"));
    ui->streamKeyEdit->setEchoMode(checked ? QLineEdit::Password : QLineEdit::Normal);
}

void TVCRtmpChannelView::on_PasswordVisible_toggled(bool checked)
{
    channelUiStep(this, QStringLiteral("PasswordVisible clicked"));
    ui->userPasswordEdit->setEchoMode(checked ? QLineEdit::Password : QLineEdit::Normal);
}

void TVCRtmpChannelView::on_RTMPUrlEdit_textChanged(const QString &text)
{
    TVCComboBox *combo = ui->platformCombbox;
    if (combo->currentIndex() == 0) {
        const QSignalBlocker blocker(combo);
        combo->setCurrentIndex(combo->count() - 1);
    }
    QString guessed = guessPlatformFromRTMP(text.trimmed());
    if (guessed == QLatin1String("CIRKLO") || guessed == QLatin1String("Tova")) {
        guessed = kCustomRtmp;
    } else {
        const QSignalBlocker blocker(combo);
        if (guessed == kCustomRtmp)
            combo->setCurrentIndex(combo->count() - 1);
        else
            combo->setCurrentText(guessed);
    }
    if (ui->nameEdit->text().isEmpty() || !ui->nameEdit->isModified()) {
        const QSignalBlocker blocker(ui->nameEdit);
        ui->nameEdit->setText(guessed);
        ui->nameEdit->setModified(false);
    }
    updateSaveBtnAvailable();
}

void TVCRtmpChannelView::on_PlatformCombbox_currentIndexChanged(const QString &text)
{
    channelUiStep(this, QStringLiteral("PlatformCombbox clicked to:") + text);
    ResolutionGuidePage::showTipForPlatform(this, text, 3);
    const int index = ui->platformCombbox->currentIndex();
    if (isPresetIndex(index)) {
        ui->rtmpUrlEdit->setEnabled(false);
        if (ui->nameEdit->text().isEmpty() || !ui->nameEdit->isModified()) {
            const QSignalBlocker blocker(ui->nameEdit);
            ui->nameEdit->setText(text);
            ui->nameEdit->setModified(false);
        }
        if (presetRtmpUrls.contains(text)) {
            const QSignalBlocker blocker(ui->rtmpUrlEdit);
            ui->rtmpUrlEdit->setText(presetRtmpUrls.value(text));
            ui->rtmpUrlEdit->setModified(false);
        }
    } else {
        ui->rtmpUrlEdit->setEnabled(true);
        if (!ui->rtmpUrlEdit->isModified()) {
            const QSignalBlocker blocker(ui->rtmpUrlEdit);
            ui->rtmpUrlEdit->clear();
        }
        if (!ui->nameEdit->isModified()) {
            const QSignalBlocker blocker(ui->nameEdit);
            if (index == 0)
                ui->nameEdit->clear();
            else
                ui->nameEdit->setText(kCustomRtmp);
        }
    }
    updateSaveBtnAvailable();
}

void TVCRtmpChannelView::on_OpenLink_clicked()
{
    channelUiStep(this, QStringLiteral("open link clicked"));
    const QString address = tvc_is_match_current_language(QStringLiteral("ko-KR"))
                                ? TVCNetUrlValues::g_streamKeyTalvoHelperKr_ACT()
                                : TVCNetUrlValues::g_streamKeyTalvoHelperEn_ACT();
    if (!tvc_open_web_link(address, kModule))
        TVC_ERROR(kModule, "Channels: failed to open the stream key help page");
}

bool TVCRtmpChannelView::eventFilter(QObject *watched, QEvent *event)
{
    // A name the dialog filled in from the address is a suggestion: what the user types or
    // pastes takes its place instead of joining it.
    if (watched == ui->nameEdit && event->type() == QEvent::KeyPress && !ui->nameEdit->isModified()
        && !ui->nameEdit->text().isEmpty()) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool typed = !key->text().isEmpty() && key->text().at(0).isPrint()
                           && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        if (typed || key->matches(QKeySequence::Paste)) {
            const QSignalBlocker blocker(ui->nameEdit);
            ui->nameEdit->clear();
        }
        return false;
    }
    if (watched == ui->streamKeyEdit || watched == ui->userPasswordEdit) {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
            auto *frame = static_cast<QWidget *>(watched)->parentWidget();
            frame->setProperty("isFocus", event->type() == QEvent::FocusIn);
            refreshStyle(frame);
        }
        return false;
    }
    return TVCDialogView::eventFilter(watched, event);
}

void TVCRtmpChannelView::changeEvent(QEvent *event)
{
    TVCDialogView::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}
