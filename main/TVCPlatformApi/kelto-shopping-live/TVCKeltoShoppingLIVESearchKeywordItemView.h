#pragma once
// A recent search keyword of the product dialog: a flat button that searches the keyword again,
// with a remove button beside it. Pooled for the whole run.

#include "TVCKeltoShoppingLIVEItemViewPool.h"

#include <QPushButton>

class QLabel;

class TVCKeltoShoppingLIVESearchKeywordItemView : public QPushButton, public TVCKeltoShoppingLIVEItemViewBase {
    Q_OBJECT

public:
    explicit TVCKeltoShoppingLIVESearchKeywordItemView(QWidget *parent = nullptr);

    void setKeyword(const QString &keyword);
    QString getKeyword() const { return keyword; }
    QLabel *textLabel() const { return label; }
    QPushButton *removeButton() const { return remove; }
    static void updateElidedTexts(const QList<TVCKeltoShoppingLIVESearchKeywordItemView *> &views);

    void onTake(const QString &keyword_) { setKeyword(keyword_); }
    void onRecycle();

    QMetaObject::Connection removeConnection;
    QMetaObject::Connection searchConnection;

signals:
    void removeButtonClicked(TVCKeltoShoppingLIVESearchKeywordItemView *itemView);
    void searchButtonClicked(TVCKeltoShoppingLIVESearchKeywordItemView *itemView);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void elide();

    QLabel *label = nullptr;
    QPushButton *remove = nullptr;
    QString keyword;
};

using TVCKeltoShoppingLIVESearchKeywordItemViewPool =
    TVCKeltoShoppingLIVEItemViewPool<TVCKeltoShoppingLIVESearchKeywordItemView>;
