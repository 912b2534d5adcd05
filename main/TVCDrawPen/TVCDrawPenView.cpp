/*
 * Lays out a bar of drawing buttons in nested rows and turns clicks into calls on the single
 * TVCDrawPenDataMgr, which holds the tool, shape, width, colour and history. Tool buttons form an
 * exclusive group whose ids are DrawType values, while shape, width and colour are picked in
 * popups built on first use that pass a table index to a handler. UpdateView goes the other way:
 * it binds a scene, reads the manager's values and pushes them back into the buttons. What a
 * button should look like travels as a dynamic property, so a change of it must be followed by a
 * repolish.
 */
#include "TVCDrawPenView.h"

#include "TVCApplication.h"
#include "TVCDrawPenDataMgr.h"
#include "TVCMainWindow.h"

#include "frontkit-outputs.h"
#include "tracelog.h"

#include <QButtonGroup>
#include <QCursor>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace {

constexpr int kAnalogDraw = 5;

// The map has one entry, so the value alone tells the events apart, such as Shape_2 or Undo.
void sendUsage(const QString &value)
{
    tvc_send_analog(kAnalogDraw, QVariantMap{{QStringLiteral("draw"), value}});
}

// __FILE__ and __LINE__ expand here and not at the caller, so the text is what tells one step from
// another.
void step(const char *text)
{
    tvc_ui_step(false, "main/drawpen", text, "Click", __FILE__, __LINE__);
}

// Passing the owner to the constructor installs the row as its layout. Qt accepts one layout per
// widget, so call this once for each owner.
QHBoxLayout *rowIn(QWidget *owner, const char *name)
{
    auto *layout = new QHBoxLayout(owner);
    layout->setObjectName(QString::fromLatin1(name));
    // Otherwise Qt would take margins and spacing from the style, which would add to the values
    // resizeEvent sets.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

// For a row within a row. It is made without a widget and gets its parent from addLayout, which is
// how addButton later finds the widget the buttons belong to.
QHBoxLayout *rowInside(QHBoxLayout *parent, const char *name)
{
    auto *layout = new QHBoxLayout;
    layout->setObjectName(QString::fromLatin1(name));
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    parent->addLayout(layout);
    return layout;
}

} // namespace

