/*
 * Makes and finds the hidden overlay button of a platform button and keeps the two the same size
 * through an event filter.
 */
#include "PlatformHoverButtons.h"

#include <QEvent>
#include <QToolButton>
#include <QVariant>

namespace {

// Keeps the hover button over the whole of its platform button.
class CoverFilter : public QObject {
public:
    using QObject::QObject;
    // Returns false so that the platform button still handles the event itself.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            static_cast<QWidget *>(parent())->setGeometry(static_cast<QWidget *>(watched)->rect());
        return false;
    }
};

} // namespace

QToolButton *createHoverButton(QToolButton *button, const QString &platformName)
{
    auto *hover = new QToolButton(button);
    hover->setObjectName(QStringLiteral("hoverBtn"));
    hover->setToolButtonStyle(Qt::ToolButtonIconOnly);
    hover->setProperty("channel_name", platformName);
    hover->setGeometry(button->rect());
    // The filter belongs to the hover button and goes with it; Qt drops a destroyed filter from
    // the watched button by itself.
    button->installEventFilter(new CoverFilter(hover));
    hover->hide();
    return hover;
}

QToolButton *hoverButtonOf(QToolButton *button)
{
    return button->findChild<QToolButton *>(QStringLiteral("hoverBtn"), Qt::FindDirectChildrenOnly);
}
