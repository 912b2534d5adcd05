#include "TVCMediaController.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

#include <cstring>

namespace {

bool isMediaItem(obs_sceneitem_t *item)
{
    obs_source_t *source = item ? obs_sceneitem_get_source(item) : nullptr;
    const char *id = source ? obs_source_get_id(source) : nullptr;
    return id && std::strcmp(id, "ffmpeg_source") == 0;
}

} // namespace

TVCMediaController::TVCMediaController(QWidget *parent, TVCDpiHelper dpiHelper) : QFrame(parent)
{
    setObjectName(QStringLiteral("TVCMediaController"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_name = new QLabel(this);
    layout->addWidget(m_name);
    setFixedHeight(dpiHelper.calculate(this, 40));
    hide();
}

void TVCMediaController::UpdateForSceneItem(OBSSceneItem item, bool selected)
{
    if (!selected || !isMediaItem(item)) {
        if (!item || item == m_item)
            reset();
        return;
    }
    m_item = item;
    m_name->setText(QString::fromUtf8(obs_source_get_name(obs_sceneitem_get_source(item))));
    show();
}

void TVCMediaController::OnSceneItemVisibleChanged(OBSSceneItem item, bool visible)
{
    if (item == m_item && !visible)
        reset();
}

void TVCMediaController::OnSourceRemoved(OBSSceneItem item)
{
    if (item != m_item)
        return;
    QTimer::singleShot(0, this, [this]() { reset(); });
}

void TVCMediaController::ResizeLoadingButton() {}

void TVCMediaController::reset()
{
    m_item = nullptr;
    m_name->clear();
    hide();
}

void TVCMediaController::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    emit visibleChanged(true);
}

void TVCMediaController::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    emit visibleChanged(false);
}