// The steps depend on each other: rows first, then the buttons in them, then the group, the start
// properties and the connections. No tool is checked here; that is left to UpdateView or a click.
TVCDrawPenView::TVCDrawPenView(QWidget *parent, TVCDpiHelper dpiHelper) : QFrame(parent)
{
    setObjectName(QStringLiteral("TVCDrawPenView"));
    QHBoxLayout *top = rowIn(this, "horizontalLayout_9");
    top->setContentsMargins(20, 10, 20, 20);
    frame_Content = new QFrame(this);
    frame_Content->setObjectName(QStringLiteral("frame_Content"));
    frame_Content->setFrameShape(QFrame::StyledPanel);
    frame_Content->setFrameShadow(QFrame::Raised);
    frame_Content->setLineWidth(0);
    top->addWidget(frame_Content, 0, Qt::AlignHCenter);
    QHBoxLayout *content = rowIn(frame_Content, "horizontalLayout_2");
    widget = new QWidget(frame_Content);
    widget->setObjectName(QStringLiteral("widget"));
    content->addWidget(widget, 0, Qt::AlignHCenter);
    QHBoxLayout *inner = rowIn(widget, "horizontalLayout_10");
    widget_draw = new QWidget(widget);
    widget_draw->setObjectName(QStringLiteral("widget_draw"));
    widget_options = new QWidget(widget);
    widget_options->setObjectName(QStringLiteral("widget_options"));
    inner->addWidget(widget_draw, 0, Qt::AlignRight);
    inner->addWidget(widget_options, 0, Qt::AlignLeft);

    // The tools and the shape pair sit in horizontalLayout_5, while the separator and the rubber
    // are direct items of the outer row. resizeEvent therefore gives them the wider gap of the
    // outer row.
    QHBoxLayout *draw = rowIn(widget_draw, "horizontalLayout_6");
    horizontalLayout_5 = rowInside(draw, "horizontalLayout_5");
    horizontalLayout_3 = rowInside(horizontalLayout_5, "horizontalLayout_3");
    pushButton_Pen = addButton(horizontalLayout_3, "pushButton_Pen", "drawpen.toolbar.pen.toolTip", true);
    pushButton_Highlighter =
        addButton(horizontalLayout_3, "pushButton_Highlighter", "drawpen.toolbar.highlighter.toolTip", true);
    pushButton_GlowPen = addButton(horizontalLayout_3, "pushButton_GlowPen", "drawpen.toolbar.glowpen.toolTip", true);
    QHBoxLayout *shapeRow = rowInside(horizontalLayout_5, "horizontalLayout");
    pushButton_CurShape = addButton(shapeRow, "pushButton_CurShape", kDrawPenShapeTips[0], true);
    // Checkable but kept out of toolGroup: for the three openers, checked means that their popup
    // is open, not that a tool is chosen.
    pushButton_ShapeOpen = addButton(shapeRow, "pushButton_ShapeOpen", "drawpen.toolbar.shape.seclect.toolTip", true);
    addSeparator(draw);
    pushButton_Rubber = addButton(draw, "pushButton_Rubber", "drawpen.toolbar.earse.toolTip", true);

    QHBoxLayout *options = rowIn(widget_options, "horizontalLayout_8");
    addSeparator(options);
    horizontalLayout_4 = rowInside(options, "horizontalLayout_4");
    pushButton_Width = addButton(horizontalLayout_4, "pushButton_Width", "drawpen.toolbar.line.width.toolTip", true);
    pushButton_Color = addButton(horizontalLayout_4, "pushButton_Color", "drawpen.toolbar.color.toolTip", true);
    addSeparator(options);
    horizontalLayout_7 = rowInside(options, "horizontalLayout_7");
    // Undo, redo, clear and visible are single actions, so they hold no checked state.
    pushButton_Undo = addButton(horizontalLayout_7, "pushButton_Undo", "drawpen.toolbar.undo.toolTip", false);
    pushButton_Redo = addButton(horizontalLayout_7, "pushButton_Redo", "drawpen.toolbar.redo.toolTip", false);
    pushButton_Clear = addButton(horizontalLayout_7, "pushButton_Clear", "drawpen.toolbar.clear.toolTip", false);
    addSeparator(options);
    pushButton_Visible = addButton(options, "pushButton_Visible", "drawpen.toolbar.visible.toolTip", false);

    // The rules reach the window's DPI adapter once the caller's helper goes.
    dpiHelper.setCss(this, QList<QByteArray>{QByteArrayLiteral("TVCDrawPenView")});
    dpiHelper.setInitSize(frame_Content, QSize(636, 40));
    // The cursor follows the stroke's size as the screen shows it.
    dpiHelper.notifyDpiChanged(this, []() { TVCDrawPenDataMgr::instance()->UpdateCursor(); });

    toolGroup = new QButtonGroup(this);
    toolGroup->setExclusive(true);
    // The id is the DrawType itself, so the manager's tool can look up its button and a toggled id
    // can be handed on without a table.
    toolGroup->addButton(pushButton_Pen, DrawType::Pen);
    toolGroup->addButton(pushButton_Highlighter, DrawType::Highlighter);
    toolGroup->addButton(pushButton_GlowPen, DrawType::GlowPen);
    toolGroup->addButton(pushButton_CurShape, DrawType::Shape);
    toolGroup->addButton(pushButton_Rubber, DrawType::Rubber);
    // Toggled also fires when code checks a button, so the setChecked calls in UpdateView and
    // shapeGroupButtonChanged take the same path as a click.
    connect(toolGroup, &QButtonGroup::idToggled, this, &TVCDrawPenView::drawGroupButtonChanged);

    // These match the manager after ResetTools: shape 0 is the arrow, width index 1 is 8 pixels
    // and colour index 0 is the first of the table.
    pushButton_CurShape->setProperty("style", 0);
    pushButton_Width->setProperty("style", 1);
    pushButton_Color->setProperty("style", 0);
    pushButton_ShapeOpen->setProperty("open", true);
    pushButton_Visible->setProperty("visibled", true);
    pushButton_Undo->setEnabled(false);
    pushButton_Redo->setEnabled(false);

    // The slot names fit Qt's connection by name, but they are connected by hand. Adding
    // connectSlotsByName would deliver each of these clicks twice, and a doubled click on the
    // visible button would cancel itself.
    connect(pushButton_ShapeOpen, &QPushButton::clicked, this, &TVCDrawPenView::on_pushButton_ShapeOpen_clicked);
    connect(pushButton_Width, &QPushButton::clicked, this, &TVCDrawPenView::on_pushButton_Width_clicked);
    connect(pushButton_Color, &QPushButton::clicked, this, &TVCDrawPenView::on_pushButton_Color_clicked);
    connect(pushButton_Undo, &QPushButton::clicked, this, &TVCDrawPenView::on_pushButton_Undo_clicked);
    connect(pushButton_Redo, &QPushButton::clicked, this, &TVCDrawPenView::on_pushButton_Redo_clicked);
    connect(pushButton_Clear, &QPushButton::clicked, this, &TVCDrawPenView::on_pushButton_Clear_clicked);
    connect(pushButton_Visible, &QPushButton::clicked, this, &TVCDrawPenView::on_pushButton_Visible_clicked);

    TVCDrawPenDataMgr *mgr = TVCDrawPenDataMgr::instance();
    connect(mgr, &TVCDrawPenDataMgr::UndoDisabled, this, &TVCDrawPenView::OnUndoDisabled);
    connect(mgr, &TVCDrawPenDataMgr::RedoDisabled, this, &TVCDrawPenView::OnRedoDisabled);
    style()->unpolish(this);
    style()->polish(this);
}

