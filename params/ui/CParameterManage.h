// The parameter page: the drive type's parameters, read from and written to the drive.
#pragma once

#include "CPage.h"

class DriveSession;
struct AppSettings;

class CParameterManage : public CPage
{
    Q_OBJECT

public:
    CParameterManage(DriveSession& session, const AppSettings& settings, QWidget* parent = nullptr);
};
