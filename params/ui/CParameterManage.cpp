#include "CParameterManage.h"

CParameterManage::CParameterManage(QWidget* parent) : QWidget(parent) {}
