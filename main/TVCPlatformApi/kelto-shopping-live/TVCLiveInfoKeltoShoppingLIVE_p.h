/*
 * Builds a dialog's widget tree in one pass of setupUi: a title band, a scrolling form and a row
 * of buttons. Inline helpers in keltoshopping supply translated texts, named labels and rows with
 * a title column of fixed width. The widgets stay reachable through public pointers, which are
 * null until setupUi has run and which own nothing, since Qt parents delete the widgets. The order
 * inside setupUi matters: picker needs dateBgWidget, and button needs bottomFrame and
 * bottomLayout, to be set before they are called.
 */
#pragma once
// The shopping-live live-info dialog's form, built in code; shared by the dialog's two sources.

#include "TVCLiveInfoBase.h"
#include "TVCLiveInfoKeltoShoppingLIVEProductList.h"
#include "TVCLoadingComboBox.h"
#include "TVCPlatformApi.h"
#include "TVCScheduleComboBox.h"
#include "TVCShoppingCalenderCombox.h"
#include "TVCThumbnailButton.h"
#include "VScrollArea.h"
#include "live-objects.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace keltoshopping {

// Being inline, this is one variable shared by each source that includes the header; without it,
// two sources would define the same name twice at link time.
inline const char *kLiveInfoDialogModule = "TVCLiveInfoKeltoShoppingLIVE";

// Gives Normal when there is no platform api instance, so callers can compare the status without a
// null check of their own.
inline int liveInfoStatus()
{
    TVCPlatformApi *api = TVCPlatformApi::instance();
    return api ? api->getLiveStatus() : TVCPlatformApi::Normal;
}

// Takes a const QObject pointer and returns a bool, the same shape as the receiver checks handed
// to the platform's requests, so it can be passed as one.
inline bool isValidReceiver(const QObject *object)
{
    return tvc_object_is_valid(object);
}

// Looks the key up in the translation context named after the dialog. Qt returns the key itself
// when that context has no entry for it, so a text filed under another context shows up as its raw
// key.
inline QString uiText(const char *key)
{
    return QCoreApplication::translate("TVCLiveInfoKeltoShoppingLIVE", key);
}

// Leaves the label without text: the caller, or whoever fills the form later, sets it. The object
// name is what style sheets and findChild can select it by.
inline QLabel *formLabel(const char *name, QWidget *parent)
{
    auto *item = new QLabel(parent);
    item->setObjectName(QLatin1String(name));
    return item;
}

// Puts a title at the left of a new row, adds the row to the column and returns it, so the caller
// only appends the field's widgets. The fixed title width keeps the fields in line: with 150
// pixels and the default spacing of 10, a field starts 160 pixels from the row's left edge, also
// in the date and search rows, whose own columns have zero margins.
inline QHBoxLayout *fieldRow(QVBoxLayout *column, QLabel *title, int spacing = 10)
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    title->setFixedWidth(150);
    title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Top alignment keeps the title beside the first line of a field that is taller than the
    // title.
    row->addWidget(title, 0, Qt::AlignTop);
    // The row was made without a parent; this call gives it to the column, which then owns it.
    column->addLayout(row);
    return row;
}

} // namespace keltoshopping

namespace Ui {

// The dialog's form, built in code.
class TVCLiveInfoKeltoShoppingLIVE {
public:
    // Meant to run once on a form that has no layout yet: Qt refuses a second layout on the same
    // widget, and a second run would also overwrite the pointers to the first set of widgets.
    void setupUi(QWidget *form, TVCDpiHelper dpiHelper)
    {
        form->setObjectName(QStringLiteral("TVCLiveInfoKeltoShoppingLIVE"));
        auto *column = new QVBoxLayout(form);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);

