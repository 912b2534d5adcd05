#pragma once
// What every platform's live-info dialog shares: the fixed frameless frame, the loading overlay,
// the step caption of the prepare pass, the resolution guide button and the refusal of Alt+F4;
// beside it the dispatch of a channel record to its platform's dialog.

#include "TVCDialogView.h"
#include "TVCLoadingEvent.h"

#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QVariantMap>

class QFrame;
class QPushButton;
class TVCPlatformBase;

bool tvc_is_left_button_up();

// A button that completes a press whose release never reached it (released outside the
// program): once the left button is up again it leaves its pressed look and emits clicked(false).
template<typename Button> class PressRestoreButton : public Button {
public:
    explicit PressRestoreButton(const QString &text, QWidget *parent = nullptr) : Button(text, parent)
    {
        restoreTimer.setInterval(100);
        QObject::connect(&restoreTimer, &QTimer::timeout, this, [this]() { restoreCheck(); });
    }
    explicit PressRestoreButton(QWidget *parent = nullptr) : PressRestoreButton(QString(), parent) {}
    ~PressRestoreButton() override { restoreTimer.stop(); }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        Button::mousePressEvent(event);
        restoreTimer.start();
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        Button::mouseReleaseEvent(event);
        restoreTimer.stop();
    }

private:
    void restoreCheck()
    {
        if (!this->isDown()) {
            restoreTimer.stop();
        } else if (tvc_is_left_button_up()) {
            restoreTimer.stop();
            this->setDown(false);
            emit this->clicked(false);
        }
    }

    QTimer restoreTimer;
};

class TVCLiveInfoBase : public TVCDialogView {
    Q_OBJECT

public:
    TVCLiveInfoBase(TVCPlatformBase *platform, QWidget *parent = nullptr, TVCDpiHelper dpiHelper = TVCDpiHelper());
    ~TVCLiveInfoBase() override;

    // Covers target with the spinner overlay until hideLoading; a second call replaces it.
    void showLoading(QWidget *target);
    void hideLoading();
    // The OK button's "prepareLive" look, and in a prepare pass its "Next"/go-live text and the
    // "(step/total)" counter after the title.
    void updateStepTitle(QPushButton *okButton);
    QFrame *createResolutionButtonsFrame();

    TVCPlatformBase *getPlatform() const { return platform; }
    // A field label's rich text: the text and a red asterisk, the mark of a field that must be filled.
    static QString requiredFieldText(const QString &text);
    bool getIsLoading() const { return isLoading; }

signals:
    void loadingFinished();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

protected slots:
    virtual void onResolutionButtonClicked();

protected:
    TVCPlatformBase *platform;
    TVCLoadingEvent loadingEvent;
    QPointer<QWidget> loadingTarget;
    QPointer<QWidget> loadingBG;
    bool isLoading = false;
};

// "ResolutionFrame" with its press-restoring "ToResolutionBtn", a child of dialog; the caller
// connects the button unless it is a live-info dialog's own frame.
QFrame *createResolutionButtonsFrame(QWidget *dialog);

// Whether Alt and F4 are both held now: as the program's key events last told, or as the X
// server tells (the window manager keeps the keys it takes for itself).
bool tvc_alt_f4_held_down();

// The live-info dialog of the record's platform run modally: 1 accepted, 0 rejected or none shown.
int showLiveInfo(const QVariantMap &record, QWidget *parent);
