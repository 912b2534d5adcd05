/*
 * Builds the settings dialog's widget tree inside one content widget: the page list beside the
 * stacked pages, the alert strip and the button row. setupUi sets root, makes the empty pages
 * through makePage and then runs the setup functions, which can fill the columns makePage handed
 * back. Qt's parent links own the widgets; the form's members only point at them.
 */
#include "TVCBasicSettingsForm.h"

#include "TVCApplication.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// A page: a scroll area whose contents hold the page's column of groups.
QWidget *makePage(QStackedWidget *stack, const char *name, QVBoxLayout *&column)
{
    auto *page = new QWidget(stack);
    page->setObjectName(QString::fromLatin1(name));
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(page);
    // The suffixes give each part its own name for find: audioPage leads to audioPageScrollArea,
    // audioPageContents and audioPageLayout.
    scroll->setObjectName(QString::fromLatin1(name) + QStringLiteral("ScrollArea"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *contents = new QWidget(scroll);
    contents->setObjectName(QString::fromLatin1(name) + QStringLiteral("Contents"));
    column = new QVBoxLayout(contents);
    column->setObjectName(QString::fromLatin1(name) + QStringLiteral("Layout"));
    column->setAlignment(Qt::AlignTop);
    // The contents get their layout before this call, because QScrollArea needs it there to size
    // and show them. The call also takes ownership of contents.
    scroll->setWidget(contents);
    outer->addWidget(scroll);
    stack->addWidget(page);
    return page;
}

} // namespace

void Ui_TVCBasicSettings::setupUi(QWidget *content)
{
    // Set before anything else, because find returns null while root is unset.
    root = content;
    auto *top = new QVBoxLayout(content);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);

    auto *body = new QHBoxLayout();
    body->setSpacing(0);
    listWidget = new QListWidget(content);
    listWidget->setObjectName(QStringLiteral("listWidget"));
    for (const char *key : {"Basic.Settings.General", "Basic.Settings.Output", "Basic.Settings.Audio",
                            "Basic.Settings.View", "Basic.Settings.Source", "Basic.Settings.Hotkeys"})
        listWidget->addItem(TVCApplication::LocaleText(key));
    body->addWidget(listWidget);

    auto *right = new QVBoxLayout();
    alertMessageFrame = new QFrame(content);
    alertMessageFrame->setObjectName(QStringLiteral("alertMessageFrame"));
    alertMessageLayout = new QVBoxLayout(alertMessageFrame);
    alertMessageLayout->setObjectName(QStringLiteral("alertMessageLayout"));
    alertMessageFrameLayout = new QVBoxLayout();
    alertMessageFrameLayout->setObjectName(QStringLiteral("alertMessageFrameLayout"));
    alertMessageLayout->addLayout(alertMessageFrameLayout);
    // Hidden explicitly, so showing the dialog does not reveal an empty strip.
    alertMessageFrame->hide();

    settingsPages = new QStackedWidget(content);
    settingsPages->setObjectName(QStringLiteral("settingsPages"));
    // The order must match the list's rows: row 3, View, shows index 3, viewPage. Stream and
    // advanced come last, at 6 and 7, so the six rows never select them.
    generalPage = makePage(settingsPages, "generalPage", generalPageLayout);
    outputPage = makePage(settingsPages, "outputPage", outputPageLayout);
    audioPage = makePage(settingsPages, "audioPage", audioPageLayout);
    viewPage = makePage(settingsPages, "viewPage", viewPageLayout);
    sourcePage = makePage(settingsPages, "sourcePage", sourcePageLayout);
    hotkeyPage = makePage(settingsPages, "hotkeyPage", hotkeyPageLayout);
    streamPage = makePage(settingsPages, "streamPage", streamPageLayout);
    advancedPage = makePage(settingsPages, "advancedPage", advancedPageLayout);
    right->addWidget(settingsPages, 1);
    // The alert strip sits under the pages.
    right->addWidget(alertMessageFrame);
    body->addLayout(right, 1);
    top->addLayout(body, 1);

    auto *buttons = new QHBoxLayout();
    resetButton = new QPushButton(TVCApplication::LocaleText("Basic.Settings.Reset"), content);
    resetButton->setObjectName(QStringLiteral("resetButton"));
    buttons->addWidget(resetButton);
    buttons->addStretch(1);
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply,
                                     content);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    buttons->addWidget(buttonBox);
    top->addLayout(buttons);

    QObject::connect(listWidget, &QListWidget::currentRowChanged, settingsPages, &QStackedWidget::setCurrentIndex);

    // These run last because they need the page columns. A block can find the controls of an
    // earlier block, but gets null for those of a later one.
    setupFrameWidgets();
    setupGeneralWidgets();
    setupOutputWidgets();
    setupAudioVideoWidgets();
}

// Empty because setupUi itself builds the frame's widgets.
void Ui_TVCBasicSettings::setupFrameWidgets() {}
