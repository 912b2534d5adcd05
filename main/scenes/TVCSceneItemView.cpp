#include "TVCSceneItemView.h"

#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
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

void TVCSceneItemView::mousePressEvent(QMouseEvent *event)
{
    QFrame::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        emit clicked(this);
}

void TVCSceneItemView::OnRenameOperation()
{
    if (m_edit)
        return;
    m_edit = new QLineEdit(m_name, this);
    m_edit->setObjectName(QStringLiteral("sceneNameEdit"));
    m_edit->setMaxLength(100);
    layout()->addWidget(m_edit);
    m_label->hide();
    m_edit->selectAll();
    m_edit->setFocus();
    connect(m_edit, &QLineEdit::editingFinished, this, &TVCSceneItemView::finishRename);
}

void TVCSceneItemView::finishRename()
{
    if (!m_edit)
        return;
    const QString name = m_edit->text().simplified();
    m_edit->deleteLater();
    m_edit = nullptr;
    m_label->show();
    if (name.isEmpty() || name == m_name)
        return;
    // A name another source holds stays with that source.
    OBSSourceAutoRelease other = obs_get_source_by_name(name.toUtf8().constData());
    if (other)
        return;
    // The tile takes the name when libobs reports the rename back.
    obs_source_set_name(m_scene, name.toUtf8().constData());
}