// QObject would drop the links too, but only in its own destructor, when the members of this class
// are already gone. Cutting them here keeps a late signal from reaching a half-destroyed bar.
TVCDrawPenView::~TVCDrawPenView()
{
    disconnect(TVCDrawPenDataMgr::instance(), nullptr, this, nullptr);
}

// The row must already hang on a widget, directly or through outer rows, for the button to get
// that widget as parent; a loose row falls back to the bar itself.
QPushButton *TVCDrawPenView::addButton(QHBoxLayout *layout, const char *name, const char *tip, bool checkable)
{
    auto *button = new QPushButton(layout->parentWidget() ? layout->parentWidget() : this);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(TVCApplication::LocaleText(tip));
    button->setCheckable(checkable);
    // A click must not take the keyboard focus away from the widget that has it.
    button->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(button);
    return button;
}

// The separators share one object name, so a single style rule can cover them, but a lookup by
// that name can't tell them apart.
QLabel *TVCDrawPenView::addSeparator(QHBoxLayout *layout)
{
    auto *label = new QLabel(layout->parentWidget() ? layout->parentWidget() : this);
    label->setObjectName(QStringLiteral("label_separate"));
    layout->addWidget(label, 0, Qt::AlignVCenter);
    return label;
}

// Qt doesn't evaluate style rules that select on a property again when the property changes.
// Taking the style off and putting it back forces that; setProperty alone would leave the old
// look.
void TVCDrawPenView::setStyleProperty(QWidget *target, const char *name, const QVariant &value)
{
    target->setProperty(name, value);
    target->style()->unpolish(target);
    target->style()->polish(target);
}

