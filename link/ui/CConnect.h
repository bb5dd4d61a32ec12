// The connection page: the user chooses a serial port, a baud rate and the drive's station number and
// connects to the drive or disconnects from it. Connecting checks that a drive answers, reads its
// identity into the shared globals and announces the connection with WM_CONNECT_DONE; the page can
// also enter offline mode without a drive.
#pragma once

#include "CPageLogo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

class CConnect : public QWidget
{
    Q_OBJECT

public:
    // The parameter of WM_CONNECT_DONE that means "connected, or offline mode chosen".
    static constexpr int ConnectDoneParam = 1000;

    explicit CConnect(QWidget* parent = nullptr);

    // The connect button's caption follows the link: connect while no port is open, disconnect while
    // one is (the main window's link watch may have reopened it meanwhile).
    void RefreshConnectLabel();
    // Fills the port box with the ports present now and selects the first.
    void FillPortList();
    // Selects the port of that path, or types the path when the box does not list it.
    void PreselectPort(const QString& path);

signals:
    // Connected to a drive, or offline mode chosen; wParam is ConnectDoneParam.
    void WM_CONNECT_DONE(int wParam);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void SetUpControls();
    void SizeControls();
    void OnConnectClicked();
    void OnOfflineClicked();
    void OnListAllToggled(bool listAll);

    void Disconnect();
    void Connect(const QString& port, const QString& baud);
    bool OpenPort(const QString& port, const QString& baud);
    void ReadDriveIdentity();
    void LayOut();

    static constexpr int LabelGap =
        10; // pixels between a label and its box, and the port box and the check box
    static constexpr int RowSpacing = 20; // pixels between the boxes and between the buttons

    QComboBox m_portBox;
    QComboBox m_baudBox;
    QComboBox m_stationBox;
    QCheckBox m_listAllBox;
    QPushButton m_offlineButton;
    QPushButton m_connectButton;
    QLabel m_portLabel;
    QLabel m_baudLabel;
    QLabel m_stationLabel;
    CPageLogo m_logo;
    bool m_initialised = false;
};
