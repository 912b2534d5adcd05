#pragma once
// The live-end summary: after a broadcast one row per channel with its end figures, after a
// rehearsal a note, after a recording the heading; the recording folder when one was written.

#include "TVCDialogView.h"

#include <QFrame>
#include <QString>

class ComplexHeaderIcon;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

class TVCLiveEndItem : public QFrame {
    Q_OBJECT

public:
    TVCLiveEndItem(const QString &channelUuid, QWidget *parent = nullptr);

    // Digits grouped by three with commas; anything that is not a 64-bit integer reads as 0.
    static QString formatNumber(const QString &text);
    void layoutRow();
    // The shown figure slots as (picture path, text), in slot order.
    QList<QPair<QString, QString>> shownFigures() const { return m_figures; }

signals:
    void tipButtonClick();

private:
    void setupIcons();
    void setupStatistics();

    QString channelUuid;
    QWidget *contentWidget = nullptr;
    ComplexHeaderIcon *channelIcon = nullptr;
    QLabel *channelLabel = nullptr;
    QLabel *liveTitleLabel = nullptr;
    QWidget *statusWidget = nullptr;
    QLabel *statusImages[3] = {};
    QLabel *statusLabels[3] = {};
    QWidget *tipWidget = nullptr;
    QPushButton *tipButton = nullptr;
    QList<QPair<QString, QString>> m_figures;
};

class TVCLiveEndDialog : public TVCDialogView {
    Q_OBJECT

public:
    TVCLiveEndDialog(int endType, QWidget *parent = nullptr, TVCDpiHelper dpiHelper = TVCDpiHelper());
    ~TVCLiveEndDialog() override;

    // The current profile's recording folder.
    static QString recordingFolder();

public slots:
    void okButtonClicked();
    void openFileSavePath();
    void openTipView();

private:
    void setupViews(TVCDpiHelper dpiHelper);
    void layoutLive();

    int endType = 3;
    QScrollArea *channelScroll = nullptr;
    QVBoxLayout *rowsLayout = nullptr;
    QLabel *titleLabel = nullptr;
    QWidget *rehearsalWidget = nullptr;
    QLabel *placeholderLabel = nullptr;
    QWidget *saveWidget = nullptr;
    QPushButton *saveButton = nullptr;
    QPushButton *okButton = nullptr;
    QList<TVCLiveEndItem *> rows;
};

// The shopping-live notice page in a small dialog.
class TVCEndTipView : public TVCDialogView {
    Q_OBJECT

public:
    explicit TVCEndTipView(QWidget *parent = nullptr, TVCDpiHelper dpiHelper = TVCDpiHelper());
    ~TVCEndTipView() override;

public slots:
    void onTimeOut();

private:
    QTimer *timer = nullptr;
    QWidget *contentWidget = nullptr;
    QWidget *browser = nullptr;
};
