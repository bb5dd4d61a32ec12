// The information page: which drive is connected (its type name from DriverTable, as identified at
// connection), its firmware version and the version of this tool. Showing the page reads the firmware
// version again; it never identifies the drive or changes what is known of it.
#pragma once

#include "CPage.h"
#include "CPageLogo.h"
#include "DriveJob.h"

#include <QLabel>
#include <QLineEdit>

class DriveSession;
struct AppSettings;

class CPlatformInfo : public CPage
{
    Q_OBJECT

public:
    CPlatformInfo(DriveSession& session, const AppSettings& settings, QWidget* parent = nullptr);

    // Shows the identified drive type and reads the firmware version (register 74), retried once
    // after a timeout; a version that could not be read is said to be so, never shown as a number.
    void RefreshDriveInfo();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void LayOut();

    static constexpr int LabelGap = 10;   // pixels between the labels and the boxes
    static constexpr int RowSpacing = 10; // vertical spacing unit in pixels

    DriveSession& m_session;
    QLineEdit m_driveModelBox;
    QLineEdit m_firmwareVersionBox;
    QLineEdit m_toolVersionBox;
    QLabel m_driveModelLabel;
    QLabel m_firmwareVersionLabel;
    QLabel m_toolVersionLabel;
    CPageLogo m_logo;
    DriveJob m_firmwareRead;
    bool m_initialised = false;
};
