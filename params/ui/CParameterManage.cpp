#include "CParameterManage.h"

CParameterManage::CParameterManage(DriveSession&, const AppSettings&, QWidget* parent) : CPage(parent) {}
