#pragma once
// Keeps the installer's process queries to the programs of this test's private HOME: other
// programs of the same user on a shared machine are never looked at or ended. Installers the
// test starts get TVC_SETUP_OWN_HOME_ONLY for the same.

#include "CommonFunctions.h"

#include <QFile>
#include <QtTest>

inline void limitProcessesToTestHome()
{
    CommonFunctions::setProcessFilterSeam(CommonFunctions::startedUnderOwnHome);
    qputenv("TVC_SETUP_OWN_HOME_ONLY", "1");
}

// A shell script standing in for a program of the product.
inline void writeScript(const QString &path, const QByteArray &body)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n" + body + "\n");
    file.close();
    QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}
