/*
 * Implements what the test panels share and the periodic position read-out. PreparedRun sets the
 * run's kind and then lets the subclass's CompleteRun append its writes. Resizing re-runs the
 * subclass's LayOut. The sample-interval field is shown only for the modern protocol and resets
 * itself to 1 when edited to a value of 0 or less. PositionReadoutFields reads a register block
 * through a PeriodicJob every 200 ms and writes the decoded command and feedback positions into
 * its two boxes.
 */
#include "CTestPanel.h"

#include "CLanguageManager.h"
#include "DriveRegisters.h"
#include "DriveSession.h"
#include "Message.h"
#include "RunTestValues.h"
#include "TextConvert.h"

#include <QKeyEvent>
#include <QResizeEvent>

namespace {

constexpr std::chrono::milliseconds kReadoutInterval{200};

} // namespace

CTestPanel::CTestPanel(DriveSession& session, QWidget* parent)
    : QWidget(parent), m_session(session), m_sampleIntervalLabel(this), m_sampleIntervalEdit(this)
{
    m_sampleIntervalEdit.setObjectName(QStringLiteral("sampleIntervalEdit"));
    // Placeholder label with a fixed unit; ShowSampleInterval replaces it with a text built from
    // the drive's base period.
    m_sampleIntervalLabel.setText(GetLangText(TextId::SampleIntervalLabel) + QStringLiteral("(0.1ms)"));
    m_sampleIntervalEdit.setText(QStringLiteral("1"));
    // textEdited fires only on user edits, not on setText, so the code's own setText calls never
    // trigger the check.
    connect(&m_sampleIntervalEdit, &QLineEdit::textEdited, this, &CTestPanel::OnSampleIntervalEdited);
}

TestRun CTestPanel::PreparedRun(TestRun run) const
{
    // The kind is set before CompleteRun runs, so the subclass receives a run that already carries
    // it.
    run.kind = Kind();
    CompleteRun(run);
    return run;
}

int16_t CTestPanel::SampleInterval() const
{
    return int16_t(TextToInt(m_sampleIntervalEdit.text()));
}

const DriveContext& CTestPanel::Drive() const
{
    return m_session.Context();
}

void CTestPanel::SwallowEnter()
{
    installEventFilter(this);
    for (QWidget* control : findChildren<QWidget*>())
        control->installEventFilter(this);
}

bool CTestPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Returning true consumes both the main Return key and the keypad Enter, so neither
        // reaches the parent window.
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void CTestPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LayOut();
}

void CTestPanel::ShowSampleInterval(bool modernProtocol, int16_t basePeriodUs, int16_t interval)
{
    m_sampleIntervalLabel.setVisible(modernProtocol);
    m_sampleIntervalEdit.setVisible(modernProtocol);
    // On older protocols the pair is hidden and its text is left as it was.
    if (!modernProtocol)
        return;
    m_sampleIntervalLabel.setText(
        SampleIntervalLabel(GetLangText(TextId::SampleIntervalLabel), basePeriodUs));
    m_sampleIntervalEdit.setText(QString::number(interval));
    LayOut(); // the label's text has changed its width
}

// A sample interval of 0 or less makes no capture: the field falls back to 1 and says why.
void CTestPanel::OnSampleIntervalEdited()
{
    // Editing the field to "0" or "-3" resets it to "1" and shows the out-of-range message.
    if (SampleInterval() > 0)
        return;
    m_sampleIntervalEdit.setText(QStringLiteral("1"));
    ShowMessage(GetLangText(TextId::ValueOutOfRangeText), GetLangText(TextId::ValueOutOfRangeCaption));
}

// --- Position read-out ---------------------------------------------------------------------------------

PositionReadoutFields::PositionReadoutFields(DriveSession& session, QWidget& panel)
    : QObject(&panel), commandLabel(&panel), commandBox(&panel), feedbackLabel(&panel), feedbackBox(&panel),
      m_session(session), m_panel(panel), m_reads([this] { return ReadOnce(); })
{
    commandBox.setObjectName(QStringLiteral("positionCommandBox"));
    feedbackBox.setObjectName(QStringLiteral("positionFeedbackBox"));
    commandBox.setReadOnly(true);
    feedbackBox.setReadOnly(true);
    commandLabel.setText(GetLangText(TextId::QuantityPositionCommand));
    feedbackLabel.setText(GetLangText(TextId::QuantityPositionFeedback));
}

void PositionReadoutFields::Restart()
{
    m_reads.Start(kReadoutInterval);
}

DriveJob PositionReadoutFields::ReadOnce()
{
    if (!m_panel.isVisible())
        m_reads.Stop();
    return m_session.ReadBlock(DriveRegister::PositionReadout, DriveRegister::PositionReadoutCount, this,
                               [this](const BlockRead& read) {
                                   // A failed or undecodable block read leaves the previous
                                   // numbers in both boxes.
                                   if (const std::optional<PositionReadout> position =
                                           DecodePositionReadout(read)) {
                                       commandBox.setText(QString::number(position->command));
                                       feedbackBox.setText(QString::number(position->feedback));
                                   }
                               });
}