        nvtTitleWidget = new QWidget(form);
        nvtTitleWidget->setObjectName(QStringLiteral("nvtTitleWidget"));
        horizontalLayout_3 = new QHBoxLayout(nvtTitleWidget);
        horizontalLayout_3->setContentsMargins(25, 30, 0, 20);
        horizontalLayout_3->setSpacing(0);
        nvtTitleLabel = new QLabel(keltoshopping::uiText("keltoshopping.liveinfo.title"), nvtTitleWidget);
        nvtTitleLabel->setObjectName(QStringLiteral("nvtTitleLabel"));
        horizontalLayout_3->addWidget(nvtTitleLabel);
        column->addWidget(nvtTitleWidget);

        scrollArea = new VScrollArea(form);
        scrollArea->setObjectName(QStringLiteral("scrollArea"));
        // Lets the scroll area resize the contents to its viewport. Without it the contents would
        // stay at their own size and the stretches inside would have no spare room to share out.
        scrollArea->setWidgetResizable(true);
        scrollArea->setFrameShape(QFrame::NoFrame);
        // Has no parent yet; scrollArea->setWidget takes ownership further down.
        scrollAreaWidgetContents = new QWidget;
        scrollAreaWidgetContents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
        verticalLayout = new QVBoxLayout(scrollAreaWidgetContents);
        verticalLayout->setSpacing(10);
        // The left margin of 25 equals the one of the title band, which keeps the title and the
        // form on one vertical line.
        verticalLayout->setContentsMargins(25, 0, 25, 0);

        auto *top = new QHBoxLayout;
        top->setSpacing(30);
        auto *pictureColumn = new QVBoxLayout;
        pictureColumn->setSpacing(8);
        auto *pictureRow = new QHBoxLayout;
        pictureRow->setSpacing(4);
        thumbnaiBg = new QWidget(scrollAreaWidgetContents);
        thumbnaiBg->setObjectName(QStringLiteral("thumbnaiBg"));
        thumbnaiBg->setFixedSize(170, 226);
        // Zero margins let the button fill the whole 170 by 226 frame.
        auto *frameLayout = new QVBoxLayout(thumbnaiBg);
        frameLayout->setContentsMargins(0, 0, 0, 0);
        thumbnailButton = new TVCSelectImageButton(thumbnaiBg, dpiHelper);
        thumbnailButton->setObjectName(QStringLiteral("thumbnailButton"));
        thumbnailButton->setProperty("platform", QStringLiteral("Kelto Shopping LIVE"));
        frameLayout->addWidget(thumbnailButton);
        starLabel = new QLabel(QStringLiteral("*"), scrollAreaWidgetContents);
        starLabel->setObjectName(QStringLiteral("starLabel"));
        pictureRow->addWidget(thumbnaiBg);
        pictureRow->addWidget(starLabel, 0, Qt::AlignTop);
        pictureColumn->addLayout(pictureRow);
        guideLabel = new QLabel(scrollAreaWidgetContents);
        guideLabel->setObjectName(QStringLiteral("guideLabel"));
        guideLabel->setWordWrap(true);
        // Same width as the picture frame. Together with word wrap, a long hint breaks into more
        // lines instead of widening the picture column and pushing the fields to the right.
        guideLabel->setFixedWidth(170);
        pictureColumn->addWidget(guideLabel);
        pictureColumn->addStretch(1);
        top->addLayout(pictureColumn);

