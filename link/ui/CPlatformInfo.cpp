/*
 * Builds the information page: three read-only boxes with right-aligned labels, the drive-model
 * pair hidden when the settings say so, and a logo painted behind them. The constructor sizes the
 * widgets in dialog units and sets m_initialised only after every member is ready, so resizeEvent
 * and paintEvent do nothing before then. RefreshDriveInfo fills the drive model from the session's
 * context at once. It fills the firmware box later, from a job submitted to the session whose
 * result is posted back to set the box.
 */
#include "CPlatformInfo.h"

#include "CLanguageManager.h"
#include "DialogUnits.h"
#include "DriveSession.h"
#include "Settings.h"

#include <QPainter>

CPlatformInfo::CPlatformInfo(DriveSession& session, const AppSettings& settings, QWidget* parent)
    : CPage(parent), m_session(session), m_driveModelBox(this), m_firmwareVersionBox(this),
      m_toolVersionBox(this), m_driveModelLabel(this), m_firmwareVersionLabel(this), m_toolVersionLabel(this),
      m_logo(settings.aboutPageLogoY)
{
    m_driveModelBox.setObjectName(QStringLiteral("driveModelBox"));
    m_firmwareVersionBox.setObjectName(QStringLiteral("firmwareVersionBox"));
    m_toolVersionBox.setObjectName(QStringLiteral("toolVersionBox"));

    setFont(DialogFont());
    // Sizes of the page template, in dialog units of the page's font; the layout keeps the widths.
    const DialogUnits units(font());
    for (QLineEdit* box : {&m_driveModelBox, &m_firmwareVersionBox, &m_toolVersionBox}) {
        box->setReadOnly(true); // display only
        box->resize(units.Size(200, 12));
    }
    for (QLabel* label : {&m_driveModelLabel, &m_firmwareVersionLabel, &m_toolVersionLabel}) {
        label->setAlignment(Qt::AlignRight | Qt::AlignTop);
        label->resize(units.Size(70, 8));
    }

    m_driveModelBox.setVisible(settings.showDriverType);
    m_driveModelLabel.setVisible(settings.showDriverType);
    m_driveModelLabel.setText(GetLangText(TextId::DriveModelLabel));
    m_firmwareVersionLabel.setText(GetLangText(TextId::FirmwareVersionLabel));
    m_toolVersionLabel.setText(GetLangText(TextId::ToolVersionLabel));
    m_toolVersionBox.setText(QStringLiteral("Ver " DROVAEXT_VERSION));

    WatchDrive(session);
    m_initialised = true;
    // The first layout uses the sizes set above; later ones come from resizeEvent.
    LayOut();
}

void CPlatformInfo::RefreshDriveInfo()
{
    // The model box is refilled even with no drive connected, and the firmware box is cleared
    // first so no value of an earlier drive stays shown.
    m_driveModelBox.setText(m_session.Context().driverTypeName);
    m_firmwareVersionBox.clear();
    if (!IsDriveConnected()) {
        m_firmwareVersionBox.setText(GetLangText(TextId::NoDriveConnected));
        return;
    }
    if (m_firmwareRead.IsPending())
        return; // a read of the last visit is still on its way and fills the box
    m_firmwareRead = m_session.Submit(
        JobKind::Shared,
        [this](JobContext& job) {
            // The lambda below copies the read result, so the job may end before the box is set.
            const RegisterRead read = ReadRetryingOnce(job, DriveRegister::FirmwareVersion);
            job.Post([this, read] {
                m_firmwareVersionBox.setText(read.Ok() ? FirmwareVersionText(read.Signed())
                                                       : GetLangText(TextId::FirmwareUnreadable));
            });
        },
        this);
}

void CPlatformInfo::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Resize events that arrive before the constructor has finished are left to its own LayOut
    // call.
    if (m_initialised)
        LayOut();
}

// One centred column of boxes, 50 pixels apart top to top, each 20 pixels high; the labels end the
// label gap before the column, each two pixels below its box's top.
void CPlatformInfo::LayOut()
{
    const int boxWidth = m_driveModelBox.width();
    // Worked example: a 400-pixel-wide page with 200-pixel boxes puts left at 100. The top centres
    // only the first box's current height, so the three rows extend downward from the middle.
    const int left = width() / 2 - boxWidth / 2;
    const int top = height() / 2 - m_driveModelBox.height() / 2;
    const int boxHeight = 2 * RowSpacing;
    const int rowPitch = 2 * boxHeight + RowSpacing;
    m_driveModelBox.setGeometry(left, top, boxWidth, boxHeight);
    m_firmwareVersionBox.setGeometry(left, top + rowPitch, boxWidth, boxHeight);
    m_toolVersionBox.setGeometry(left, top + 2 * rowPitch, boxWidth, boxHeight);

    // All labels were given one width in the constructor, so the tool-version label's width places
    // each of them.
    const int labelLeft = left - LabelGap - m_toolVersionLabel.width();
    m_driveModelLabel.move(labelLeft, m_driveModelBox.y() + 2);
    m_firmwareVersionLabel.move(labelLeft, m_firmwareVersionBox.y() + 2);
    m_toolVersionLabel.move(labelLeft, m_toolVersionBox.y() + 2);
    update();
}

void CPlatformInfo::paintEvent(QPaintEvent*)
{
    if (!m_initialised)
        return;
    QPainter painter(this);
    m_logo.Paint(painter, rect());
}
