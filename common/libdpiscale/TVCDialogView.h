/*
 * Collects what a dialog can adjust in three ways: properties that style sheets may write, setters
 * called from code, and virtual methods for subclasses. The widgets stay behind the private Form,
 * so subclasses reach the interior through content() or setWidget. The flags set here feed the
 * geometry methods, which is why caption, border and line should be settled before sizeToContent
 * is called. However the dialog is closed, the stored callback has its say.
 */
#pragma once
// The frameless dialog of the system: a drawn caption bar, a content frame for the subclass's
// form, theme style sheets scaled per DPI, closing by Escape, a close hook that may veto closing
// and an exec that runs over the topmost modal dialog.

#include "libdpiscale_global.h"

#include "TVCDpiHelper.h"
#include "TVCToplevelView.h"

#include <QDialog>
#include <QRect>
#include <QSize>

#include <functional>
#include <string>

class QCloseEvent;
class QKeyEvent;
class QMouseEvent;
class QShowEvent;

// hasMaxResButton, escapeCloseEnabled and isUseOriginalParent have no Q_PROPERTY, so a style sheet
// cannot set them; they are changed from code through their setters.
class LIBDPISCALE_API TVCDialogView : public TVCToplevelView<QDialog> {
    Q_OBJECT
    Q_PROPERTY(int captionHeight READ getCaptionHeight WRITE setCaptionHeight)
    Q_PROPERTY(int captionButtonSize READ getCaptionButtonSize WRITE setCaptionButtonSize)
    Q_PROPERTY(int captionButtonMargin READ getCaptionButtonMargin WRITE setCaptionButtonMargin)
    Q_PROPERTY(int textMarginLeft READ getTextMarginLeft WRITE setTextMarginLeft)
    Q_PROPERTY(int closeButtonMarginRight READ getCloseButtonMarginRight WRITE setCloseButtonMarginRight)
    Q_PROPERTY(bool hasCaption READ getHasCaption WRITE setHasCaption)
    Q_PROPERTY(bool hasHLine READ getHasHLine WRITE setHasHLine)
    Q_PROPERTY(bool hasBorder READ getHasBorder WRITE setHasBorder)
    Q_PROPERTY(bool hasMinButton READ getHasMinButton WRITE setHasMinButton)
    Q_PROPERTY(bool hasCloseButton READ getHasCloseButton WRITE setHasCloseButton)
    Q_PROPERTY(bool isMoveInContent READ getIsMoveInContent WRITE setIsMoveInContent)
    Q_PROPERTY(bool maxState READ getMaxState)
    Q_PROPERTY(bool fullScreenState READ getFullScreenState)
    Q_PROPERTY(int captionButtonTopMargin READ getCaptionButtonTopMargin WRITE setCaptionButtonTopMargin)

public:
    using CloseEventCallback = std::function<bool(QCloseEvent *)>;

    // The helper is taken by value and used only during construction, to apply the style sheets.
    explicit TVCDialogView(QWidget *parent = nullptr, TVCDpiHelper dpiHelper = TVCDpiHelper());
    ~TVCDialogView() override;

    QWidget *content() const;
    // Null until setWidget is called, also when a form was set up directly on content(); after
    // several calls it is the last widget given.
    QWidget *widget() const;
    void setWidget(QWidget *widget);

    int getCaptionHeight() const;
    void setCaptionHeight(int captionHeight);
    int getCaptionButtonSize() const;
    void setCaptionButtonSize(int captionButtonSize);
    int getCaptionButtonMargin() const;
    void setCaptionButtonMargin(int captionButtonMargin);
    int getCaptionButtonTopMargin() const;
    void setCaptionButtonTopMargin(int captionButtonTopMargin);
    int getTextMarginLeft() const;
    void setTextMarginLeft(int textMarginLeft);
    int getCloseButtonMarginRight() const;
    void setCloseButtonMarginRight(int closeButtonMarginRight);
    bool getHasCaption() const;
    void setHasCaption(bool hasCaption);
    bool getHasHLine() const;
    void setHasHLine(bool hasHLine);
    bool getHasBorder() const;
    void setHasBorder(bool hasBorder);
    bool getHasMinButton() const;
    void setHasMinButton(bool hasMinButton);
    bool getHasMaxResButton() const;
    void setHasMaxResButton(bool hasMaxResButton);
    bool getHasCloseButton() const;
    void setHasCloseButton(bool hasCloseButton);
    void setHasBackgroundTransparent(bool transparent);

    bool getEscapeCloseEnabled() const;
    void setEscapeCloseEnabled(bool enabled);
    // An empty callback restores the default one.
    void setCloseEventCallback(const CloseEventCallback &callback);
    void callBaseCloseEvent(QCloseEvent *event);
    // Read by exec alone: with true, the dialog keeps its parent even when another modal dialog is
    // open.
    void setisUseOriginalParent(bool useOriginalParent);

    void setHeightForFixedWidth();
    void sizeToContent(const QSize &size = QSize());
    void moveToCenter();

    QRect titleBarRect() const override;
    bool canMaximized() const override;
    bool canFullScreen() const override;
    void onMaxFullScreenStateChanged() override;
    void onSaveNormalGeometry() override;

    virtual const char *getModuleName() const;
    // Names the dialog in the log entries of its caption buttons and of a TVCDialogButtonBox
    // inside it.
    virtual std::string getViewName() const;

    void closeNoButton() override;
    void done(int result) override;

public slots:
    int exec() override;

signals:
    // Emitted from every show event, before QDialog handles it, so it can come more than once in
    // the life of a dialog.
    void shown();
    // A class template cannot carry Q_OBJECT, so the base declares these three as virtual methods;
    // listed under signals here, they get their bodies from moc.
    void beginResizeSignal() override;
    void endResizeSignal() override;
    void visibleSignal(bool visible) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

    // Asked for a click on the caption's close button only; returning false leaves the dialog
    // open. Escape, closeNoButton and the dialog's own buttons do not pass through it.
    virtual bool closeButtonHook();

public:
    // ---- initial geometry
    // Places the dialog, at its size, on its first show. With beside it lies against the right
    // edge of anchor's window, top-aligned, where that window's screen has room; otherwise it
    // ends at anchor's left edge, inside the window. Without beside it is centred on the window.
    // Nothing without an anchor.
    void InitGeometry(bool beside, QWidget *anchor);

private:
    struct Form;

    void flushMaxFullScreenStateStyle() override;
    void onCloseClicked();
    void onMaxResClicked();
    void onMinClicked();
    void onContentNameChanged(const QString &name);
    void onShownCenter();
    CloseEventCallback defaultCloseEventCallback();

    // Owned by the dialog and deleted in its destructor; the widgets it points to are owned by
    // their Qt parents.
    Form *ui;
    QWidget *m_widget = nullptr;
    // Holds the height of the bar itself, with the border's top line already taken off.
    int captionHeight;
    int captionButtonSize;
    int captionButtonMargin = 0;
    int textMarginLeft = 8;
    int closeButtonMarginRight = 0;
    bool hasCaption = true;
    bool hasHLine = true;
    bool hasBorder = true;
    bool hasMinButton = false;
    bool hasMaxResButton = false;
    bool hasCloseButton = true;
    bool escapeCloseEnabled = false;
    // Callable from the constructor on, since an empty one given to the setter is replaced by the
    // default.
    CloseEventCallback closeEventCallback;
    bool isUseOriginalParent = false;
};
