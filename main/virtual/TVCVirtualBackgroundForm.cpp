/*
 * Builds the widgets of the virtual background dialog in code: on the left the camera list, the
 * preview and the edit or blur controls, on the right the background choices above the motion
 * lists. setupUi creates them from top to bottom, gives them object names and keeps the pointers
 * that the dialog later uses through ui, so it has to run before any of those is touched. No
 * signals are connected and no slider ranges are set here. The widgets have Qt parents below the
 * content widget and are destroyed with it.
 */
#include "TVCVirtualBackgroundForm.h"

#include "SliderIgnoreScroll.h"
#include "TVCMotionButtons.h"
#include "TVCComboBox.h"
#include "TVCMotionImageListView.h"
#include "TVCVirtualBackgroundDisplay.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Returns the widget with its own type, so creating, naming and storing it in a typed field fit
// into one expression. The object name is what style sheets and findChild can address.
template<typename T> T *named(T *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QPushButton *borderButton(QWidget *parent, const char *name, const QString &text)
{
    auto *button = named(new QPushButton(text, parent), name);
    // Set before the button is first shown, so a style sheet rule that selects on this property
    // applies without a later refresh.
    button->setProperty("isBorderBtn", true);
    return button;
}

// A separator made of an empty label one pixel high; its width comes from the layout.
QLabel *line(QWidget *parent, const char *name)
{
    auto *label = named(new QLabel(parent), name);
    label->setFixedHeight(1);
    return label;
}

} // namespace

