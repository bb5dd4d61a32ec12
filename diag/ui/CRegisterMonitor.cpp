#include "CRegisterMonitor.h"

CRegisterMonitor::CRegisterMonitor(DriveSession&, const AppSettings&, QWidget* parent) : CPage(parent) {}
