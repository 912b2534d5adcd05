#pragma once
// What the filters tests share: libobs with the stock filter modules on a small video, and an
// answerer for the modal name dialogs and alerts those windows open.

#include "ObsStockModule.h"
#include "ObsTestVideo.h"
#include "TVCApp.h"
#include "TestPaths.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

#include <obs.hpp>

#include <deque>
#include <optional>

namespace filters_test {

// The program's data folder under root with the English texts and the built-in colour looks,
// made the working folder and loaded, as the program finds it beside itself.
inline bool useProgramData(const QString &root)
{
    const QString data = root + QStringLiteral("/data/talvo-studio/");
    if (!QDir().mkpath(data + QStringLiteral("locale")) || !QDir().mkpath(data + QStringLiteral("color_filter"))) {
        return false;
    }
    const QString source = tvc::test::treePath(TVC_APP_DATA "/");
    for (const char *name : {"locale/en-US.ini", "color_filter/original.png", "color_filter/original_thumbnail.png",
                             "color_filter/01_N1.png", "color_filter/01_N1_thumbnail.png"}) {
        if (!QFile::copy(source + name, data + name)) {
            return false;
        }
    }
    QFile list(data + QStringLiteral("locale.ini"));
    if (!list.open(QIODevice::WriteOnly) || list.write("[en-US]\nName=English\nLID=1033\n") < 0) {
        return false;
    }
    list.close();
    return QDir::setCurrent(root) && App()->InitLocale();
}

inline bool startObs()
{
    return obs_startup("en-US", nullptr, nullptr) && tvc::test::resetTestVideo(64, 64) == OBS_VIDEO_SUCCESS &&
           tvc::test::loadStockModule("obs-filters") && tvc::test::loadStockModule("image-source");
}

// Answers each modal dialog as it opens: a dialog with a line edit takes the next queued name
// (none: keeps the proposed text) and OK; an alert gets the button given, else its first one.
// Every dialog's line-edit text and every alert's label texts are kept.
class ModalScript : public QObject {
public:
    ModalScript()
    {
        connect(&timer, &QTimer::timeout, this, [this] { answer(); });
        timer.start(10);
    }
    std::deque<std::optional<QString>> names;
    QDialogButtonBox::StandardButton alertButton = QDialogButtonBox::NoButton;
    QStringList proposed;
    QStringList alerts;

private:
    void answer()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) {
            return;
        }
        auto *buttons = modal->findChild<QDialogButtonBox *>();
        if (auto *edit = modal->findChild<QLineEdit *>()) {
            proposed << edit->text();
            if (!names.empty()) {
                if (names.front()) {
                    edit->setText(*names.front());
                }
                names.pop_front();
            }
            if (buttons && buttons->button(QDialogButtonBox::Ok)) {
                buttons->button(QDialogButtonBox::Ok)->click();
            }
            return;
        }
        QString text;
        for (QLabel *label : modal->findChildren<QLabel *>()) {
            text += label->text() + QLatin1Char('\n');
        }
        alerts << text;
        QAbstractButton *button = buttons ? buttons->button(alertButton) : nullptr;
        if (!button && buttons && !buttons->buttons().isEmpty()) {
            button = buttons->buttons().constFirst();
        }
        if (button) {
            button->click();
        } else if (auto *dialog = qobject_cast<QDialog *>(modal)) {
            dialog->reject();
        }
    }
    QTimer timer;
};

} // namespace filters_test
