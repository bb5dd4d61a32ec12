#include "CAlarm.h"

CAlarm::CAlarm(DriveSession&, const AppSettings&, QWidget* parent) : CPage(parent) {}
