// The alarm page: the drive's current alarm and its alarm history.
#pragma once

#include "CPage.h"

class DriveSession;
struct AppSettings;

class CAlarm : public CPage
{
    Q_OBJECT

public:
    CAlarm(DriveSession& session, const AppSettings& settings, QWidget* parent = nullptr);
};