        auto *fields = new QVBoxLayout;
        fields->setSpacing(15);
        scheduleLabel = keltoshopping::formLabel("scheduleLabel", scrollAreaWidgetContents);
        scheduleLabel->setText(keltoshopping::uiText("LiveInfo.Youtube.scheduled.title"));
        QHBoxLayout *scheduleRow = keltoshopping::fieldRow(fields, scheduleLabel);
        scheCombox = new TVCScheduleCombox(scrollAreaWidgetContents, dpiHelper);
        scheCombox->setObjectName(QStringLiteral("scheCombox"));
        scheCombox->setProperty("platform", QStringLiteral("KeltoShopping"));
        // Without a focus policy, neither a click nor the Tab key moves the keyboard focus here,
        // so it stays with the line edits.
        scheCombox->setFocusPolicy(Qt::NoFocus);
        scheduleRow->addWidget(scheCombox, 1);
        linkButton = new PressRestoreButton<QPushButton>(scrollAreaWidgetContents);
        linkButton->setObjectName(QStringLiteral("linkButton"));
        linkButton->setFixedSize(20, 20);
        linkButton->setToolTip(keltoshopping::uiText("keltoshopping.copy.url.tip"));
        linkButton->setFocusPolicy(Qt::NoFocus);
        scheduleRow->addWidget(linkButton, 0, Qt::AlignVCenter);

        liveTitleLabel = keltoshopping::formLabel("liveTitleLabel", scrollAreaWidgetContents);
        QHBoxLayout *titleRow = keltoshopping::fieldRow(fields, liveTitleLabel);
        lineEditTitle = new QLineEdit(scrollAreaWidgetContents);
        lineEditTitle->setObjectName(QStringLiteral("lineEditTitle"));
        lineEditTitle->setPlaceholderText(keltoshopping::uiText("keltoshopping.liveinfo.title.placeholder"));
        titleRow->addWidget(lineEditTitle, 1);

        summaryLabel = keltoshopping::formLabel("summaryLabel", scrollAreaWidgetContents);
        QHBoxLayout *summaryRow = keltoshopping::fieldRow(fields, summaryLabel);
        summaryLineEdit = new QLineEdit(scrollAreaWidgetContents);
        summaryLineEdit->setObjectName(QStringLiteral("summaryLineEdit"));
        summaryLineEdit->setPlaceholderText(keltoshopping::uiText("keltoshopping.liveinfo.summary.placeholder"));
        summaryRow->addWidget(summaryLineEdit, 1);

        categoryLabel = keltoshopping::formLabel("categoryLabel", scrollAreaWidgetContents);
        QHBoxLayout *categoryRow = keltoshopping::fieldRow(fields, categoryLabel);
        shareFirstObject = new TVCLoadingCombox(scrollAreaWidgetContents, dpiHelper);
        shareFirstObject->setObjectName(QStringLiteral("shareFirstObject"));
        shareSecondObject = new TVCLoadingCombox(scrollAreaWidgetContents, dpiHelper);
        shareSecondObject->setObjectName(QStringLiteral("shareSecondObject"));
        // Equal stretch factors share the room evenly: both boxes grow at the same rate when the
        // dialog gets wider.
        categoryRow->addWidget(shareFirstObject, 1);
        categoryRow->addWidget(shareSecondObject, 1);

        // A widget around the row rather than a bare layout: a layout cannot be hidden, while this
        // takes the title and the pickers along in one call.
        dateItemWidget = new QWidget(scrollAreaWidgetContents);
        dateItemWidget->setObjectName(QStringLiteral("dateItemWidget"));
        // As high as the pickers with their frames: the row never clips them.
        dateItemWidget->setMinimumHeight(44);
        auto *dateColumn = new QVBoxLayout(dateItemWidget);
        dateColumn->setContentsMargins(0, 0, 0, 0);
        dateLabel = keltoshopping::formLabel("dateLabel", dateItemWidget);
        QHBoxLayout *dateRow = keltoshopping::fieldRow(dateColumn, dateLabel);
        dateBgWidget = new QWidget(dateItemWidget);
        dateBgWidget->setObjectName(QStringLiteral("dateBgWidget"));
        // The fixed height of 40 leaves room for the pickers, which picker sets to 36. Width the
        // pickers do not use goes to the stretch at the end of the row.
        dateBgWidget->setFixedSize(555, 40);
        horizontalLayout_8 = new QHBoxLayout(dateBgWidget);
        horizontalLayout_8->setContentsMargins(0, 0, 0, 0);
        horizontalLayout_8->setSpacing(10);
        // These four calls need dateBgWidget, which becomes the pickers' parent. They do not place
        // anything: the order on screen comes from the addWidget calls below, with the colon
        // between hour and minute.
        yearButton = picker("yearButton", dpiHelper);
        apButton = picker("apButton", dpiHelper);
        hourButton = picker("hourButton", dpiHelper);
        minuteButton = picker("minuteButton", dpiHelper);
        colonLabel = keltoshopping::formLabel("colonLabel", dateBgWidget);
        horizontalLayout_8->addWidget(yearButton);
        horizontalLayout_8->addWidget(apButton);
        horizontalLayout_8->addWidget(hourButton);
        horizontalLayout_8->addWidget(colonLabel);
        horizontalLayout_8->addWidget(minuteButton);
        horizontalLayout_8->addStretch(1);
        dateRow->addWidget(dateBgWidget);
        dateRow->addStretch(1);
        fields->addWidget(dateItemWidget);

