// The object-dictionary page: writes one object-dictionary entry of the drive and reads up to two,
// each named by a hexadecimal index and subindex. The read areas read once per press of their
// button, or continuously every 300 ms while their box is checked and the page is shown; the two read
// independently. The write area's value may be typed in hexadecimal or in decimal.
#pragma once

#include "CDiagnosticArea.h"
#include "CPage.h"

class DriveSession;
struct AppSettings;

class CObjDictionary : public CPage
{
    Q_OBJECT

public:
    CObjDictionary(DriveSession& session, const AppSettings& settings, QWidget* parent = nullptr);

    CDiagnosticArea& WriteArea() { return m_writeArea; }
    // Read area 1 or 2.
    CDiagnosticArea& ReadArea(int area) { return area == 1 ? m_readArea1 : m_readArea2; }

    // The write button: index, subindex and value checked, then written. A failed write is said once.
    void WriteObjectEntry();
    // One read of a read area (1 or 2), as its timer runs it: index and subindex checked, the entry
    // read and shown. Returns the read's job, an empty handle when an input was refused.
    DriveJob ReadObjectEntry(int area);

private:
    void OnValueHexChanged();
    void OnValueDecChanged();

    DriveSession& m_session;
    CDiagnosticArea m_writeArea;
    CDiagnosticArea m_readArea1;
    CDiagnosticArea m_readArea2;
    DriveJob m_write;
};