// The reset comes before the values are read, so the buttons show the first tools and not the
// previous ones. Width, colour and shape go through the same functions as a pick in a popup, and
// so send their usage values as well.
void TVCDrawPenView::UpdateView(OBSScene scene, bool resetTools)
{
    TVCDrawPenDataMgr *mgr = TVCDrawPenDataMgr::instance();
    if (resetTools)
        mgr->ResetTools();
    mgr->SetCurrentScene(scene);
    // An id without a button gives null. If the button is checked already, nothing toggles and the
    // manager keeps its tool.
    if (QAbstractButton *button = toolGroup->button(mgr->GetDrawType()))
        button->setChecked(true);
    applyShape(int(mgr->GetShapeType()));
    widthGroupButtonChanged(int(mgr->GetLineWidthIndex()));
    colorGroupButtonChanged(int(mgr->GetColorIndex()));
    drawVisible = mgr->IsDrawVisible();
    // Must come last: a tool toggle above may have enabled width and colour without looking at the
    // visibility.
    UpdateButtons(drawVisible);
}

// Both are needed: isVisible covers a hidden bar or parent, and drawVisible covers a bar that is
// shown while the drawing of its scene is hidden.
bool TVCDrawPenView::IsDrawPenMode() const
{
    return isVisible() && drawVisible;
}

// A hidden drawing disables everything but the visible button, which is the way back. With undo
// steps left, Undo is enabled when visible is true and disabled when it is false; the rubber also
// disables width and colour, which it doesn't use.
void TVCDrawPenView::UpdateButtons(bool visible)
{
    const TVCDrawPenDataMgr *mgr = TVCDrawPenDataMgr::instance();
    pushButton_Undo->setDisabled(mgr->IsUndoEmpty() || !visible);
    pushButton_Redo->setDisabled(mgr->IsRedoEmpty() || !visible);
    const bool rubber = mgr->GetDrawType() == DrawType::Rubber;
    pushButton_Width->setDisabled(!visible || rubber);
    pushButton_Color->setDisabled(!visible || rubber);
    // Disabling the holder disables the tool buttons in it while each keeps its own checked state.
    widget_draw->setEnabled(visible);
    pushButton_Clear->setEnabled(visible);
    setStyleProperty(pushButton_Visible, "visibled", visible);
}

// The prefixes are those given to openPopup, and anything but the first two yields the colour
// popup. The result is null until that popup has been opened once.
QWidget *TVCDrawPenView::popupOf(const QString &prefix) const
{
    if (prefix == QLatin1String("shape"))
        return shapePopup;
    if (prefix == QLatin1String("line_width"))
        return widthPopup;
    return colorPopup;
}

// A switch calls this twice, first for the button that goes off and then for the one that goes on.
// From rubber to pen, the rubber's call disables width and colour and the pen's call enables them
// again, so the last call decides. The handlers ask the button for its state, which is why the
// flag is ignored.
void TVCDrawPenView::drawGroupButtonChanged(int index, bool)
{
    pushButton_Width->setEnabled(true);
    pushButton_Color->setEnabled(true);
    switch (index) {
    case DrawType::Pen:
        onPenClicked();
        break;
    case DrawType::Highlighter:
        onHighlighterClicked();
        break;
    case DrawType::GlowPen:
        onGlowPenClicked();
        break;
    case DrawType::Shape:
        onShapeClicked();
        break;
    case DrawType::Rubber:
        onRubberClicked();
        pushButton_Width->setEnabled(false);
        pushButton_Color->setEnabled(false);
        break;
    default:
        break;
    }
}

// The checked state separates the two toggles of a switch: without the test, the tool just left
// would be set and counted too.
void TVCDrawPenView::selectTool(int32_t tool, const char *usage, const char *text)
{
    if (toolGroup->button(tool)->isChecked()) {
        TVCDrawPenDataMgr::instance()->SetDrawType(tool);
        sendUsage(QString::fromLatin1(usage));
    }
    step(text);
}

void TVCDrawPenView::onPenClicked()
{
    selectTool(DrawType::Pen, "Pen", "DrawPen Selected Pen Type");
}

