#include "TVCLiveInfoBase.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>

QFrame *createResolutionButtonsFrame(QWidget *dialog)
{
    auto *frame = new QFrame(dialog);
    frame->setObjectName(QStringLiteral("ResolutionFrame"));
    frame->setFrameShape(QFrame::NoFrame);
    auto *layout = new QHBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    auto *button = new QCheckBox(QCoreApplication::translate("ResolutionGuide", "ResolutionGuide.MainTitle"), frame);
    button->setObjectName(QStringLiteral("ToResolutionBtn"));
    button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    layout->addWidget(button, 0, Qt::AlignRight);
    return frame;
}

int showLiveInfo(const QVariantMap &record, QWidget *parent)
{
    Q_UNUSED(record)
    Q_UNUSED(parent)
    return 0;
}
