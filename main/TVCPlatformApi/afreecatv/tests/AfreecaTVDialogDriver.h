#pragma once
// The AfreecaTV dialog driven in a go-live: waits for the settings page's load, keeps a
// screenshot, puts in the title and presses OK.

#include "LiveInfoDriver.h"

#include "TVCLiveInfoAfreecaTV.h"

#include <QLineEdit>
#include <QPushButton>

namespace tvc::test {

class AfreecaTVDialogDriver : public DialogStepper {
public:
    AfreecaTVDialogDriver(const QString &screenshot, const QString &title) : m_screenshot(screenshot), m_title(title) {}
    QString loadedCategory;

private:
    void tick() override
    {
        auto *dialog = qobject_cast<TVCLiveInfoAfreecaTV *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        auto *title = dialog->findChild<QLineEdit *>(QStringLiteral("lineEditTitle"));
        auto *ok = dialog->findChild<QPushButton *>(QStringLiteral("okButton"));
        if (stage == 0) {
            if (dialog->getIsLoading() || title->text().isEmpty())
                return;
            loadedCategory = dialog->findChild<QLineEdit *>(QStringLiteral("lineEditCategory"))->text();
            shot = screenshot(m_screenshot);
            title->setText(m_title);
            stage = 1;
        } else if (stage == 1 && ok->isEnabled() && title->text() == m_title) {
            ok->click();
            stage = 2;
        }
    }

    QString m_screenshot;
    QString m_title;
};

} // namespace tvc::test
