/*
 * Builds one tile of the preset grid and keeps its name fitted to the space left beside the
 * pencil. The name is elided in two steps: showName estimates the room from the tile's width, and
 * refreshElidedName corrects it from the label's real width, queued by eventFilter when the label
 * is resized. Hover, editing and the custom flag together decide whether the pencil shows. On a
 * click or a finished edit the tile changes neither its checked state nor its id: it emits a
 * signal and waits for SetChecked or SetFilterId.
 */
#include "TVCBeautyFaceItemView.h"

#include "FilterItemIcon.h"
#include "TVCBeautyHelper.h"
#include "frontkit-interface.h"
#include "qt-wrappers.h"

#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

TVCBeautyFaceItemView::TVCBeautyFaceItemView(const QString &filterId_, int filterType_, bool isCustom_,
                                             const QString &baseName_, QWidget *parent)
    : QFrame(parent), baseName(baseName_), filterType(filterType_), isCustom(isCustom_)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("TVCBeautyFaceItemView"));
    setWindowTitle(QStringLiteral("Form"));

    verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(5);
    verticalLayout->setContentsMargins(0, 0, 0, 0);

    iconFace = new QFrame(this);
    iconFace->setObjectName(QStringLiteral("iconFace"));
    iconFace->setFrameShape(QFrame::StyledPanel);
    iconFace->setFrameShadow(QFrame::Raised);
    iconFace->setLineWidth(0);
    auto *iconLayout = new QVBoxLayout(iconFace);
    iconLayout->setObjectName(QStringLiteral("verticalLayout_2"));
    iconLayout->setSpacing(0);
    iconLayout->setContentsMargins(0, 0, 0, 0);
    faceIconLabel = new FilterItemIcon(iconFace);
    faceIconLabel->setObjectName(QStringLiteral("faceIconLabel"));
    faceIconLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    iconLayout->addWidget(faceIconLabel);
    verticalLayout->addWidget(iconFace);

    editFrame = new QFrame(this);
    editFrame->setObjectName(QStringLiteral("editFrame"));
    editFrame->setLineWidth(0);
    horizontalLayout = new QHBoxLayout(editFrame);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(0);
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
    filterIdLabel = new QLabel(editFrame);
    filterIdLabel->setObjectName(QStringLiteral("filterId"));
    filterIdLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    filterIdLabel->setAlignment(Qt::AlignCenter);
    // The name is elided to the room it gets; its full text must not widen the item.
    filterIdLabel->setMinimumWidth(1);
    horizontalLayout->addWidget(filterIdLabel);
    nameLineEdit = new QLineEdit(editFrame);
    nameLineEdit->setObjectName(QStringLiteral("nameLineEdit"));
    horizontalLayout->addWidget(nameLineEdit);
    modifyBtn = new QPushButton(editFrame);
    modifyBtn->setObjectName(QStringLiteral("modifyBtn"));
    horizontalLayout->addWidget(modifyBtn);
    verticalLayout->addWidget(editFrame);
    // Connects the button's clicked signal to on_modifyBtn_clicked by object name. The button must
    // already exist under the name modifyBtn; renaming either side breaks the link without a
    // compile error.
    QMetaObject::connectSlotsByName(this);

    modifyBtn->installEventFilter(this);
    nameLineEdit->installEventFilter(this);
    filterIdLabel->installEventFilter(this);
    // Presses on the icon fall through to the tile, whose mousePressEvent reports them.
    faceIconLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    modifyBtn->hide();
    nameLineEdit->hide();
    filterIdLabel->setTextFormat(Qt::PlainText);
    nameLineEdit->setMaxLength(20);

    faceIconLabel->setProperty("baseName", baseName);
    tvc_flush_style(faceIconLabel, "isCustom", isCustom);

    SetFilterId(filterId_);
    SetChecked(false);
    // filterIndex is still 0 here, so this asks for the built-in column; a tile in another column
    // needs SetFilterIndex afterwards.
    UpdateIcon();
}

void TVCBeautyFaceItemView::SetFilterId(const QString &id)
{
    filterId = id;
    filterIdLabel->setToolTip(id);
    showName();
}

