// The information page: which drive is connected (its type name from DriverTable), its firmware version
// and the version of this tool. Filling the page identifies the drive type, which also chooses the
// parameter table that the parameter pages load; the main window fills it on every visit.
#pragma once

#include "CPageLogo.h"

#include <QLabel>
#include <QLineEdit>
#include <QWidget>
#include <cstdint>

class CPlatformInfo : public QWidget
{
    Q_OBJECT

public:
    explicit CPlatformInfo(QWidget* parent = nullptr);

    // Identifies the drive (g_DriverTypeName, g_ParamTableName), reads its firmware version and fills
    // the three boxes.
    void RefreshDriveInfo();

    // The drive-type name of DriverTable for the drive code and g_ProtocolVersion; when a row is found,
    // g_ParamTableName becomes its parameter table in the catalogue's language. Without a row the name
    // is the catalogue's "unknown drive" text and g_ParamTableName keeps its value. Database failures
    // are shown in a message box.
    QString QueryDriverType(int16_t driverCode);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void LayOut();

    static constexpr int LabelGap = 10;   // pixels between the labels and the boxes
    static constexpr int RowSpacing = 10; // vertical spacing unit in pixels

    QLineEdit m_driveModelBox;
    QLineEdit m_firmwareVersionBox;
    QLineEdit m_toolVersionBox;
    QLabel m_driveModelLabel;
    QLabel m_firmwareVersionLabel;
    QLabel m_toolVersionLabel;
    CPageLogo m_logo;
    bool m_showDriverType;
    bool m_initialised = false;
};
