// The connection page: the user chooses a serial port, a baud rate and the drive's station number and
// connects to the drive or disconnects from it. Connecting opens the port and identifies the drive on
// the drive session's thread while the page shows that it is waiting; a connection is announced with
// WM_CONNECT_DONE. The page can also enter offline mode without a drive.
//
// The port box lists USB adapters by their /dev/serial/by-id names first, with their device paths, and
// starts at the port last connected to, found by that name even under another ttyUSB number. When a
// port cannot be opened or no drive answers, the port doctor's causes and fixes are shown below the
// buttons; "Check port" asks for them at any time.
#pragma once

#include "CPage.h"
#include "CPageLogo.h"
#include "CVXCOM.h"
#include "SerialDevices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <optional>

class DriveSession;
struct AppSettings;
struct ConnectResult;
struct PortCause;

class CConnect : public CPage
{
    Q_OBJECT

public:
    // The parameter of WM_CONNECT_DONE that means "connected, or offline mode chosen".
    static constexpr int ConnectDoneParam = 1000;
    static constexpr int HighestStation = 63;

    CConnect(DriveSession& session, const AppSettings& settings, QWidget* parent = nullptr);

    // The connect button's caption follows the link: connect while no port is open, disconnect while
    // one is (the link watch may have reopened it meanwhile).
    void RefreshConnectLabel();
    // Fills the port box with the ports present now, by-id names first, and selects the first.
    void FillPortList(const QStringList& ports);
    // Selects the port of that path (or by-id name), or types the path when the box does not list it.
    void PreselectPort(const QString& path);
    // The port the connect button opens: the path of the entry chosen, or the text typed.
    QString ChosenPort() const;
    // Runs the port doctor on the port (off the user-interface thread) and shows what it found.
    void Diagnose(const QString& port, LinkError openFailure = LinkError::None);

signals:
    // The port doctor's findings are on show.
    void DiagnosisShown();

    // Connected to a drive, or offline mode chosen; wParam is ConnectDoneParam.
    void WM_CONNECT_DONE(int wParam);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void SetUpControls(const AppSettings& settings);
    void SizeControls();
    void OnConnectClicked();
    void OnOfflineClicked();
    void OnListAllToggled(bool listAll);
    void OnConnected(const ConnectResult& result, const QString& port);
    void ShowOpenFailure(const ConnectResult& result, const QString& port);
    std::optional<uint8_t> ChosenStation() const;
    void ShowDiagnosis(const QString& label, const QString& port, const std::vector<PortCause>& causes);
    void SetWaiting(bool waiting);
    void LayOut();

    static constexpr int LabelGap =
        10; // pixels between a label and its box, and the port box and the check box
    static constexpr int RowSpacing = 20; // pixels between the boxes and between the buttons

    DriveSession& m_session;
    QComboBox m_portBox;
    QComboBox m_baudBox;
    QComboBox m_stationBox;
    QCheckBox m_listAllBox;
    QPushButton m_offlineButton;
    QPushButton m_connectButton;
    QPushButton m_checkButton;
    QPlainTextEdit m_diagnosis; // the port doctor's findings, selectable so that a fix can be copied
    QLabel m_portLabel;
    QLabel m_baudLabel;
    QLabel m_stationLabel;
    CPageLogo m_logo;
    QList<SerialDevice> m_ports; // as the port box lists them
    bool m_initialised = false;
};
