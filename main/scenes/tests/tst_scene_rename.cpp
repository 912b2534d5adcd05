// The scene name editor's delegate on a real list view: the old name is selected when editing
// starts, Return keeps the typed name, and Escape puts the old name back before the edit ends.
#include "SceneRenameDelegate.h"
#include "TestEnvironment.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QtTest>

class tst_scene_rename : public QObject {
    Q_OBJECT

    // Opens the editor of the only row, named "Scene 1".
    QLineEdit *startEditing(QListWidget &list, SceneRenameDelegate &delegate)
    {
        list.setItemDelegate(&delegate);
        auto *item = new QListWidgetItem(QStringLiteral("Scene 1"), &list);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        list.show();
        list.editItem(item);
        return list.findChild<QLineEdit *>();
    }

private slots:
    void editingEnds_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("editorTextAtClose");
        QTest::newRow("return keeps the typed name") << int(Qt::Key_Return) << "Studio" << "Studio";
        QTest::newRow("escape puts the old name back") << int(Qt::Key_Escape) << "Scene 1" << "Scene 1";
    }
    void editingEnds()
    {
        QFETCH(int, key);
        QFETCH(QString, name);
        QFETCH(QString, editorTextAtClose);
        QListWidget list;
        SceneRenameDelegate delegate;
        QLineEdit *edit = startEditing(list, delegate);
        QVERIFY(edit);
        QCOMPARE(edit->selectedText(), QStringLiteral("Scene 1"));

        // What the editor holds when the view is told to close it (a late commit reads it).
        QString atClose;
        connect(&delegate, &QAbstractItemDelegate::closeEditor, this,
                [&atClose](QWidget *editor) { atClose = static_cast<QLineEdit *>(editor)->text(); });
        QTest::keyClicks(edit, QStringLiteral("Studio"));
        QCOMPARE(edit->text(), QStringLiteral("Studio"));
        QPointer<QLineEdit> editor = edit;
        QTest::keyClick(edit, Qt::Key(key));
        // The editor goes with the end of the edit.
        QTRY_VERIFY(!editor);
        QCOMPARE(atClose, editorTextAtClose);
        QCOMPARE(list.item(0)->text(), name);
    }
};

TVC_TEST_MAIN(tst_scene_rename)
#include "tst_scene_rename.moc"