void TVCBeautyFaceItemView::showName()
{
    // With a tile 100 wide and a pencil of 20 showing, the name gets 80; with the pencil hidden it
    // gets the full 100, as the spacing is 0.
    int room = width() - horizontalLayout->spacing();
    // isHidden() tells the button's own state even while the tile is not on screen, where
    // isVisible() would be false either way.
    if (!modifyBtn->isHidden())
        room -= modifyBtn->width();
    const QFontMetrics metrics(filterIdLabel->font());
    filterIdLabel->setText(metrics.horizontalAdvance(filterId) > room
                               ? metrics.elidedText(filterId, Qt::ElideRight, room)
                               : filterId);
}

void TVCBeautyFaceItemView::refreshElidedName()
{
    const QFontMetrics metrics(filterIdLabel->font());
    filterIdLabel->setText(metrics.elidedText(filterId, Qt::ElideRight, filterIdLabel->width()));
}

void TVCBeautyFaceItemView::SetChecked(bool check)
{
    checked = check;
    tvc_flush_style(filterIdLabel, "clicked", check);
    tvc_flush_style(faceIconLabel, "clicked", check);
}

void TVCBeautyFaceItemView::SetFilterIndex(int index)
{
    filterIndex = index;
    UpdateIcon();
}

void TVCBeautyFaceItemView::UpdateIcon()
{
    iconPath = TVCBeautyHelper::GetImagePath(filterType, filterIndex);
    faceIconLabel->SetPixmapPath(iconPath);
}

// UpdateIcon stores the path whether or not a file is there, so a path alone proves nothing.
bool TVCBeautyFaceItemView::IconExists() const
{
    return !iconPath.isEmpty() && QFileInfo::exists(iconPath);
}

void TVCBeautyFaceItemView::on_modifyBtn_clicked()
{
    editing = true;
    filterIdLabel->hide();
    modifyBtn->hide();
    nameLineEdit->setText(filterId);
    nameLineEdit->show();
    nameLineEdit->setFocus();
    nameLineEdit->selectAll();
}

void TVCBeautyFaceItemView::closeEditor(bool commit)
{
    // Cleared before the editor is hidden: hiding it takes its focus away, and eventFilter must
    // not take that for a second commit.
    editing = false;
    const QString text = nameLineEdit->text();
    // The raw text is compared but the simplified one is sent: "  My   look " goes out as "My
    // look", and blanks alone as an empty name. Members are used after the signal, so a directly
    // connected slot must not delete the tile.
    if (commit && text != filterId)
        emit FaceItemIdEdited(text.simplified(), this);
    nameLineEdit->hide();
    filterIdLabel->show();
    // The pointer may have stayed over the tile during the edit, and then no enter event would
    // bring the pencil back.
    modifyBtn->setVisible(hover);
}

bool TVCBeautyFaceItemView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == modifyBtn && (event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
        showName();
        return true;
    }
    if (watched == nameLineEdit) {
        // Escape is tested first, so that the typed text is dropped before the next test could
        // commit it.
        if (IsEscapeKeyPress(event)) {
            closeEditor(false);
            return true;
        }
        if (editing && IsEditingFinishedEvent(event)) {
            closeEditor(true);
            return true;
        }
    }
    if (watched == filterIdLabel && event->type() == QEvent::Resize) {
        // After the layout has settled.
        QMetaObject::invokeMethod(this, [this]() { refreshElidedName(); }, Qt::QueuedConnection);
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

void TVCBeautyFaceItemView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && !checked)
        emit FaceItemClicked(this);
    QFrame::mousePressEvent(event);
}

void TVCBeautyFaceItemView::enterEvent(QEvent *event)
{
    hover = true;
    if (isCustom && isEnabled() && !editing)
        modifyBtn->show();
    QFrame::enterEvent(event);
}

void TVCBeautyFaceItemView::leaveEvent(QEvent *event)
{
    hover = false;
    modifyBtn->hide();
    QFrame::leaveEvent(event);
}

void TVCBeautyFaceItemView::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    // The label may still have its old width here, so the estimate serves until the queued
    // refresh.
    showName();
}
