/*
 * Builds the widgets of four wizard pages in plain Qt code. Each setupUi creates its widgets
 * through one helper that gives them a parent and an object name, then sets captions, starting
 * values and layouts and leaves the widgets in the form's public pointers. Qt's parent chain owns
 * the widgets, so the forms own nothing. The combo boxes are left empty and no clicks or changes
 * are connected to page code here. The order in which pages enter a stacked widget matters, since
 * it fixes the index by which the stream page selects them.
 */
#include "AutoConfigForms.h"

#include "TVCApplication.h"
#include "TVCSpinBox.h"
#include "link-opener.h"

#include <QHBoxLayout>
#include <QWizardPage>

namespace {

// Takes a locale key, not display text: editing a literal passed here changes which entry is
// looked up.
QString text(const char *key)
{
    return TVCApplication::LocaleText(key);
}

// Creates a T already parented, so Qt deletes it together with its parent. T needs a constructor
// that takes just the parent. Parenting does not place the widget; the caller still has to add it
// to a layout.
template<typename T> T *named(QWidget *parent, const char *name)
{
    auto *widget = new T(parent);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

} // namespace

void Ui_AutoConfigStartPage::setupUi(QWizardPage *page)
{
    auto *layout = new QVBoxLayout(page);
    prioritizeStreaming = named<QRadioButton>(page, "prioritizeStreaming");
    prioritizeStreaming->setText(text("Basic.AutoConfig.StartPage.PrioritizeStreaming"));
    // Radio buttons with the same parent exclude each other, so ticking this one makes sure a
    // choice exists from the start, and picking the other clears it.
    prioritizeStreaming->setChecked(true);
    prioritizeRecording = named<QRadioButton>(page, "prioritizeRecording");
    prioritizeRecording->setText(text("Basic.AutoConfig.StartPage.PrioritizeRecording"));
    layout->addWidget(prioritizeStreaming);
    layout->addWidget(prioritizeRecording);
    layout->addStretch();
}

void Ui_AutoConfigVideoPage::setupUi(QWizardPage *page)
{
    auto *layout = new QVBoxLayout(page);
    auto *form = new QFormLayout;
    canvasResLabel = named<QLabel>(page, "canvasResLabel");
    canvasResLabel->setText(text("Basic.Settings.Video.BaseResolution"));
    canvasRes = named<QComboBox>(page, "canvasRes");
    fpsLabel = named<QLabel>(page, "fpsLabel");
    fpsLabel->setText(text("Basic.Settings.Video.FPS"));
    fps = named<QComboBox>(page, "fps");
    form->addRow(canvasResLabel, canvasRes);
    form->addRow(fpsLabel, fps);
    warningLabel = named<QLabel>(page, "warningLabel");
    warningLabel->setText(text("Basic.AutoConfig.VideoPage.CanvasExplanation"));
    // Unwrapped, the explanation would stay on one line and push up the minimum width of the page.
    warningLabel->setWordWrap(true);
    layout->addLayout(form);
    layout->addWidget(warningLabel);
    layout->addStretch();
}

// Builds two nested stacks: the outer one switches between login and stream key, the inner one
// between a server list and a typed server address. Child widgets are made first and the pages
// join their stacks afterwards.
void Ui_AutoConfigStreamPage::setupUi(QWizardPage *page)
{
    topLayout = new QVBoxLayout(page);
    auto *serviceRow = new QHBoxLayout;
    serviceLabel = named<QLabel>(page, "serviceLabel");
    serviceLabel->setText(text("Basic.AutoConfig.StreamPage.Service"));
    service = named<QComboBox>(page, "service");
    serviceRow->addWidget(serviceLabel);
    // The stretch of 1 gives the spare width to the combo box and leaves the label at its natural
    // size.
    serviceRow->addWidget(service, 1);
    topLayout->addLayout(serviceRow);

    stackedWidget = named<QStackedWidget>(page, "stackedWidget");
    // Having the stack as parent does not make this a page of it; the addWidget calls at the end
    // do that.
    loginPage = named<QWidget>(stackedWidget, "loginPage");
    loginPageLayout = new QVBoxLayout(loginPage);
    connectAccount = named<QPushButton>(loginPage, "connectAccount");
    connectAccount->setText(text("Basic.AutoConfig.StreamPage.ConnectAccount"));
    useStreamKey = named<QPushButton>(loginPage, "useStreamKey");
    useStreamKey->setText(text("Basic.AutoConfig.StreamPage.UseStreamKey"));
    loginPageLayout->addWidget(connectAccount);
    loginPageLayout->addWidget(useStreamKey);
    loginPageLayout->addStretch();

    streamkeyPage = named<QWidget>(stackedWidget, "streamkeyPage");
    formLayout = new QFormLayout(streamkeyPage);
    // The server label and its stack get no form row here. ServiceChanged on the stream page
    // inserts them as row 0 when they are needed and takes them out again.
    serverLabel = named<QLabel>(streamkeyPage, "serverLabel");
    serverLabel->setText(text("Basic.AutoConfig.StreamPage.Server"));
    serverStackedWidget = named<QStackedWidget>(streamkeyPage, "serverStackedWidget");
    servicePage = named<QWidget>(serverStackedWidget, "servicePage");
    auto *serviceLayout = new QHBoxLayout(servicePage);
    // Zero margins keep the nested field in line with the other fields of the form.
    serviceLayout->setContentsMargins(0, 0, 0, 0);
    server = named<QComboBox>(servicePage, "server");
    serviceLayout->addWidget(server);
    customPage = named<QWidget>(serverStackedWidget, "customPage");
    auto *customLayout = new QHBoxLayout(customPage);
    customLayout->setContentsMargins(0, 0, 0, 0);
    customServer = named<QLineEdit>(customPage, "customServer");
    customLayout->addWidget(customServer);
    // Index 0 is the server list and index 1 the typed address; ServiceChanged relies on this
    // order.
    serverStackedWidget->addWidget(servicePage);
    serverStackedWidget->addWidget(customPage);
    serverStackedWidget->setCurrentIndex(1);
    // Maximum makes the size hint the upper limit for the height, so the stack does not stretch.
    serverStackedWidget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);

