#include "CAlarm.h"

CAlarm::CAlarm(QWidget* parent) : QWidget(parent) {}
