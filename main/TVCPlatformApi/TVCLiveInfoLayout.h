#pragma once
// The form and handling that the AfreecaTV, YouTube and community live-info dialogs share: the
// dialog's frame, the caption row with the resolution guide, the OK and Cancel row in the order
// of the live status, a text cut at its limit with its alert, and the loading overlay around the
// load and the save. Each dialog owns one over itself and keeps its own fields and slots.

#include "TVCLiveInfoBase.h"
#include "TVCThemeManager.h"

#include <QDialogButtonBox>
#include <QObject>
#include <QSize>
#include <QString>
#include <QVariantMap>

#include <utility>

class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTextEdit;
class QWidget;
class TVCPlatformBase;

class TVCLiveInfoLayout {
public:
    // Texts are looked up in the dialog's class's context, log lines written under its name.
    explicit TVCLiveInfoLayout(TVCLiveInfoBase *dialog);

    // The coordinator's live status (Normal without a coordinator), and whether it prepares a
    // broadcast now.
    static int liveStatus();
    static bool isPreparing();

    QString text(const char *key) const;

    // The frame: the shared sheets and the dialog's own, its size when one is given (the base's
    // otherwise), the title "LiveInfo.liveinformation", no close button, a border, the content
    // taking the focus; the platform's alerts open over the dialog while it exists.
    void setUpFrame(TVCDpiHelper dpiHelper, TVCThemeManager::CssIndex sheet, const QSize &size = QSize()) const;

    // The caption row: the label labelName with the caption at the left, the resolution guide at
    // the right, and between them a spacer that keeps the row at least leastHeight high.
    QLabel *addCaptionRow(QBoxLayout *row, const char *labelName, const QString &caption, int leastHeight = 20) const;

    // OK and Cancel.
    using Buttons = std::pair<QPushButton *, QPushButton *>;
    // Whether the buttons take no focus, or take it with OK as the default button.
    enum class ButtonFocus { None, OkDefault };
    // "okButton" and "cancelButton", children of parent, at the right of row: OK, Cancel, or
    // Cancel, OK while a broadcast is prepared.
    Buttons addButtons(QHBoxLayout *row, QWidget *parent, ButtonFocus focus) const;

    // The edit's text cut to its first limit characters (UTF-16 code units) with its signals
    // blocked, a text box's cursor at its end; whether anything was cut.
    static bool cutToLimit(QLineEdit *edit, int limit);
    static bool cutToLimit(QPlainTextEdit *edit, int limit);
    static bool cutToLimit(QTextEdit *edit, int limit);

    // A warning over the dialog with the title "Alert.Title" and one OK button; the button it
    // returned (none when the alert was closed otherwise).
    QDialogButtonBox::StandardButton warn(const QString &message) const;
    // The title-too-long warning: %1 the limit, %2 the channel's name.
    void warnTitleLength(int limit) const;

    // OK's start of a save: while the overlay is shown the click is ignored with a log line
    // ("<who> ignore OK Button Click, because is loading") and false; otherwise the overlay covers
    // the content.
    bool startSave(const char *who) const;
    // The save's answer: the overlay goes, "<what> succeed|failed" is logged, a success accepts.
    // A failure leaves the dialog open: the platform has shown its alert.
    void endSave(bool ok, const char *what) const;
    // The load's answer: the overlay goes; a failed load closes the dialog with reject unless a
    // broadcast is prepared (the platform has shown its alert). Whether the dialog stays.
    bool endLoad(bool ok) const;

    // The platform's signal that its login expired closes the dialog: the overlay goes, then reject.
    template<typename Platform> void closeOnExpiry(Platform *platform, void (Platform::*signal)()) const
    {
        if (!platform)
            return;
        TVCLiveInfoBase *target = dialog;
        QObject::connect(
            platform, signal, target,
            [target]() {
                target->hideLoading();
                target->reject();
            },
            Qt::DirectConnection);
    }

private:
    TVCLiveInfoBase *dialog;
};

// The coordinator's platform object for the channel, or null.
TVCPlatformBase *liveInfoPlatform(const QString &uuid, const QVariantMap &record);

// The dialog over the channel's platform object on the stack with a default TVCDpiHelper, run
// modally: 1 accepted, 0 rejected or no platform object of the dialog's kind.
template<typename Dialog, typename Platform> int runLiveInfoDialog(const QString &uuid, const QVariantMap &record, QWidget *parent)
{
    TVCPlatformBase *platform = liveInfoPlatform(uuid, record);
    if (!qobject_cast<Platform *>(platform))
        return 0;
    Dialog dialog(platform, parent, TVCDpiHelper());
    return dialog.exec();
}
