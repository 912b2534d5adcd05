#pragma once
// The contact-us dialog: a reply address, a question and up to four attachments, sent with a
// system report to the maker's contact service.

#include "TVCDialogView.h"

#include <QFileInfo>
#include <QPointer>

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTextEdit;
class TVCFileButton;

class TVCContactView : public TVCDialogView {
    Q_OBJECT

public:
    explicit TVCContactView(QWidget *parent = nullptr, TVCDpiHelper dpiHelper = TVCDpiHelper());
    ~TVCContactView() override;

    // The chosen files of the file dialog, checked against the limits and added.
    void addFiles(const QStringList &chosen);
    QList<QFileInfo> attachments() const { return m_files; }
    // Writes the report into a private folder of its own; its path, or empty when it failed.
    QString writeSystemReport();
    // Removes the report and its folder.
    void removeSystemReport();

    static constexpr int kMaxFiles = 4;
    static constexpr qint64 kMaxFileSize = 10485760;
    static constexpr qint64 kMaxTotalSize = 20971520;
    static constexpr int kMaxQuestion = 5000;

public slots:
    void on_emailLineEdit_textChanged(const QString &text);
    void on_emailLineEdit_editingFinished();
    void on_textEdit_textChanged();
    void on_fileButton_clicked();
    void on_sendButton_clicked();
    void on_cancelButton_clicked();
    void onDeleteItem(int index);

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void restoreEmail();
    void storeEmail();
    void updateFileList(double dpi);
    void showLoading(QWidget *content);
    void hideLoading();

    QList<QFileInfo> m_files;
    QWidget *m_loading = nullptr;
    QPointer<QWidget> m_loadingContent;
    QString m_lastFolder;
    QString m_reportFolder;

    QLabel *m_identification = nullptr;
    QLineEdit *m_email = nullptr;
    QLabel *m_emailTip = nullptr;
    TVCFileButton *m_fileButton = nullptr;
    QPlainTextEdit *m_question = nullptr;
    QListWidget *m_list = nullptr;
    QTextEdit *m_emptyList = nullptr;
    QLabel *m_tip = nullptr;
    QPushButton *m_send = nullptr;
    QPushButton *m_cancel = nullptr;
};
