#pragma once
// The draw-pen tool bar under the preview: tool, shape, width and colour, undo, redo, clear and
// showing the scene's drawing. It keeps no drawing state: every choice goes to the manager.

#include "TVCDpiHelper.h"

#include <QFrame>
#include <QPointer>

#include <obs.hpp>

class QButtonGroup;
class QHBoxLayout;
class QLabel;
class QPushButton;

class TVCDrawPenView : public QFrame {
    Q_OBJECT

public:
    explicit TVCDrawPenView(QWidget *parent = nullptr, TVCDpiHelper dpiHelper = TVCDpiHelper());
    ~TVCDrawPenView() override;

    // Binds the bar and the manager to the scene; resetTools brings back the first tools.
    void UpdateView(OBSScene scene, bool resetTools);
    // Whether mouse input over the preview belongs to the draw pen.
    bool IsDrawPenMode() const;
    void UpdateButtons(bool visible);
    QWidget *popupOf(const QString &prefix) const;

signals:
    void visibleChanged(bool visible);

public slots:
    void drawGroupButtonChanged(int index, bool checked);
    void shapeGroupButtonChanged(int index);
    void widthGroupButtonChanged(int index);
    void colorGroupButtonChanged(int index);
    void onPenClicked();
    void onHighlighterClicked();
    void onGlowPenClicked();
    void onShapeClicked();
    void onRubberClicked();
    void on_pushButton_ShapeOpen_clicked();
    void on_pushButton_Width_clicked();
    void on_pushButton_Color_clicked();
    void on_pushButton_Undo_clicked();
    void on_pushButton_Redo_clicked();
    void on_pushButton_Clear_clicked();
    void on_pushButton_Visible_clicked();
    void OnUndoDisabled(bool disabled);
    void OnRedoDisabled(bool disabled);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QPushButton *addButton(QHBoxLayout *layout, const char *name, const char *tip, bool checkable);
    QLabel *addSeparator(QHBoxLayout *layout);
    void selectTool(int32_t tool, const char *usage, const char *step);
    void applyShape(int index);
    void openPopup(QPointer<QWidget> &popup, QPushButton *opener, const char *prefix, int rows, int columns,
                   QSize size, QPoint offset, void (TVCDrawPenView::*handler)(int));
    void setStyleProperty(QWidget *widget, const char *name, const QVariant &value);

    bool drawVisible = true;
    QButtonGroup *toolGroup = nullptr;
    QPointer<QWidget> shapePopup, widthPopup, colorPopup;
    QFrame *frame_Content = nullptr;
    QWidget *widget = nullptr, *widget_draw = nullptr, *widget_options = nullptr;
    QHBoxLayout *horizontalLayout_3 = nullptr, *horizontalLayout_4 = nullptr, *horizontalLayout_5 = nullptr,
                *horizontalLayout_7 = nullptr;
    QPushButton *pushButton_Pen = nullptr, *pushButton_Highlighter = nullptr, *pushButton_GlowPen = nullptr,
                *pushButton_CurShape = nullptr, *pushButton_ShapeOpen = nullptr, *pushButton_Rubber = nullptr,
                *pushButton_Width = nullptr, *pushButton_Color = nullptr, *pushButton_Undo = nullptr,
                *pushButton_Redo = nullptr, *pushButton_Clear = nullptr, *pushButton_Visible = nullptr;
};
