#pragma once
// The controls of the virtual background dialog, laid out on its content widget: the camera
// list and preview on the left with the blur or edit controls below, the background choices and
// the motion lists on the right.

#include <QCoreApplication>

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QWidget;
class SliderIgnoreScroll;
class TVCBorderButton;
class TVCComboBox;
class TVCMotionImageListView;
class TVCVirtualBackgroundDisplay;

class TVCVirtualBackgroundForm {
    Q_DECLARE_TR_FUNCTIONS(TVCVirtualBackgroundDialog)

public:
    void setupUi(QWidget *content);

    TVCComboBox *videosComboBox = nullptr;
    QStackedWidget *bgStackedWidget = nullptr;
    QWidget *noSourcePage = nullptr;
    QLabel *noSourceLabel = nullptr;
    QWidget *showDisplayPage = nullptr;
    QWidget *preBgWidget = nullptr;
    QLabel *placeholderLabel = nullptr;
    TVCVirtualBackgroundDisplay *preview = nullptr;
    QStackedWidget *actionStackedWidget = nullptr;
    QWidget *editPage = nullptr;
    QWidget *blurPage = nullptr;
    QLabel *moveGuideLabel = nullptr;
    QPushButton *minButton = nullptr;
    SliderIgnoreScroll *zoomSlider = nullptr;
    QPushButton *maxButton = nullptr;
    QPushButton *flipHButton = nullptr;
    QPushButton *flipVButton = nullptr;
    QLabel *zoomBottomLineLabel = nullptr;
    QLabel *blurBottomLineLabel = nullptr;
    QPushButton *resetButton = nullptr;
    QPushButton *saveButton = nullptr;
    QPushButton *closeEditButton = nullptr;
    QPushButton *blurControlButton = nullptr;
    SliderIgnoreScroll *blurSlider = nullptr;
    QSpinBox *blurSpinBox = nullptr;
    QPushButton *imageEditButton = nullptr;
    QCheckBox *motionCheckBox = nullptr;
    QWidget *centerVLine = nullptr;
    QWidget *rightHLine = nullptr;
    QWidget *rightBigWidget = nullptr;
    QWidget *topRightWidget = nullptr;
    QLabel *bgTitleLabel = nullptr;
    TVCBorderButton *originalBgButton = nullptr;
    TVCBorderButton *clearBgButton = nullptr;
    TVCMotionImageListView *motionListView = nullptr;
};