    streamKeyLabel = named<QLabel>(streamkeyPage, "streamKeyLabel");
    // The label has no text yet: UpdateKeyLink sets it and, for some services, adds a link to it.
    tvc_open_label_links(streamKeyLabel, "main/autoconfig");
    streamKeyWidget = named<QWidget>(streamkeyPage, "streamKeyWidget");
    auto *keyLayout = new QHBoxLayout(streamKeyWidget);
    keyLayout->setContentsMargins(0, 0, 0, 0);
    key = named<QLineEdit>(streamKeyWidget, "key");
    key->setEchoMode(QLineEdit::Password);
    show = named<QPushButton>(streamKeyWidget, "show");
    show->setText(text("Show"));
    keyLayout->addWidget(key, 1);
    keyLayout->addWidget(show);
    formLayout->addRow(streamKeyLabel, streamKeyWidget);

    bitrateLabel = named<QLabel>(streamkeyPage, "bitrateLabel");
    bitrateLabel->setText(text("Basic.Settings.Output.VideoBitrate"));
    bitrate = named<TVCSpinBox>(streamkeyPage, "bitrate");
    // The range comes before the value because a spin box clamps to the range in force. With
    // QSpinBox's default of 0 to 99, setting 2500 first would give 99, which the new range would
    // then raise to 500.
    bitrate->setRange(500, 10000);
    bitrate->setValue(2500);
    formLayout->addRow(bitrateLabel, bitrate);
    preferHardware = named<QCheckBox>(streamkeyPage, "preferHardware");
    preferHardware->setText(text("Basic.AutoConfig.StreamPage.PreferHardwareEncoding"));
    preferHardware->setToolTip(text("Basic.AutoConfig.StreamPage.PreferHardwareEncoding.ToolTip"));
    preferHardware->setChecked(true);
    // A null label leaves the label column empty, so the box lines up with the fields above it.
    formLayout->addRow(nullptr, preferHardware);
    doBandwidthTest = named<QCheckBox>(streamkeyPage, "doBandwidthTest");
    doBandwidthTest->setText(text("Basic.AutoConfig.StreamPage.PerformBandwidthTest"));
    doBandwidthTest->setChecked(true);
    formLayout->addRow(nullptr, doBandwidthTest);
    region = named<QGroupBox>(streamkeyPage, "region");
    region->setTitle(text("BandwidthTest.Region"));
    auto *regionLayout = new QVBoxLayout(region);
    // The region boxes start unticked, so while the region filter is on the stream page stays
    // incomplete until one is ticked.
    regionUS = named<QCheckBox>(region, "regionUS");
    regionUS->setText(text("BandwidthTest.Region.US"));
    regionEU = named<QCheckBox>(region, "regionEU");
    regionEU->setText(text("BandwidthTest.Region.EU"));
    regionAsia = named<QCheckBox>(region, "regionAsia");
    regionAsia->setText(text("BandwidthTest.Region.Asia"));
    regionOther = named<QCheckBox>(region, "regionOther");
    regionOther->setText(text("BandwidthTest.Region.Other"));
    for (QCheckBox *box : {regionUS, regionEU, regionAsia, regionOther})
        regionLayout->addWidget(box);
    formLayout->addRow(nullptr, region);
    connectAccount2 = named<QPushButton>(streamkeyPage, "connectAccount2");
    connectAccount2->setText(text("Basic.AutoConfig.StreamPage.ConnectAccount"));
    formLayout->addRow(nullptr, connectAccount2);
    disconnectAccount = named<QPushButton>(streamkeyPage, "disconnectAccount");
    disconnectAccount->setText(text("Basic.AutoConfig.StreamPage.DisconnectAccount"));
    formLayout->addRow(nullptr, disconnectAccount);

