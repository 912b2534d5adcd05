#include "TVCSceneItemView.h"

#include <QLabel>
#include <QVBoxLayout>

TVCSceneItemView::TVCSceneItemView(const QString &name, obs_source_t *scene, QWidget *parent)
    : QFrame(parent), m_name(name), m_scene(scene)
{
    setObjectName(QStringLiteral("sceneItemView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    m_label = new QLabel(name, this);
    m_label->setObjectName(QStringLiteral("sceneNameLabel"));
    m_label->setTextFormat(Qt::PlainText);
    layout->addWidget(m_label);
}

void TVCSceneItemView::SetName(const QString &name)
{
    m_name = name;
    m_label->setText(name);
}
