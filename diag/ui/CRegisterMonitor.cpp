/*
 * Runs the register tool page: a single read area whose timer calls ReadRegisterValue. That
 * function checks the address box and submits a window read to the drive session. The result is
 * then posted back to the area.
 */
#include "CRegisterMonitor.h"

#include "DiagnosticText.h"
#include "DiagnosticWindows.h"
#include "DialogUnits.h"
#include "DriveSession.h"

#include <QHBoxLayout>

CRegisterMonitor::CRegisterMonitor(DriveSession& session, const AppSettings&, QWidget* parent)
    : CPage(parent), m_session(session), m_area(CDiagnosticArea::Kind::Read, TextId::RegisterToolGroup,
                                                {TextId::RegisterAddressLabel}, TextId::ReadButton)
{
    setFont(DialogFont());
    m_area.setObjectName(QStringLiteral("registerArea"));
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(&m_area, 0, Qt::AlignTop | Qt::AlignLeft);
    m_area.SetRead([this] { return ReadRegisterValue(); });
    WatchDrive(session);
    AddLinkAction(&m_area.Button());
}

DriveJob CRegisterMonitor::ReadRegisterValue()
{
    const std::optional<std::vector<uint32_t>> values =
        m_area.CheckedHexValues({{&m_area.AddressBox(0), TextId::RegisterAddressInvalid}});
    if (!values)
        return {};
    return m_session.Submit(
        JobKind::Shared,
        [this, address = uint16_t(values->front())](JobContext& job) {
            const RegisterRead read = ReadRegisterThroughWindow(job, address);
            job.Post([this, read] {
                if (read.Ok())
                    m_area.ShowValue(RegisterHexText(read.Signed()), QString::number(read.Signed()));
                else
                    m_area.ShowFailure(WindowReadFailureText(read.status, TextId::NoSuchRegister));
            });
        },
        this);
}