        searchSettingWidget = new QWidget(scrollAreaWidgetContents);
        searchSettingWidget->setObjectName(QStringLiteral("searchSettingWidget"));
        auto *searchColumn = new QVBoxLayout(searchSettingWidget);
        searchColumn->setContentsMargins(0, 0, 0, 0);
        searchTitleLabel = keltoshopping::formLabel("searchTitleLabel", searchSettingWidget);
        QHBoxLayout *searchRow = keltoshopping::fieldRow(searchColumn, searchTitleLabel);
        searchIcon = keltoshopping::formLabel("searchIcon", searchSettingWidget);
        searchIcon->setFixedSize(16, 16);
        // Both radio buttons share one parent, and Qt makes sibling radio buttons exclusive, so
        // checking one clears the other without a button group. Neither is checked here; the
        // initial choice has to be set by the code that fills the form.
        radioButton_allow = new QRadioButton(keltoshopping::uiText("keltoshopping.liveinfo.search.allow"), searchSettingWidget);
        radioButton_allow->setObjectName(QStringLiteral("radioButton_allow"));
        radioButton_disallow = new QRadioButton(keltoshopping::uiText("keltoshopping.liveinfo.search.disallow"), searchSettingWidget);
        radioButton_disallow->setObjectName(QStringLiteral("radioButton_disallow"));
        searchRow->addWidget(searchIcon, 0, Qt::AlignVCenter);
        searchRow->addWidget(radioButton_allow);
        searchRow->addWidget(radioButton_disallow);
        searchRow->addStretch(1);
        fields->addWidget(searchSettingWidget);
        fields->addStretch(1);
        top->addLayout(fields, 1);
        verticalLayout->addLayout(top);

        productWidget = new TVCLiveInfoKeltoShoppingLIVEProductList(scrollAreaWidgetContents);
        verticalLayout->addWidget(productWidget);
        verticalLayout->addStretch(1);
        // Called once the contents have their layout, as QScrollArea expects the layout to be
        // there before the widget is set. The scroll area becomes the owner of the contents.
        scrollArea->setWidget(scrollAreaWidgetContents);
        // The only stretch in the outer column: extra height goes to the scrolling part while the
        // title band and the button row keep theirs.
        column->addWidget(scrollArea, 1);

        bottomFrame = new QFrame(form);
        bottomFrame->setObjectName(QStringLiteral("bottomFrame"));
        bottomLayout = new QHBoxLayout(bottomFrame);
        bottomLayout->setSpacing(10);
        bottomLayout->setContentsMargins(0, 20, 25, 25);
        // The stretch comes before the buttons and so pushes them to the right edge.
        bottomLayout->addStretch(1);
        // Each call also appends its button to the row, so these lines fix the order from left to
        // right: OK, Cancel, Rehearsal.
        okButton = button(keltoshopping::uiText("OK"), "okButton", "Ok");
        cancelButton = button(keltoshopping::uiText("Cancel"), "cancelButton", "Cancel");
        rehearsalButton = button(keltoshopping::uiText("Rehearsal"), "rehearsalButton", "Rehearsal");
        column->addWidget(bottomFrame);
    }

