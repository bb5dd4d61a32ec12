#include "CRunTest.h"

CRunTest::CRunTest(DriveSession&, const AppSettings&, QWidget* parent) : CPage(parent) {}

void CRunTest::RefreshFromDrive() {}