void TVCDrawPenView::onHighlighterClicked()
{
    selectTool(DrawType::Highlighter, "Highlighter", "DrawPen Selected Highlighter Type");
}

void TVCDrawPenView::onGlowPenClicked()
{
    selectTool(DrawType::GlowPen, "GlowPen", "DrawPen Selected GlowPen Type");
}

// The chosen shape is remembered in the button's style property, written by applyShape. Coming
// back from the pen after drawing ellipses therefore reads 3 and selects the ellipse again.
void TVCDrawPenView::onShapeClicked()
{
    if (pushButton_CurShape->isChecked()) {
        const int shape = pushButton_CurShape->property("style").toInt();
        TVCDrawPenDataMgr *mgr = TVCDrawPenDataMgr::instance();
        mgr->SetDrawType(DrawType::Shape);
        mgr->SetShapeType(uint32_t(shape));
        sendUsage(QStringLiteral("Shape_%1").arg(shape));
    }
    step("DrawPen Selected Shape Type");
}

void TVCDrawPenView::onRubberClicked()
{
    selectTool(DrawType::Rubber, "Rubber", "DrawPen Selected Rubber Type");
}

// Brings the manager, the tip and the picture of the shape button to the same index. The range
// test protects the table of five tips.
void TVCDrawPenView::applyShape(int index)
{
    TVCDrawPenDataMgr::instance()->SetShapeType(uint32_t(index));
    if (index >= 0 && index < 5)
        pushButton_CurShape->setToolTip(TVCApplication::LocaleText(kDrawPenShapeTips[index]));
    setStyleProperty(pushButton_CurShape, "style", index);
    sendUsage(QStringLiteral("Shape_%1").arg(index));
}

// With the pen active and shape 0 remembered, picking 2 first toggles the shape button, which
// restores 0, and then applyShape puts 2 in its place. If the shape tool is active already,
// nothing toggles and only the lines below act.
void TVCDrawPenView::shapeGroupButtonChanged(int index)
{
    pushButton_CurShape->setChecked(true);
    TVCDrawPenDataMgr::instance()->SetDrawType(DrawType::Shape);
    applyShape(index);
}

// Reached from a popup and from UpdateView, so the popup may not exist yet. After a pick it is
// hidden already, and hiding it again does nothing.
void TVCDrawPenView::widthGroupButtonChanged(int index)
{
    TVCDrawPenDataMgr::instance()->SetLineWidthIndex(uint32_t(index));
    setStyleProperty(pushButton_Width, "style", index);
    if (widthPopup)
        widthPopup->hide();
    sendUsage(QStringLiteral("Line_%1").arg(index));
}

// Works like the width, with an index into the twelve packed colours: 4 is 0xFF000000, opaque
// black.
void TVCDrawPenView::colorGroupButtonChanged(int index)
{
    TVCDrawPenDataMgr::instance()->SetColorIndex(uint32_t(index));
    setStyleProperty(pushButton_Color, "style", index);
    if (colorPopup)
        colorPopup->hide();
    sendUsage(QStringLiteral("Color_%1").arg(index));
}

