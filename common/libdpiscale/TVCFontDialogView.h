#pragma once
// The library's font chooser: a frameless, DPI-scaled dialog view around Qt's font dialog,
// restyled for the theme, with the font-dialog interface forwarded and a one-call chooser.

#include "libdpiscale_global.h"

#include "TVCDialogView.h"
#include "TVCDpiHelper.h"

#include <QFont>
#include <QFontDialog>
#include <QString>

class QShowEvent;
class TVCFontDialogImpl;

class LIBDPISCALE_API TVCFontDialogView : public TVCDialogView {
    Q_OBJECT

public:
    TVCFontDialogView(const QFont &initial, QWidget *parent, TVCDpiHelper dpiHelper);
    // Starts from the parent's font, or a default font without a parent.
    explicit TVCFontDialogView(QWidget *parent = nullptr, TVCDpiHelper dpiHelper = TVCDpiHelper());
    ~TVCFontDialogView() override;

    QFontDialog *fontDialog() const;

    QFont currentFont() const;
    void setCurrentFont(const QFont &font);
    QFont selectedFont() const;

    // The inner dialog is a widget of this view, never the platform's own window, so
    // DontUseNativeDialog always stays set.
    QFontDialog::FontDialogOptions options() const;
    void setOption(QFontDialog::FontDialogOption option, bool on = true);
    void setOptions(QFontDialog::FontDialogOptions options);
    bool testOption(QFontDialog::FontDialogOption option) const;

    // The chosen font when accepted (with NoButtons any ending counts), else initial.
    static QFont getFont(bool *ok, const QFont &initial, QWidget *parent = nullptr,
                         const QString &title = QString(),
                         QFontDialog::FontDialogOptions options = QFontDialog::FontDialogOptions());
    static QFont getFont(bool *ok, QWidget *parent = nullptr);

    void setVisible(bool visible) override;

signals:
    void currentFontChanged(const QFont &font);
    void fontSelected(const QFont &font);

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    friend class TVCFontDialogImpl;

    TVCFontDialogImpl *m_fontDialog;
};
