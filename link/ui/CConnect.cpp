#include "CConnect.h"

#include "CLanguageManager.h"
#include "DialogUnits.h"
#include "DriveSession.h"
#include "IdentificationMessages.h"
#include "Message.h"
#include "PortDoctor.h"
#include "PortMemory.h"
#include "SerialPorts.h"
#include "Settings.h"
#include "TextConvert.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QPainter>
#include <QPointer>
#include <QThreadPool>

namespace {

constexpr int PortBoxWidth = 130; // dialog units: device paths are longer than port names

void ShowConnectionFailure(const QString& text)
{
    ShowMessage(text, GetLangText(TextId::NoDriveAnswerCaption));
}

} // namespace

CConnect::CConnect(DriveSession& session, const AppSettings& settings, QWidget* parent)
    : CPage(parent), m_session(session), m_portBox(this), m_baudBox(this), m_stationBox(this),
      m_listAllBox(this), m_offlineButton(this), m_connectButton(this), m_checkButton(this),
      m_diagnosis(this), m_portLabel(this), m_baudLabel(this), m_stationLabel(this),
      m_logo(settings.connectPageLogoY)
{
    setFont(DialogFont());
    m_portBox.setObjectName(QStringLiteral("portBox"));
    m_baudBox.setObjectName(QStringLiteral("baudBox"));
    m_stationBox.setObjectName(QStringLiteral("stationBox"));
    m_listAllBox.setObjectName(QStringLiteral("listAllBox"));
    m_offlineButton.setObjectName(QStringLiteral("offlineButton"));
    m_connectButton.setObjectName(QStringLiteral("connectButton"));
    m_checkButton.setObjectName(QStringLiteral("checkPortButton"));
    m_diagnosis.setObjectName(QStringLiteral("diagnosisBox"));

    SetUpControls(settings);
    SizeControls();
    connect(&m_connectButton, &QPushButton::clicked, this, &CConnect::OnConnectClicked);
    connect(&m_offlineButton, &QPushButton::clicked, this, &CConnect::OnOfflineClicked);
    connect(&m_listAllBox, &QCheckBox::toggled, this, &CConnect::OnListAllToggled);
    connect(&m_checkButton, &QPushButton::clicked, this, [this] { Diagnose(ChosenPort()); });

    m_initialised = true;
    LayOut();
}

void CConnect::SetUpControls(const AppSettings& settings)
{
    for (QComboBox* box : {&m_portBox, &m_baudBox, &m_stationBox}) {
        box->setEditable(true);
        box->setInsertPolicy(QComboBox::NoInsert);
    }
    // By-id names and device paths are long; the list shows their beginnings and ends.
    m_portBox.view()->setTextElideMode(Qt::ElideMiddle);
    for (QLabel* label : {&m_portLabel, &m_baudLabel, &m_stationLabel})
        label->setAlignment(Qt::AlignRight | Qt::AlignTop);

    m_portLabel.setText(GetLangText(TextId::PortLabel));
    m_baudLabel.setText(GetLangText(TextId::BaudRateLabel));
    m_stationLabel.setText(GetLangText(TextId::StationLabel));
    m_listAllBox.setText(GetLangText(TextId::ListAllPortsCheck));
    m_offlineButton.setText(GetLangText(TextId::OfflineModeButton));
    m_connectButton.setText(GetLangText(TextId::ConnectButton));
    m_connectButton.setDefault(true);
    m_offlineButton.setVisible(settings.offlineMode);
    m_checkButton.setText(GetLangText(TextId::DoctorCheckButton));
    m_diagnosis.setReadOnly(true);
    m_diagnosis.hide();

    m_baudBox.addItems({QStringLiteral("38400"), QStringLiteral("115200")});
    for (int station = 1; station <= HighestStation; ++station)
        m_stationBox.addItem(QString::number(station));
    FillPortList(ScanPorts());
    if (const int remembered = FindRememberedDevice(m_ports, LoadLastPort()); remembered >= 0)
        m_portBox.setCurrentIndex(remembered);
}

// The sizes of the page template, in dialog units of the page's font; the layout keeps them.
void CConnect::SizeControls()
{
    const DialogUnits units(font());
    const int boxHeight = m_portBox.sizeHint().height();
    m_portBox.resize(units.X(PortBoxWidth), boxHeight);
    m_baudBox.resize(units.X(62), boxHeight);
    m_stationBox.resize(units.X(62), boxHeight);
    for (QLabel* label : {&m_portLabel, &m_baudLabel, &m_stationLabel})
        label->resize(units.Size(45, 8));
    m_listAllBox.resize(std::max(units.X(59), m_listAllBox.sizeHint().width()), units.Y(11));
    m_offlineButton.resize(units.Size(62, 18));
    m_connectButton.resize(std::max(units.X(62), m_connectButton.sizeHint().width()), units.Y(18));
    m_checkButton.resize(std::max(units.X(62), m_checkButton.sizeHint().width()), units.Y(18));
}

