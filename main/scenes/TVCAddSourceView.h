#pragma once
// The add-source dialog: the user picks the type of a new source from two columns (stock types,
// the system's own) with a description of the selected type; the main window then adds a source
// of that type.

#include "TVCDialogView.h"

#include <QString>

class QAbstractButton;
class QButtonGroup;
class QLabel;
class QMovie;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class TVCAddSourceItem;

class TVCAddSourceView : public TVCDialogView {
    Q_OBJECT

public:
    explicit TVCAddSourceView(QWidget *parent = nullptr, TVCDpiHelper dpiHelper = TVCDpiHelper());
    ~TVCAddSourceView() override;

    // The type id of the checked entry; empty when none is checked.
    QString GetSelectSourceId() const;

private slots:
    void sourceItemChanged(QAbstractButton *button);
    void okHandler();

private:
    void buildItems();
    void addItem(const QString &id, const QString &text, const QString &iconKey, int buttonId = -1);
    void updateDescription();
    void updateMargins();

    QButtonGroup *m_group = nullptr;
    QPushButton *m_ok = nullptr;
    QScrollArea *m_baseArea = nullptr;
    QScrollArea *m_talvoArea = nullptr;
    QVBoxLayout *m_baseItems = nullptr;
    QVBoxLayout *m_talvoItems = nullptr;
    QLabel *m_descTitle = nullptr;
    QLabel *m_descContent = nullptr;
    QLabel *m_descPic = nullptr;
    QLabel *m_descGif = nullptr;
    QMovie *m_movie = nullptr;
    QString m_language;
    double m_dpi = 1.0;
};
