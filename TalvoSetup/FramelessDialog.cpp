/*
 * Passes the parent and the flags on to QDialog unchanged.
 */
#include "FramelessDialog.h"

FramelessDialog::FramelessDialog(QWidget *parent, Qt::WindowFlags flags) : QDialog(parent, flags) {}