// Builds the popup on the first call and afterwards only places and shows it. The prefix, the grid
// and the handler count just for that first call, while size and offset are used at each opening.
void TVCDrawPenView::openPopup(QPointer<QWidget> &popup, QPushButton *opener, const char *prefix, int rows,
                               int columns, QSize size, QPoint offset, void (TVCDrawPenView::*handler)(int))
{
    if (!popup) {
        // A popup window closes itself on a press outside it. The bar is its parent and so deletes
        // it.
        popup = new QWidget(this, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
        popup->setObjectName(QStringLiteral("popup"));
        // Makes Qt draw the background of the style sheet on a plain QWidget.
        popup->setAttribute(Qt::WA_StyledBackground);
        // The filter is how the bar learns that the popup has closed, whatever closed it.
        popup->installEventFilter(this);
        auto *grid = new QGridLayout(popup);
        grid->setSpacing(0);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setAlignment(Qt::AlignHCenter);
        auto *group = new QButtonGroup(popup);
        for (int i = 0; i < rows * columns; ++i) {
            auto *button = new QPushButton(popup);
            button->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(prefix)).arg(i));
            button->setAutoExclusive(true);
            button->setCheckable(true);
            button->setFixedSize(28, 28);
            button->setFocusPolicy(Qt::NoFocus);
            group->addButton(button, i);
            // Ids run row by row and equal the table index: in the 2 by 6 colour grid, button 8
            // lands in row 1, column 2.
            grid->addWidget(button, i / columns, i % columns);
        }
        // The plain pointer can't dangle in the lambda: the group that sends the signal is a child
        // of the popup and dies with it.
        QWidget *created = popup;
        // Clicked, unlike toggled, comes only from the user. Hiding first lets eventFilter reset
        // the opener before the handler runs.
        connect(group, &QButtonGroup::idClicked, this, [this, created, handler](int id) {
            created->hide();
            (this->*handler)(id);
        });
        // A copy taken once, so a later change of the bar's own sheet doesn't arrive here by this
        // route.
        popup->setStyleSheet(styleSheet());
    }
    // The button has toggled before its click arrives, so unchecked means that this click closes
    // the popup.
    if (!opener->isChecked())
        return;
    // Size and place are worked out at each opening, since the bar may have moved or changed its
    // scale. With the opener's lower left corner at (300, 528) and no scaling, the shape offset
    // (-95, 4) gives (205, 532).
    popup->resize(TVCDpiHelper::calculate(this, size));
    popup->move(opener->mapToGlobal(QPoint(0, opener->height())) + TVCDpiHelper::calculate(this, offset));
    popup->show();
}

// The open property is true while the popup is closed. It turns false only if the popup did
// appear, because the same click may have closed it, and eventFilter sets it back.
void TVCDrawPenView::on_pushButton_ShapeOpen_clicked()
{
    openPopup(shapePopup, pushButton_ShapeOpen, "shape", 1, 5, QSize(162, 50), QPoint(-95, 4),
              &TVCDrawPenView::shapeGroupButtonChanged);
    if (shapePopup && shapePopup->isVisible())
        setStyleProperty(pushButton_ShapeOpen, "open", false);
}

void TVCDrawPenView::on_pushButton_Width_clicked()
{
    openPopup(widthPopup, pushButton_Width, "line_width", 1, 5, QSize(162, 50), QPoint(-67, 4),
              &TVCDrawPenView::widthGroupButtonChanged);
}

// Two rows of six 28 pixel buttons take 168 by 56, which leaves 22 each way in 190 by 78, the same
// as five in a row leave in 162 by 50.
void TVCDrawPenView::on_pushButton_Color_clicked()
{
    openPopup(colorPopup, pushButton_Color, "color", 2, 6, QSize(190, 78), QPoint(-81, 4),
              &TVCDrawPenView::colorGroupButtonChanged);
}

// The buttons aren't updated here: the manager reports through UndoDisabled and RedoDisabled when
// a history becomes empty or stops being so.
void TVCDrawPenView::on_pushButton_Undo_clicked()
{
    TVCDrawPenDataMgr::instance()->Undo();
    step("DrawPen Undo");
    sendUsage(QStringLiteral("Undo"));
}

void TVCDrawPenView::on_pushButton_Redo_clicked()
{
    TVCDrawPenDataMgr::instance()->Redo();
    step("DrawPen Redo");
    sendUsage(QStringLiteral("Redo"));
}

// A clear is one step of the history, so a single undo brings all its strokes back.
void TVCDrawPenView::on_pushButton_Clear_clicked()
{
    TVCDrawPenDataMgr::instance()->Clear();
    step("DrawPen Clear");
    sendUsage(QStringLiteral("Clear"));
}

