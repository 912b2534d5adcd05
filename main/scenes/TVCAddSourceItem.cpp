/*
 * Draws one entry of the add-source dialog as a checkable button laid out from an icon, a name and
 * a status mark. The checked state drives its look: toggling calls statusChanged, which picks the
 * matching icon picture and restyles the name. setDpi stores the scale and runs the same path
 * again, so icon size and state stay in step.
 */
#include "TVCAddSourceItem.h"

#include "SourceTypeList.h"
#include "TVCDpiHelper.h"
#include "frontkit.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>

TVCAddSourceItem::TVCAddSourceItem(const QString &id, const QString &displayName, const QString &iconKey,
                                   QWidget *parent)
    : QPushButton(parent), m_id(id), m_displayName(displayName), m_iconKey(iconKey)
{
    setCheckable(true);
    setProperty("sourceId", id);
    auto *layout = new QHBoxLayout(this);
    m_icon = new QLabel(this);
    m_icon->setObjectName(QStringLiteral("label_icon"));
    m_text = new QLabel(displayName, this);
    m_text->setObjectName(QStringLiteral("label_text"));
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("label_status"));
    m_status->setVisible(GetSourceTypeBadge(id));
    layout->addWidget(m_icon);
    layout->addWidget(m_text, 1);
    layout->addWidget(m_status);
    connect(this, &QPushButton::toggled, this, &TVCAddSourceItem::statusChanged);
    // Nothing has toggled yet, so this first call loads the unchecked icon at scale 1.0.
    statusChanged(false);
}

QSize TVCAddSourceItem::sizeHint() const
{
    return QPushButton::sizeHint().expandedTo(layout()->sizeHint());
}

QSize TVCAddSourceItem::minimumSizeHint() const
{
    return QPushButton::minimumSizeHint().expandedTo(layout()->minimumSize());
}

void TVCAddSourceItem::setDpi(double dpi)
{
    m_dpi = dpi;
    statusChanged(isChecked());
}

void TVCAddSourceItem::statusChanged(bool checked)
{
    // With the icon key "bgm", a checked entry loads icon-source-bgm-select.svg.
    const QString path = QStringLiteral(":/images/add-source-view/icon-source-%1-%2.svg")
                             .arg(m_iconKey, checked ? QStringLiteral("select") : QStringLiteral("normal"));
    m_icon->setPixmap(QIcon(path).pixmap(TVCDpiHelper::calculate(m_dpi, QSize(30, 30))));
    tvc_flush_style(m_text, "select", checked);
}
