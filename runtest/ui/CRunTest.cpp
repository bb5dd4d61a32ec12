#include "CRunTest.h"

CRunTest::CRunTest(QWidget* parent) : QWidget(parent) {}

void CRunTest::RefreshFromDrive() {}