    // Makes one checkable date or time box as a child of dateBgWidget. Unlike button, it leaves
    // adding the result to a layout to the caller.
    TVCShoppingCalenderCombox *picker(const char *name, TVCDpiHelper dpiHelper)
    {
        auto *item = new TVCShoppingCalenderCombox(dateBgWidget, dpiHelper);
        item->setObjectName(QLatin1String(name));
        item->setCheckable(true);
        item->setFocusPolicy(Qt::NoFocus);
        // Inside the 40-pixel row with its frame.
        item->setFixedHeight(36);
        return item;
    }

    // Makes a button in bottomFrame and appends it to bottomLayout, so both have to exist already.
    // The useFor value is stored as a dynamic string property, which a style sheet selector can
    // match.
    QPushButton *button(const QString &caption, const char *name, const char *useFor)
    {
        auto *push = new QPushButton(caption, bottomFrame);
        push->setObjectName(QLatin1String(name));
        push->setProperty("useFor", useFor);
        push->setFocusPolicy(Qt::NoFocus);
        // Push buttons inside a QDialog are auto-default, which would let Enter in a line edit
        // click one of them. Switching this off keeps Enter from closing the form by accident.
        push->setAutoDefault(false);
        bottomLayout->addWidget(push);
        return push;
    }

    // From here on, plain pointers into the widget tree: valid after setupUi and as long as the
    // form lives. They must not be deleted through this object.
    QWidget *nvtTitleWidget = nullptr;
    QHBoxLayout *horizontalLayout_3 = nullptr;
    QLabel *nvtTitleLabel = nullptr;
    VScrollArea *scrollArea = nullptr;
    QWidget *scrollAreaWidgetContents = nullptr;
    QVBoxLayout *verticalLayout = nullptr;
    QWidget *thumbnaiBg = nullptr;
    TVCSelectImageButton *thumbnailButton = nullptr;
    QLabel *starLabel = nullptr;
    QLabel *guideLabel = nullptr;
    QLabel *scheduleLabel = nullptr;
    TVCScheduleCombox *scheCombox = nullptr;
    PressRestoreButton<QPushButton> *linkButton = nullptr;
    QLabel *liveTitleLabel = nullptr;
    QLineEdit *lineEditTitle = nullptr;
    QLabel *summaryLabel = nullptr;
    QLineEdit *summaryLineEdit = nullptr;
    QLabel *categoryLabel = nullptr;
    TVCLoadingCombox *shareFirstObject = nullptr;
    TVCLoadingCombox *shareSecondObject = nullptr;
    QWidget *dateItemWidget = nullptr;
    QLabel *dateLabel = nullptr;
    QWidget *dateBgWidget = nullptr;
    QHBoxLayout *horizontalLayout_8 = nullptr;
    TVCShoppingCalenderCombox *yearButton = nullptr;
    TVCShoppingCalenderCombox *apButton = nullptr;
    TVCShoppingCalenderCombox *hourButton = nullptr;
    QLabel *colonLabel = nullptr;
    TVCShoppingCalenderCombox *minuteButton = nullptr;
    QWidget *searchSettingWidget = nullptr;
    QLabel *searchTitleLabel = nullptr;
    QLabel *searchIcon = nullptr;
    QRadioButton *radioButton_allow = nullptr;
    QRadioButton *radioButton_disallow = nullptr;
    TVCLiveInfoKeltoShoppingLIVEProductList *productWidget = nullptr;
    QFrame *bottomFrame = nullptr;
    QHBoxLayout *bottomLayout = nullptr;
    QPushButton *okButton = nullptr;
    QPushButton *cancelButton = nullptr;
    QPushButton *rehearsalButton = nullptr;
};

} // namespace Ui
