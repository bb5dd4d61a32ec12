// The register tool: reads any register of the drive through its register window.
#pragma once

#include "CPage.h"

class DriveSession;
struct AppSettings;

class CRegisterMonitor : public CPage
{
    Q_OBJECT

public:
    CRegisterMonitor(DriveSession& session, const AppSettings& settings, QWidget* parent = nullptr);
};