    // Index 0 is the login page and index 1 the stream key page; the stream page's code tests and
    // sets these numbers directly.
    stackedWidget->addWidget(loginPage);
    stackedWidget->addWidget(streamkeyPage);
    // The key page is the starting page, and it stays in front where no browser is available for a
    // login.
    stackedWidget->setCurrentIndex(1);
    stackedWidget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    topLayout->addWidget(stackedWidget);
    topLayout->addStretch();
}

void Ui_AutoConfigTestPage::setupUi(QWizardPage *page)
{
    auto *layout = new QVBoxLayout(page);
    // Three pages share one stack, so progress, result and error replace each other in the same
    // space.
    stackedWidget = named<QStackedWidget>(page, "stackedWidget");

    testPage = named<QWidget>(stackedWidget, "testPage");
    auto *testLayout = new QVBoxLayout(testPage);
    progressLabel = named<QLabel>(testPage, "progressLabel");
    subProgressLabel = named<QLabel>(testPage, "subProgressLabel");
    progressBar = named<QProgressBar>(testPage, "progressBar");
    progressBar->setValue(24);
    testLayout->addWidget(progressLabel);
    testLayout->addWidget(subProgressLabel);
    testLayout->addWidget(progressBar);
    testLayout->addStretch();

    finishPage = named<QWidget>(stackedWidget, "finishPage");
    // Kept in the form, unlike the other layouts of this page. It holds the header at index 0 and
    // the footer at index 1, so a widget inserted at index 1 lands between them.
    finishPageLayout = new QVBoxLayout(finishPage);
    finishPageLayout->setObjectName(QStringLiteral("finishPageLayout"));
    finalResultLabel = named<QLabel>(finishPage, "finalResultLabel");
    finalResultLabel->setText(text("Basic.AutoConfig.TestPage.Result.Header"));
    finalResultLabel->setWordWrap(true);
    finalResultLabel_2 = named<QLabel>(finishPage, "finalResultLabel_2");
    finalResultLabel_2->setText(text("Basic.AutoConfig.TestPage.Result.Footer"));
    finalResultLabel_2->setWordWrap(true);
    finishPageLayout->addWidget(finalResultLabel);
    finishPageLayout->addWidget(finalResultLabel_2);
    finishPageLayout->addStretch();

    errorPage = named<QWidget>(stackedWidget, "errorPage");
    auto *errorLayout = new QVBoxLayout(errorPage);
    errorLabel = named<QLabel>(errorPage, "errorLabel");
    errorLabel->setWordWrap(true);
    errorLayout->addWidget(errorLabel);
    errorLayout->addStretch();

    // The order gives 0 for progress, 1 for the result and 2 for the error. A stacked widget shows
    // the first page added, so progress comes up first.
    stackedWidget->addWidget(testPage);
    stackedWidget->addWidget(finishPage);
    stackedWidget->addWidget(errorPage);
    layout->addWidget(stackedWidget);
}