// Flips the manager's flag and not the copy kept here, because the flag belongs to the scene and
// the copy is only refreshed on binding.
void TVCDrawPenView::on_pushButton_Visible_clicked()
{
    TVCDrawPenDataMgr *mgr = TVCDrawPenDataMgr::instance();
    drawVisible = !mgr->IsDrawVisible();
    mgr->SetVisible(drawVisible);
    UpdateButtons(drawVisible);
    step(drawVisible ? "DrawPen  Visible" : "DrawPen  Invisible");
    sendUsage(drawVisible ? QStringLiteral("Visible") : QStringLiteral("Invisible"));
}

// Comes only when the history turns empty or stops being empty, not on each stroke.
void TVCDrawPenView::OnUndoDisabled(bool disabled)
{
    pushButton_Undo->setDisabled(disabled);
}

void TVCDrawPenView::OnRedoDisabled(bool disabled)
{
    pushButton_Redo->setDisabled(disabled);
}

// Popups that don't exist yet are null and so match no watched object. The event is passed on in
// any case, since the popup must still handle its own hiding.
bool TVCDrawPenView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Hide) {
        QPushButton *opener = nullptr;
        if (watched == shapePopup)
            opener = pushButton_ShapeOpen;
        else if (watched == widthPopup)
            opener = pushButton_Width;
        else if (watched == colorPopup)
            opener = pushButton_Color;
        if (opener) {
            // A click on the opener itself toggles it off by its own click.
            if (!opener->rect().contains(opener->mapFromGlobal(QCursor::pos())))
                opener->setChecked(false);
            // Kept outside the cursor test: the popup is gone wherever the pointer is, so the
            // property has to return either way.
            if (opener == pushButton_ShapeOpen)
                setStyleProperty(pushButton_ShapeOpen, "open", true);
        }
    }
    return QFrame::eventFilter(watched, event);
}

// Binding comes first, so the cursor and the listeners of visibleChanged meet the right scene. The
// tools aren't reset, and a bar shown again for the same scene skips the update.
void TVCDrawPenView::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    // A bar opened before any scene switch binds the scene the window shows now.
    TVCMainWindow *main = TVCMainWindow::Get();
    if (main && TVCDrawPenDataMgr::instance()->GetCurrentScene() != main->GetSafeCurrentScene())
        UpdateView(main->GetSafeCurrentScene(), false);
    TVCDrawPenDataMgr::instance()->UpdateCursor();
    emit visibleChanged(true);
}

// The scene stays bound, so hiding the bar loses neither the drawing nor the tool.
void TVCDrawPenView::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    TVCDrawPenDataMgr::instance()->UpdateCursor();
    emit visibleChanged(false);
}

// Chooses between two sets of gaps by the bar's width against the limits of frame_Content: 46 and
// 10 from the maximum on, 38 and 6 between the limits. Below the minimum the last gaps stay.
void TVCDrawPenView::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    const int w = width();
    const int minimum = frame_Content->minimumWidth(), maximum = frame_Content->maximumWidth();
    int margin, spacing;
    if (w >= maximum) {
        margin = 46;
        spacing = 10;
    } else if (w >= minimum) {
        margin = 38;
        spacing = 6;
    } else {
        return;
    }
    margin = TVCDpiHelper::calculate(this, margin);
    spacing = TVCDpiHelper::calculate(this, spacing);
    // The cast relies on rowIn having made these three layouts. The added 10 isn't scaled: with no
    // scaling, the outer rows get 20 or 16 where the inner ones get 10 or 6.
    for (QWidget *holder : {widget, widget_draw, widget_options})
        static_cast<QHBoxLayout *>(holder->layout())->setSpacing(spacing + 10);
    for (QHBoxLayout *layout : {horizontalLayout_5, horizontalLayout_3, horizontalLayout_4, horizontalLayout_7})
        layout->setSpacing(spacing);
    // Only the outer ends get the margin, left of the tools and right of the options, so the two
    // halves still meet in the middle.
    widget->layout()->setContentsMargins(margin, 0, 0, 0);
    widget_options->layout()->setContentsMargins(0, 0, margin, 0);
}
