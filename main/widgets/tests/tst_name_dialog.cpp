#include "TestEnvironment.h"

#include "NameDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <functional>

namespace {

// Runs act on the next name dialog once it shows, from inside its modal loop.
void whenShown(std::function<void(NameDialog *)> act)
{
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        auto *dialog = qobject_cast<NameDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        act(dialog);
    });
    timer->start(10);
}

QLineEdit *edit(NameDialog *dialog)
{
    return dialog->findChild<QLineEdit *>(QStringLiteral("userText"));
}

void click(NameDialog *dialog, const char *button)
{
    dialog->findChild<QAbstractButton *>(QString::fromLatin1(button))->click();
}

} // namespace

class TestNameDialog : public QObject {
    Q_OBJECT

private slots:
    void maximumLengthIsClamped_data()
    {
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("used");
        QTest::newRow("0") << 0 << 1;
        QTest::newRow("-5") << -5 << 1;
        QTest::newRow("1") << 1 << 1;
        QTest::newRow("42") << 42 << 42;
        QTest::newRow("100") << 100 << 100;
        QTest::newRow("500") << 500 << 100;
    }

    void maximumLengthIsClamped()
    {
        QFETCH(int, asked);
        QFETCH(int, used);
        int seen = -1;
        whenShown([&](NameDialog *dialog) {
            seen = edit(dialog)->maxLength();
            click(dialog, "Cancel");
        });
        std::string name;
        QVERIFY(!NameDialog::AskForName(nullptr, "Title", "Text", name, QString(), asked));
        QCOMPARE(seen, used);
    }

    void acceptedTextIsTrimmed_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("outer blanks") << "  my  scene\t" << "my  scene";
        QTest::newRow("all blank") << " \t  " << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("other white space kept") << "\nname\r" << "\nname\r";
        QTest::newRow("non-latin") << QString::fromUtf8("  场景 一\t") << QString::fromUtf8("场景 一");
    }

    void acceptedTextIsTrimmed()
    {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        whenShown([&](NameDialog *dialog) {
            edit(dialog)->setText(typed);
            click(dialog, "Ok");
        });
        std::string name = "old";
        QVERIFY(NameDialog::AskForName(nullptr, "Title", "Text", name, "initial"));
        QCOMPARE(QString::fromStdString(name), expected);
    }

    void cancelAndCloseLeaveTheName()
    {
        for (bool viaClose : {false, true}) {
            whenShown([&](NameDialog *dialog) {
                edit(dialog)->setText("changed");
                if (viaClose)
                    dialog->reject();
                else
                    click(dialog, "Cancel");
            });
            std::string name = "kept";
            QVERIFY(!NameDialog::AskForName(nullptr, "Title", "Text", name, "initial"));
            QCOMPARE(name, std::string("kept"));
        }
    }

    void opensWithTheTextsAndTheInitialTextSelected()
    {
        QString title, prompt, selected;
        whenShown([&](NameDialog *dialog) {
            title = dialog->windowTitle();
            prompt = dialog->content()->findChild<QLabel *>(QStringLiteral("titleLabel"))->text();
            selected = edit(dialog)->selectedText();
            click(dialog, "Ok");
        });
        std::string name;
        QVERIFY(NameDialog::AskForName(nullptr, "Add Scene", "Please enter the name", name, "Scene 2"));
        QCOMPARE(title, QStringLiteral("Add Scene"));
        QCOMPARE(prompt, QStringLiteral("Please enter the name"));
        QCOMPARE(selected, QStringLiteral("Scene 2"));
        QCOMPARE(name, std::string("Scene 2"));
    }

    void editingStatusFollowsTheEdit()
    {
        NameDialog dialog(nullptr);
        QLineEdit *line = edit(&dialog);
        emit line->textEdited(QStringLiteral("a"));
        QCOMPARE(line->property("status").toString(), QStringLiteral("editing"));
        emit line->editingFinished();
        QCOMPARE(line->property("status").toString(), QStringLiteral("editingFinish"));
    }
};

TVC_TEST_MAIN(TestNameDialog)
#include "tst_name_dialog.moc"
