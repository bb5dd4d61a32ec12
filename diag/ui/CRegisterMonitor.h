// The register tool: shows the value of any internal register of the drive, read through the drive's
// register window, once per press of the read button or continuously every 300 ms while the box is
// checked and the page is shown. The address is typed in hexadecimal.
#pragma once

#include "CDiagnosticArea.h"
#include "CPage.h"

class DriveSession;
struct AppSettings;

class CRegisterMonitor : public CPage
{
    Q_OBJECT

public:
    CRegisterMonitor(DriveSession& session, const AppSettings& settings, QWidget* parent = nullptr);

    CDiagnosticArea& ReadArea() { return m_area; }

    // One read, as the timer runs it: the address checked, its low 16 bits written to the window, the
    // value read and shown. Returns the read's job, an empty handle when the address was refused.
    DriveJob ReadRegisterValue();

private:
    DriveSession& m_session;
    CDiagnosticArea m_area;
};
