#include "CConnect.h"

#include "CIni.h"
#include "CLanguageManager.h"
#include "CVXCOM.h"
#include "DialogUnits.h"
#include "DriveIdentity.h"
#include "ExeDir.h"
#include "Globals.h"
#include "Message.h"
#include "SerialPorts.h"
#include "TextConvert.h"
#include "WaitCursor.h"

#include <QAbstractItemView>
#include <QPainter>

namespace {

constexpr uint16_t kReceiveTimeoutMs = 500;
constexpr int kHighestStation = 63;
constexpr int kPortBoxWidth = 130; // dialog units: device paths are longer than port names

int LogoTop()
{
    CIni settings;
    settings.SetPath(EnvSettingPath());
    return settings.GetInt(QStringLiteral("Display"), QStringLiteral("ConnectPageShowLogoY"), 0);
}

bool OfflineModeOffered()
{
    CIni settings;
    settings.SetPath(EnvSettingPath());
    return settings.GetBool(QStringLiteral("ConnectType"), QStringLiteral("OfflineMode"));
}

void ShowConnectionFailure(const QString& text)
{
    ShowMessage(text, GetLangText(TextId::NoDriveAnswerCaption));
}

// Says why the port could not be opened, in words the user can act on.
void ShowOpenFailure(const QString& port)
{
    switch (g_Com.LastError()) {
    case LinkError::NoSuchPort:
        ShowConnectionFailure(FormatLangText(TextId::PortNotFound, port));
        return;
    case LinkError::PermissionDenied: {
        const std::string group = g_Com.PortOwnerGroup();
        ShowConnectionFailure(
            FormatLangText(TextId::PortAccessDenied, port,
                           group.empty() ? QStringLiteral("dialout") : QString::fromStdString(group)));
        return;
    }
    default:
        ShowConnectionFailure(FormatLangText(TextId::PortOpenFailed, port));
        return;
    }
}

} // namespace

CConnect::CConnect(QWidget* parent)
    : QWidget(parent), m_portBox(this), m_baudBox(this), m_stationBox(this), m_listAllBox(this),
      m_offlineButton(this), m_connectButton(this), m_portLabel(this), m_baudLabel(this),
      m_stationLabel(this), m_logo(LogoTop())
{
    setFont(DialogFont());
    m_portBox.setObjectName(QStringLiteral("portBox"));
    m_baudBox.setObjectName(QStringLiteral("baudBox"));
    m_stationBox.setObjectName(QStringLiteral("stationBox"));
    m_listAllBox.setObjectName(QStringLiteral("listAllBox"));
    m_offlineButton.setObjectName(QStringLiteral("offlineButton"));
    m_connectButton.setObjectName(QStringLiteral("connectButton"));

    SetUpControls();
    SizeControls();
    connect(&m_connectButton, &QPushButton::clicked, this, &CConnect::OnConnectClicked);
    connect(&m_offlineButton, &QPushButton::clicked, this, &CConnect::OnOfflineClicked);
    connect(&m_listAllBox, &QCheckBox::toggled, this, &CConnect::OnListAllToggled);

    m_initialised = true;
    LayOut();
}

void CConnect::SetUpControls()
{
    for (QComboBox* box : {&m_portBox, &m_baudBox, &m_stationBox}) {
        box->setEditable(true);
        box->setInsertPolicy(QComboBox::NoInsert);
    }
    // Device paths are longer than port names; the list shows their distinctive ends.
    m_portBox.view()->setTextElideMode(Qt::ElideLeft);
    for (QLabel* label : {&m_portLabel, &m_baudLabel, &m_stationLabel})
        label->setAlignment(Qt::AlignRight | Qt::AlignTop);

    m_portLabel.setText(GetLangText(TextId::PortLabel));
    m_baudLabel.setText(GetLangText(TextId::BaudRateLabel));
    m_stationLabel.setText(GetLangText(TextId::StationLabel));
    m_listAllBox.setText(GetLangText(TextId::ListAllPortsCheck));
    m_offlineButton.setText(GetLangText(TextId::OfflineModeButton));
    m_connectButton.setText(GetLangText(TextId::ConnectButton));
    m_connectButton.setDefault(true);
    m_offlineButton.setVisible(OfflineModeOffered());

    m_baudBox.addItems({QStringLiteral("38400"), QStringLiteral("115200")});
    for (int station = 1; station <= kHighestStation; ++station)
        m_stationBox.addItem(QString::number(station));
    FillPortList();
}

// The sizes of the page template, in dialog units of the page's font; the layout keeps them.
void CConnect::SizeControls()
{
    const DialogUnits units(font());
    const int boxHeight = m_portBox.sizeHint().height();
    m_portBox.resize(units.X(kPortBoxWidth), boxHeight);
    m_baudBox.resize(units.X(62), boxHeight);
    m_stationBox.resize(units.X(62), boxHeight);
    for (QLabel* label : {&m_portLabel, &m_baudLabel, &m_stationLabel})
        label->resize(units.Size(45, 8));
    m_listAllBox.resize(std::max(units.X(59), m_listAllBox.sizeHint().width()), units.Y(11));
    m_offlineButton.resize(units.Size(62, 18));
    m_connectButton.resize(units.Size(62, 18));
}

