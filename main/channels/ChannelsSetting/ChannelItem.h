#pragma once
// One stored channel in the settings dialog's grid: its avatar, its name (or its error) and the
// check box that says whether the channel area shows it.

#include <QLabel>
#include <QPushButton>
#include <QSize>
#include <QString>
#include <QVariantMap>

class QCheckBox;

// ---- chadd: least form until charea lands (ComplexHeaderIcon composes avatar and badge)
class ComplexHeaderIcon : public QLabel {
    Q_OBJECT

public:
    explicit ComplexHeaderIcon(QWidget *parent = nullptr);
    void setMainPixmap(const QString &path, const QSize &size, bool round);
    void setPlatformPixmap(const QString &path, const QSize &size, bool round);
    QString mainPath() const { return m_mainPath; }
    QString platformPath() const { return m_platformPath; }

private:
    QString m_mainPath;
    QString m_platformPath;
};
// ---- end of the least form

class ChannelItem : public QPushButton {
    Q_OBJECT

public:
    explicit ChannelItem(QWidget *parent = nullptr);
    ~ChannelItem() override;

    void setData(const QVariantMap &record);

signals:
    void sigSelectionChanged(const QString &uuid, bool isChecked);

private slots:
    void on_checkBox_toggled(bool checked);
    void onSelectStateChanged(bool checked);
    void updateTextLabel();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Form;

    Form *ui;
    QVariantMap channelData;
    QString channelUuid;
};