// The content widget must not have a layout yet: Qt does not replace an existing one, and the
// columns would not be installed.
void TVCVirtualBackgroundForm::setupUi(QWidget *content)
{
    auto *columns = new QHBoxLayout(content);
    // No outer margin or gap, so the dividing line runs from edge to edge; the columns bring their
    // own margins.
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);

    // ---- left: camera list, preview, blur or edit controls
    auto *left = named(new QWidget(content), "leftWidget");
    auto *leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(20, 15, 20, 20);
    leftColumn->setSpacing(10);
    videosComboBox = named(new TVCComboBox(left), "videosComboBox");
    leftColumn->addWidget(videosComboBox);

    bgStackedWidget = named(new QStackedWidget(left), "bgStackedWidget");
    noSourcePage = named(new QWidget(bgStackedWidget), "noSourcePage");
    auto *noSourceColumn = new QVBoxLayout(noSourcePage);
    noSourceLabel = named(new QLabel(tr("virtual.view.no.source.tip"), noSourcePage), "noSourceLabel");
    noSourceLabel->setAlignment(Qt::AlignCenter);
    noSourceLabel->setWordWrap(true);
    noSourceColumn->addWidget(noSourceLabel);
    // The first page added to a stack is its current one, so the tip about a missing camera shows
    // until the other page is chosen.
    bgStackedWidget->addWidget(noSourcePage);

    showDisplayPage = named(new QWidget(bgStackedWidget), "showDisplayPage");
    auto *displayColumn = new QVBoxLayout(showDisplayPage);
    displayColumn->setContentsMargins(0, 0, 0, 0);
    preBgWidget = named(new QWidget(showDisplayPage), "preBgWidget");
    auto *previewLayout = new QVBoxLayout(preBgWidget);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    placeholderLabel = named(new QLabel(preBgWidget), "placeholderLabel");
    // The label is in no layout. Without hide() it would appear together with its parent, on top
    // of the preview area's corner.
    placeholderLabel->hide();
    preview = named(new TVCVirtualBackgroundDisplay(preBgWidget), "preview");
    // With the margins of 20 on both sides, this makes the left column at least 520 wide.
    preview->setMinimumSize(480, 270);
    previewLayout->addWidget(preview);
    displayColumn->addWidget(preBgWidget);
    bgStackedWidget->addWidget(showDisplayPage);
    // The stretch gives spare height to the preview; the camera list and the controls below keep
    // the height they ask for.
    leftColumn->addWidget(bgStackedWidget, 1);

    // A stack asks for the size of its largest page, so changing between the edit and blur pages
    // does not resize the preview above.
    actionStackedWidget = named(new QStackedWidget(left), "actionStackedWidget");
    // edit page: guide, zoom and flips, then Reset / Apply / Cancel
    editPage = named(new QWidget(actionStackedWidget), "editPage");
    auto *editColumn = new QVBoxLayout(editPage);
    editColumn->setContentsMargins(0, 0, 0, 0);
    moveGuideLabel = named(new QLabel(tr("virtual.view.guide.tip"), editPage), "moveGuideLabel");
    moveGuideLabel->setWordWrap(true);
    editColumn->addWidget(moveGuideLabel);
    auto *zoomRow = new QHBoxLayout;
    minButton = named(new QPushButton(editPage), "minButton");
    // Has Qt's default range of 0 to 99 until setZoomSliderRange gives it the limits of the chosen
    // picture.
    zoomSlider = named(new SliderIgnoreScroll(Qt::Horizontal, editPage), "zoomSlider");
    maxButton = named(new QPushButton(editPage), "maxButton");
    flipHButton = named(new QPushButton(editPage), "flipHButton");
    flipVButton = named(new QPushButton(editPage), "flipVButton");
    // These four are made without text or icon, so their look has to come from styling by object
    // name.
    for (QPushButton *button : {minButton, maxButton, flipHButton, flipVButton})
        button->setCursor(Qt::PointingHandCursor);
    zoomRow->addWidget(minButton);
    zoomRow->addWidget(zoomSlider, 1);
    zoomRow->addWidget(maxButton);
    zoomRow->addSpacing(20);
    zoomRow->addWidget(flipHButton);
    zoomRow->addWidget(flipVButton);
    editColumn->addLayout(zoomRow);
    zoomBottomLineLabel = line(editPage, "zoomBottomLineLabel");
    editColumn->addWidget(zoomBottomLineLabel);
    auto *editButtons = new QHBoxLayout;
    resetButton = borderButton(editPage, "resetButton", tr("Reset"));
    editButtons->addWidget(resetButton);
    // Keeps Reset at the left end and pushes Apply and Cancel to the right.
    editButtons->addStretch(1);
    saveButton = borderButton(editPage, "saveButton", tr("Apply"));
    closeEditButton = borderButton(editPage, "closeEditButton", tr("Cancel"));
    editButtons->addWidget(saveButton);
    editButtons->addWidget(closeEditButton);
    editColumn->addLayout(editButtons);
    // Added first, so this is the current page until the dialog picks one.
    actionStackedWidget->addWidget(editPage);

    // blur page: blur switch, strength, then image edit and motion off
    blurPage = named(new QWidget(actionStackedWidget), "blurPage");
    auto *blurColumn = new QVBoxLayout(blurPage);
    blurColumn->setContentsMargins(0, 0, 0, 0);
    auto *blurRow = new QHBoxLayout;
    blurControlButton = named(new QPushButton(tr("virtual.view.blur"), blurPage), "blurControlButton");
    blurSlider = named(new SliderIgnoreScroll(Qt::Horizontal, blurPage), "blurSlider");
    // Slider and spin box need the same range: onBlurValueChanged writes one value to both, and a
    // narrower range would clamp it and leave them showing different numbers.
    blurSpinBox = named(new QSpinBox(blurPage), "blurSpinBox");
    blurRow->addWidget(blurControlButton);
    blurRow->addWidget(blurSlider, 1);
    blurRow->addWidget(blurSpinBox);
    blurColumn->addLayout(blurRow);
    blurBottomLineLabel = line(blurPage, "blurBottomLineLabel");
    blurColumn->addWidget(blurBottomLineLabel);
    auto *imageRow = new QHBoxLayout;
    imageEditButton = borderButton(blurPage, "imageEditButton", tr("virtual.view.image.edit"));
    motionCheckBox = named(new QCheckBox(tr("virtual.view.image.close.motion"), blurPage), "motionCheckBox");
    imageRow->addWidget(imageEditButton);
    imageRow->addWidget(motionCheckBox);
    imageRow->addStretch(1);
    blurColumn->addLayout(imageRow);
    actionStackedWidget->addWidget(blurPage);
    leftColumn->addWidget(actionStackedWidget);
    // The one column with a stretch; the line and the right column have fixed widths, so widening
    // the dialog widens the preview.
    columns->addWidget(left, 1);

    centerVLine = named(new QWidget(content), "centerVLine");
    centerVLine->setFixedWidth(1);
    columns->addWidget(centerVLine);

    // ---- right: background choices over the motion lists
    rightBigWidget = named(new QWidget(content), "rightBigWidget");
    // Together with the dividing line and the smallest left column, the content needs at least 520
    // + 1 + 380 = 901 pixels in width.
    rightBigWidget->setFixedWidth(380);
    auto *rightColumn = new QVBoxLayout(rightBigWidget);
    rightColumn->setContentsMargins(0, 0, 0, 0);
    rightColumn->setSpacing(0);
    topRightWidget = named(new QWidget(rightBigWidget), "topRightWidget");
    auto *topRight = new QVBoxLayout(topRightWidget);
    topRight->setContentsMargins(20, 15, 20, 15);
    bgTitleLabel = named(new QLabel(tr("virtual.view.top.right.background"), topRightWidget), "bgTitleLabel");
    topRight->addWidget(bgTitleLabel);
    auto *choices = new QHBoxLayout;
    originalBgButton = named(new TVCBorderButton(topRightWidget), "originalBgButton");
    clearBgButton = named(new TVCBorderButton(topRightWidget), "clearBgButton");
    choices->addWidget(originalBgButton);
    choices->addWidget(clearBgButton);
    choices->addStretch(1);
    topRight->addLayout(choices);
    rightColumn->addWidget(topRightWidget);
    rightHLine = named(new QWidget(rightBigWidget), "rightHLine");
    rightHLine->setFixedHeight(1);
    rightColumn->addWidget(rightHLine);
    motionListView = named(new TVCMotionImageListView(rightBigWidget, 0), "motionListView");
    // The separators are widgets of their own here, so the list's frame would add a second border.
    motionListView->setFrameShape(QFrame::NoFrame);
    // The list takes the height left below the choices, which keep their own.
    rightColumn->addWidget(motionListView, 1);
    columns->addWidget(rightBigWidget);
}
