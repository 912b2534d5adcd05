#include "TestEnvironment.h"
#include <QtTest>
class tst_basic_properties : public QObject {
    Q_OBJECT
};
TVC_TEST_MAIN_APP(QApplication, tst_basic_properties)
#include "tst_basic_properties.moc"