void CConnect::RefreshConnectLabel()
{
    if (!IsBusy())
        m_connectButton.setText(
            GetLangText(m_session.IsLinkOpen() ? TextId::DisconnectButton : TextId::ConnectButton));
}

void CConnect::FillPortList(const QStringList& ports)
{
    m_ports = DescribeSerialDevices(ports, SystemRoots::FromEnvironment());
    m_portBox.clear();
    for (const SerialDevice& port : m_ports) {
        m_portBox.addItem(port.Label(), port.path);
        const QString whole = port.byIdName.isEmpty() ? port.path : port.byIdName + u'\n' + port.path;
        m_portBox.setItemData(m_portBox.count() - 1, whole, Qt::ToolTipRole);
    }
    m_portBox.setCurrentIndex(0);
}

void CConnect::PreselectPort(const QString& path)
{
    const int index = FindRememberedDevice(m_ports, path);
    if (index >= 0 && index < m_portBox.count())
        m_portBox.setCurrentIndex(index);
    else
        m_portBox.setEditText(path);
}

QString CConnect::ChosenPort() const
{
    const QString text = m_portBox.currentText().trimmed();
    const int index = m_portBox.findText(text);
    return index >= 0 ? m_portBox.itemData(index).toString() : text;
}

void CConnect::OnListAllToggled(bool listAll)
{
    FillPortList(listAll ? ListAllSerialDevices() : ScanPorts());
}

// The station number of the box: 1 to 63. Station 0 is the broadcast address, which every drive on
// the bus obeys without answering, so it is never sent.
std::optional<uint8_t> CConnect::ChosenStation() const
{
    const std::optional<int64_t> station =
        ParseWholeNumber(m_stationBox.currentText().trimmed(), 1, HighestStation);
    if (!station)
        return std::nullopt;
    return static_cast<uint8_t>(*station);
}

void CConnect::OnConnectClicked()
{
    if (IsBusy())
        return;
    if (m_session.IsLinkOpen()) {
        SetWaiting(true);
        m_session.Disconnect(this, [this](bool closed) {
            SetWaiting(false);
            m_connectButton.setText(GetLangText(closed ? TextId::ConnectButton : TextId::DisconnectButton));
        });
        return;
    }
    // The boxes take typed text: a typed path, baud rate or station counts as chosen.
    const std::optional<uint8_t> station = ChosenStation();
    if (!station) {
        m_stationBox.setFocus();
        ShowConnectionFailure(GetLangText(TextId::StationInvalid));
        return;
    }
    const QString port = ChosenPort();
    if (port.isEmpty()) {
        ShowConnectionFailure(GetLangText(TextId::PortNotChosen));
        return;
    }
    SetWaiting(true);
    m_diagnosis.hide();
    m_connectButton.setText(GetLangText(TextId::ConnectingButton));
    const ConnectRequest request{
        .port = port, .baud = m_baudBox.currentText().trimmed(), .station = *station};
    m_session.Connect(request, this, [this, port](const ConnectResult& result) {
        SetWaiting(false);
        if (!result.Opened()) {
            m_connectButton.setText(GetLangText(TextId::ConnectButton));
            Diagnose(port, result.openFailure.error);
            ShowOpenFailure(result, port);
            return;
        }
        OnConnected(result, port);
    });
}

void CConnect::OnConnected(const ConnectResult& result, const QString& port)
{
    if (!result.Connected()) {
        // The port has been closed again; the caption is what it was before the press.
        m_connectButton.setText(GetLangText(TextId::ConnectButton));
        Diagnose(port);
        ShowMessage(GetLangText(TextId::NoDriveAnswerText), GetLangText(TextId::NoDriveAnswerCaption));
        return;
    }
    const int listed = FindRememberedDevice(m_ports, port);
    SaveLastPort(listed >= 0 ? m_ports[listed].RememberedName()
                             : DescribeSerialDevice(port, SystemRoots::FromEnvironment()).RememberedName());
    ShowLookupFailure(*result.identification);
    emit WM_CONNECT_DONE(ConnectDoneParam);
    m_connectButton.setText(GetLangText(TextId::DisconnectButton));
}

