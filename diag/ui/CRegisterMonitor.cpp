#include "CRegisterMonitor.h"

CRegisterMonitor::CRegisterMonitor(QWidget* parent) : QWidget(parent) {}
