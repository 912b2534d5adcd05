/*
 * Turns what the user does on a row into signals that carry the row itself and leaves the decision
 * to TVCFiltersListView. Changes made in libobs come in through static callbacks. The row does not
 * settle for itself whether it is current or what its final name is; the list tells it through
 * SetCurrent and SetName.
 */
#pragma once
// One row of the filter list: the filter's name (editable in place), its eye toggle and the
// button of the row menu with Rename and Delete.

#include <QFrame>
#include <QString>

#include <obs.hpp>

class QLabel;
class QLineEdit;
class QPushButton;
class VisibilityCheckBox;

class TVCFiltersItemView : public QFrame {
    Q_OBJECT

public:
    TVCFiltersItemView(OBSSource filter, QWidget *parent = nullptr);
    ~TVCFiltersItemView() override;

    OBSSource GetFilter() const { return filter; }
    bool IsCurrent() const { return current; }
    void SetCurrent(bool current);
    void BeginRename();
    void SetName(const QString &name);
    bool IsEditing() const { return editing; }

signals:
    void FilterRenameTriggered(TVCFiltersItemView *item);
    void FilterRemoveTriggered(TVCFiltersItemView *item);
    // The list answers with SetName, passing the new name if it is accepted and the old one if
    // not, so the typed text is not final yet.
    void FinishingEditName(QString name, TVCFiltersItemView *item);
    void CurrentItemChanged(TVCFiltersItemView *item);

public slots:
    void OnVisibilityButtonClicked(bool visible);
    void OnAdvButtonClicked();
    void OnRemoveActionTriggered();
    void SourceEnabled(bool enabled);
    void SourceRenamed(QString name);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private slots:
    void ElideName();

private:
    static void OnEnable(void *data, calldata_t *params);
    static void OnRename(void *data, calldata_t *params);

    void SetStatus(const char *status);
    void UpdateNameStatus();
    void ShowMenu();
    void FinishRename(bool cancelled);

    OBSSource filter;
    QString name;
    bool current = false;
    bool hoverEnabled = true;
    bool editing = false;
    // Declared after filter, so both signals are destroyed first and disconnect while the row
    // still holds its reference to the source.
    OBSSignal enableSignal;
    OBSSignal renameSignal;

    QLabel *nameLabel = nullptr;
    QLineEdit *nameLineEdit = nullptr;
    VisibilityCheckBox *visibleButton = nullptr;
    QPushButton *advButton = nullptr;
};
