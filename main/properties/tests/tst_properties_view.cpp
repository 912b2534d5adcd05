#include "TestEnvironment.h"
#include <QtTest>
class tst_properties_view : public QObject {
    Q_OBJECT
};
TVC_TEST_MAIN_APP(QApplication, tst_properties_view)
#include "tst_properties_view.moc"