// Says why the port could not be opened, in words the user can act on.
void CConnect::ShowOpenFailure(const ConnectResult& result, const QString& port)
{
    switch (result.openFailure.error) {
    case LinkError::NoSuchPort:
        ShowConnectionFailure(FormatLangText(TextId::PortNotFound, port));
        return;
    case LinkError::PermissionDenied:
        // Joining a group helps only where the group may read and write; an access list or a security
        // module may refuse a port whose modes would let anyone open it.
        if (!result.ownerGroup.isEmpty())
            ShowConnectionFailure(FormatLangText(TextId::PortAccessDenied, port, result.ownerGroup));
        else if (result.onlyOwnerMayOpen)
            ShowConnectionFailure(FormatLangText(TextId::PortOnlyOwnerMayOpen, port));
        else
            ShowConnectionFailure(FormatLangText(TextId::PortAccessRefused, port));
        return;
    case LinkError::NotSerialDevice:
        ShowConnectionFailure(FormatLangText(TextId::PortNotSerialDevice, port));
        return;
    case LinkError::PortBusy:
        ShowConnectionFailure(FormatLangText(TextId::PortBusy, port));
        return;
    case LinkError::UnsupportedBaud:
        ShowConnectionFailure(FormatLangText(TextId::BaudRateUnsupported, m_baudBox.currentText().trimmed(),
                                             QString::fromStdString(SupportedBaudRatesText())));
        return;
    default:
        ShowConnectionFailure(FormatLangText(TextId::PortOpenFailed, port));
        return;
    }
}

void CConnect::OnOfflineClicked()
{
    if (IsBusy())
        return;
    SetWaiting(true);
    m_session.GoOffline(this, [this](const Identification& identification) {
        SetWaiting(false);
        ShowLookupFailure(identification);
        emit WM_CONNECT_DONE(ConnectDoneParam);
    });
}

// The doctor reads the system's files, which may take a while with many processes: it runs on a thread
// of the pool and hands its findings back to the page, if the page is still there.
void CConnect::Diagnose(const QString& port, LinkError openFailure)
{
    QThreadPool::globalInstance()->start([page = QPointer<CConnect>(this), port, openFailure]() mutable {
        const SystemRoots roots = SystemRoots::FromEnvironment();
        QString label = DescribeSerialDevice(port, roots).Label();
        std::vector<PortCause> causes = DiagnosePort(port, roots, openFailure);
        for (PortCause& cause : DiagnoseSystem(roots))
            causes.push_back(std::move(cause));
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [page = std::move(page), port, label = std::move(label), causes = std::move(causes)] {
                if (page)
                    page->ShowDiagnosis(label, port, causes);
            },
            Qt::QueuedConnection);
    });
}

void CConnect::ShowDiagnosis(const QString& label, const QString& port, const std::vector<PortCause>& causes)
{
    QStringList lines{FormatLangText(TextId::DoctorHeading, label)};
    if (causes.empty())
        lines << FormatLangText(TextId::DoctorNothingFound, port);
    for (const PortCause& cause : causes) {
        lines << QStringLiteral("• ") + cause.Text();
        lines << QStringLiteral("   ") + FormatLangText(TextId::DoctorFixLabel, cause.Fix());
    }
    m_diagnosis.setPlainText(lines.join(u'\n'));
    m_diagnosis.show();
    emit DiagnosisShown();
}

// While the session connects or disconnects, the page shows that it waits and takes no second press.
void CConnect::SetWaiting(bool waiting)
{
    SetBusy(waiting);
    m_connectButton.setEnabled(!waiting);
    m_offlineButton.setEnabled(!waiting);
    m_checkButton.setEnabled(!waiting);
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
    m_checkButton.move(m_connectButton.x() + m_connectButton.width() + LabelGap, m_connectButton.y());
    // The doctor's findings take the width of the page in the larger of the free bands above the port
    // box and below the buttons.
    const int belowTop = m_connectButton.y() + m_connectButton.height() + RowSpacing;
    const int below = height() - belowTop - LabelGap;
    const int above = m_portBox.y() - RowSpacing - LabelGap;
    m_diagnosis.setGeometry(2 * LabelGap, above > below ? LabelGap : belowTop, width() - 4 * LabelGap,
                            std::max(0, std::max(above, below)));
    update();
}

void CConnect::paintEvent(QPaintEvent*)
{
    if (!m_initialised)
        return;
    QPainter painter(this);
    m_logo.Paint(painter, rect());
}