void CConnect::RefreshConnectLabel()
{
    m_connectButton.setText(
        GetLangText(g_Com.GetConnectStatus() ? TextId::DisconnectButton : TextId::ConnectButton));
}

void CConnect::FillPortList()
{
    m_portBox.clear();
    m_portBox.addItems(ScanPorts());
    m_portBox.setCurrentIndex(0);
}

void CConnect::PreselectPort(const QString& path)
{
    const int index = m_portBox.findText(path);
    if (index >= 0)
        m_portBox.setCurrentIndex(index);
    else
        m_portBox.setEditText(path);
}

void CConnect::OnListAllToggled(bool listAll)
{
    if (!listAll) {
        FillPortList();
        return;
    }
    m_portBox.clear();
    m_portBox.addItems(ListAllSerialDevices());
    m_portBox.setCurrentIndex(0);
}

void CConnect::OnConnectClicked()
{
    // The boxes take typed text: a typed path, baud rate or station counts as chosen.
    g_StationNo = uint8_t(TextToInt(m_stationBox.currentText()));
    if (g_Com.GetConnectStatus()) {
        Disconnect();
        return;
    }
    const QString port = m_portBox.currentText().trimmed();
    if (port.isEmpty()) {
        ShowConnectionFailure(GetLangText(TextId::PortNotChosen));
        return;
    }
    Connect(port, m_baudBox.currentText().trimmed());
}

void CConnect::Disconnect()
{
    const bool closed = g_Com.CloseCom() != 0;
    m_connectButton.setText(GetLangText(closed ? TextId::ConnectButton : TextId::DisconnectButton));
}

void CConnect::Connect(const QString& port, const QString& baud)
{
    if (!OpenPort(port, baud)) {
        m_connectButton.setText(GetLangText(TextId::ConnectButton));
        ShowOpenFailure(port);
        return;
    }
    g_Com.SetCurrentUseMode(1);
    ReadDriveIdentity();
    if (g_DriverCode <= 0) {
        g_Com.CloseCom();
        ShowMessage(GetLangText(TextId::NoDriveAnswerText), GetLangText(TextId::NoDriveAnswerCaption));
        return;
    }
    emit WM_CONNECT_DONE(ConnectDoneParam);
    m_connectButton.setText(GetLangText(TextId::DisconnectButton));
}

// The wait cursor covers the link exchanges only: over a message box it would tell the user to wait
// when the program waits for them.
bool CConnect::OpenPort(const QString& port, const QString& baud)
{
    const WaitCursor waitCursor;
    const QByteArray portName = port.toLocal8Bit();
    const QByteArray baudRate = baud.toLatin1();
    g_Com.ConfigCom(portName.constData(), baudRate.constData(), "8", "NONE", "1");
    g_Com.SetReceiveTimeOut(kReceiveTimeoutMs);
    return g_Com.OpenCom() != 0;
}

void CConnect::ReadDriveIdentity()
{
    // Each read waits at most one receive timeout.
    const WaitCursor waitCursor;
    g_DriverCode = g_Com.ReadAddressValue(g_StationNo, DriveRegister::DriverCode);
    const int16_t features = g_Com.ReadAddressValue(g_StationNo, DriveRegister::Features);
    g_DriveFeatures = features == -1 ? 0 : features;
    g_ProtocolVersion =
        StoredProtocolVersion(g_Com.ReadAddressValue(g_StationNo, DriveRegister::ProtocolVersion));
}

void CConnect::OnOfflineClicked()
{
    g_DriverCode = 0;
    g_Com.SetCurrentUseMode(0);
    emit WM_CONNECT_DONE(ConnectDoneParam);
}

void CConnect::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_initialised)
        LayOut();
}

// The station box is centred; the baud and port boxes stand above it, their labels to their left,
// the check box right of the port box, the two buttons below.
void CConnect::LayOut()
{
    const int left = width() / 2 - m_stationBox.width() / 2;
    m_stationBox.move(left, height() / 2 - m_stationBox.height() / 2);
    m_baudBox.move(left, m_stationBox.y() - RowSpacing - m_baudBox.height());
    m_portBox.move(left, m_baudBox.y() - RowSpacing - m_portBox.height());

    const int labelLeft = left - LabelGap - m_stationLabel.width();
    m_stationLabel.move(labelLeft, m_stationBox.y() + 2);
    m_baudLabel.move(labelLeft, m_baudBox.y() + 2);
    m_portLabel.move(labelLeft, m_portBox.y() + 2);

    m_listAllBox.move(m_portBox.x() + m_portBox.width() + LabelGap, m_portBox.y() + 3);
    m_offlineButton.move(left, m_stationBox.y() + m_stationBox.height() + 2 * RowSpacing);
    m_connectButton.move(left, m_offlineButton.y() + m_offlineButton.height() + RowSpacing);
    update();
}

void CConnect::paintEvent(QPaintEvent*)
{
    if (!m_initialised)
        return;
    QPainter painter(this);
    m_logo.Paint(painter, rect());
}
