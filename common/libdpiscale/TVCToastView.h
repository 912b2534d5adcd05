#pragma once
// A short message window: an icon, a word-wrapped message and a hidden close button in a
// frameless dialog without caption, shown without blocking and hidden by itself after a time-out.

#include "libdpiscale_global.h"

#include "TVCDialogView.h"
#include "TVCDpiHelper.h"

#include <QPixmap>
#include <QString>

class QTimer;

class LIBDPISCALE_API TVCToastView : public TVCDialogView {
    Q_OBJECT
    Q_PROPERTY(Icon icon READ getIcon WRITE setIcon)
    Q_PROPERTY(QPixmap pixmap READ getPixmap WRITE setPixmap)

public:
    // Style sheets select on the icon property; there is no value 0.
    enum Icon { Error = 1, Warning = 2 };
    Q_ENUM(Icon)

    explicit TVCToastView(QWidget *parent = nullptr, TVCDpiHelper dpiHelper = TVCDpiHelper());
    ~TVCToastView() override;

    // Shows without blocking; a positive timeout (ms) hides the view after that time, counted
    // from this call. Hides QWidget::show().
    void show(Icon icon, const QString &message, int timeout);

    // Takes effect on screen at the next show.
    void setIcon(Icon icon);
    Icon getIcon() const;
    void setMessage(const QString &message);
    void setPixmap(const QPixmap &pixmap);
    QPixmap getPixmap() const;

private slots:
    void autoHide();

private:
    struct Form;

    Form *ui;
    Icon icon = Warning;
    QTimer *hideTimer = nullptr;
};
