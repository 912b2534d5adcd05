#pragma once
// One preset in the beauty panel's grid: its icon above its name, and for a user-made preset a
// pencil that turns the name into an editor. It reports clicks and typed names; what they mean
// is the panel's business.

#include <QFrame>
#include <QString>

class FilterItemIcon;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

class TVCBeautyFaceItemView : public QFrame {
    Q_OBJECT
    Q_PROPERTY(bool checked READ IsChecked WRITE SetChecked)

public:
    TVCBeautyFaceItemView(const QString &filterId, int filterType, bool isCustom, const QString &baseName,
                          QWidget *parent = nullptr);

    QString GetFilterId() const { return filterId; }
    // Shows the name elided to the room it has, the whole name as tool tip.
    void SetFilterId(const QString &id);
    QString GetBaseName() const { return baseName; }
    void SetBaseName(const QString &name) { baseName = name; }
    bool IsCustom() const { return isCustom; }
    void SetCustom(bool custom) { isCustom = custom; }
    bool IsChecked() const { return checked; }
    void SetChecked(bool check);
    int GetFilterIndex() const { return filterIndex; }
    void SetFilterIndex(int index);
    int GetFilterType() const { return filterType; }
    // Loads the icon of the preset's cell; a cell without a file keeps the shown picture.
    void UpdateIcon();
    bool IconExists() const;
    QString GetIconPath() const { return iconPath; }
    bool IsEditing() const { return editing; }

signals:
    void FaceItemClicked(TVCBeautyFaceItemView *item);
    void FaceItemIdEdited(QString newId, TVCBeautyFaceItemView *item);

public slots:
    void on_modifyBtn_clicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showName();
    void refreshElidedName();
    void closeEditor(bool commit);

    QString filterId;
    QString baseName;
    QString iconPath;
    int filterIndex = 0;
    int filterType = 0;
    bool isCustom = false;
    bool checked = false;
    bool editing = false;
    bool hover = false;

    QVBoxLayout *verticalLayout = nullptr;
    QFrame *iconFace = nullptr;
    FilterItemIcon *faceIconLabel = nullptr;
    QFrame *editFrame = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    QLabel *filterIdLabel = nullptr;
    QLineEdit *nameLineEdit = nullptr;
    QPushButton *modifyBtn = nullptr;
};
