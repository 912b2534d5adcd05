#pragma once
// The Facebook dialog driven in a go-live: keeps a screenshot, chooses the target and then the
// privacy (timeline) or, from the list its menu loads, the page (a second screenshot with the
// list open), puts in the title and presses OK. A dialog that stays open is closed, and said.

#include "GoLiveStudio.h"
#include "LiveInfoDriver.h"

#include "TVCLiveInfoFacebook.h"
#include "TVCLoadingComboBox.h"

#include <QElapsedTimer>
#include <QMenu>
#include <QPointer>
#include <QPushButton>

#include <algorithm>

namespace tvc::test {

class FacebookDialogDriver : public DialogStepper {
public:
    // target: 0 timeline, 2 page; second: the privacy's or the page's row.
    FacebookDialogDriver(const QString &screenshot, int target, int second, const QString &title)
        : m_screenshot(screenshot), m_target(target), m_second(second), m_title(title)
    {
    }

    // Why the dialog was closed by the driver, when it was.
    QString failure;

private:
    static TVCLiveInfoFacebook *dialog()
    {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *found = qobject_cast<TVCLiveInfoFacebook *>(widget); found && found->isVisible())
                return found;
        return nullptr;
    }

    void tick() override
    {
        TVCLiveInfoFacebook *view = dialog();
        if (!view)
            return;
        // The patience counts while the dialog waits for the driver: not while it loads, and
        // again from each step forward (a menu pressed again is the same step).
        if (!m_open.isValid() || view->getIsLoading() || stage > m_timedStage) {
            m_open.start();
            m_timedStage = std::max(m_timedStage, stage);
        }
        if (view->getIsLoading())
            return;
        if (m_open.elapsed() > kGoLivePatienceMs && stage < 3) {
            failure = QStringLiteral("the dialog stayed open at stage %1 (the page menu pressed %2 times)")
                          .arg(stage)
                          .arg(m_presses);
            view->reject();
            return;
        }
        auto *platform = qobject_cast<TVCPlatformFacebook *>(view->getPlatform());
        switch (stage) {
        case 0:
            view->activateWindow();
            if (!shot)
                shot = screenshot(m_screenshot);
            view->chooseTarget(m_target);
            if (m_target != 2) {
                view->chooseSecondObject(m_second);
                view->titleEdit()->setText(m_title);
                stage = 2;
                return;
            }
            if (view->okButtonWidget()->isEnabled())
                return;
            // Qt closes an open menu when the application goes inactive: the dialog has the focus
            // before its menu opens.
            if (!view->isActiveWindow()) {
                view->activateWindow();
                return;
            }
            // The page combo's press loads the pages into its menu, which runs a loop of its own:
            // pressed from the event queue, so this driver goes on meanwhile.
            m_menuClosed = false;
            ++m_presses;
            QTimer::singleShot(0, view->secondCombo(), [self = QPointer<FacebookDialogDriver>(this), view]() {
                emit view->secondCombo()->pressed();
                if (self)
                    self->m_menuClosed = true;
            });
            stage = 1;
            return;
        case 1: {
            QMenu *menu = view->secondCombo()->getMenu();
            if (m_menuClosed && platform && !platform->pageList.isEmpty() && (!menu || !menu->isVisible())) {
                // The menu closed before the list was chosen from: pressed again.
                stage = 0;
                return;
            }
            if (!platform || platform->pageList.isEmpty() || !menu || !menu->isVisible())
                return;
            screenshot(m_screenshot.chopped(4) + QStringLiteral("-pages.png"));
            view->secondCombo()->hideMenu();
            view->chooseSecondObject(m_second);
            view->titleEdit()->setText(m_title);
            stage = 2;
            return;
        }
        case 2:
            if (!view->okButtonWidget()->isEnabled())
                return;
            view->okButtonWidget()->click();
            stage = 3;
            return;
        default:
            return;
        }
    }

    QElapsedTimer m_open;
    int m_timedStage = 0;
    bool m_menuClosed = false;
    int m_presses = 0;
    QString m_screenshot;
    int m_target;
    int m_second;
    QString m_title;
};

} // namespace tvc::test
