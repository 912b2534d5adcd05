#include "SourceTreeItem.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QVariant>

#include <iterator>

namespace {

// The preset backgrounds of the colour menu, as rgba texts.
const char *const kPresetColors[] = {"rgba(255,68,68,33%)",  "rgba(255,255,68,33%)", "rgba(68,255,68,33%)",
                                     "rgba(68,255,255,33%)", "rgba(68,68,255,33%)",  "rgba(255,68,255,33%)",
                                     "rgba(68,68,68,33%)",   "rgba(255,255,255,33%)"};

} // namespace

SourceTreeItem::SourceTreeItem(obs_sceneitem_t *item, QWidget *parent) : QFrame(parent), m_item(item)
{
    setObjectName(QStringLiteral("sourceTreeItem"));
    setProperty("state", QStringLiteral("normal"));
    setAutoFillBackground(true);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 0);
    m_label = new QLabel(QString::fromUtf8(obs_source_get_name(obs_sceneitem_get_source(item))), this);
    m_label->setTextFormat(Qt::PlainText);
    layout->addWidget(m_label);
}

QString SourceTreeItem::PresetColor(int index)
{
    if (index < 0 || index >= int(std::size(kPresetColors)))
        return QString();
    return QString::fromLatin1(kPresetColors[index]);
}

void SourceTreeItem::SetBgColor(QWidget *row, int kind, const QVariant &value)
{
    if (!row)
        return;
    QString color;
    if (kind == 1)
        color = PresetColor(value.toInt());
    else if (kind == 2)
        color = value.toString();
    row->setStyleSheet(color.isEmpty() ? QString() : QStringLiteral("SourceTreeItem { background-color: %1; }").arg(color));
    SetItemState(row, QStringLiteral("normal"));
}

void SourceTreeItem::SetItemState(QWidget *row, const QString &state)
{
    if (!row)
        return;
    row->setProperty("state", state);
    row->style()->unpolish(row);
    row->style()->polish(row);
}
