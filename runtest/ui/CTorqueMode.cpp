/*
 * The current-loop test panel: edits for KP, KI and the test current, plus a box for the drive's
 * own tuning at power-on. RefreshFromDrive submits a shared job that reads the registers and posts
 * the results to Show. Show fills only the fields whose read succeeded. CompleteRun turns the edit
 * texts into CurrentLoopSettings and appends the resulting register writes to the run. Clicking
 * the box writes AutoTune at once and locks or unlocks the three edits.
 */
#include "CTorqueMode.h"

#include "CLanguageManager.h"
#include "DialogUnits.h"
#include "DriveSession.h"
#include "LinkFailureText.h"
#include "Message.h"
#include "RunTestValues.h"
#include "TextConvert.h"

#include <optional>

using namespace DriveRegister;

// What RefreshFromDrive reads; a read that failed leaves its field as it is.
struct CTorqueMode::DriveValues
{
    // Each read keeps its own status, so Show can skip just the fields whose read failed.
    RegisterRead kp, ki, current, interval;
    // Stays 100 unless the drive uses the modern protocol, the only case where the base period is
    // read.
    int16_t basePeriod = 100;
};

CTorqueMode::CTorqueMode(DriveSession& session, QWidget* parent)
    : CTestPanel(session, parent), m_kpLabel(this), m_kpEdit(this), m_kiLabel(this), m_kiEdit(this),
      m_currentLabel(this), m_currentEdit(this), m_autoTuneCheck(this)
{
    m_kpEdit.setObjectName(QStringLiteral("kpEdit"));
    m_kiEdit.setObjectName(QStringLiteral("kiEdit"));
    m_currentEdit.setObjectName(QStringLiteral("testCurrentEdit"));
    m_autoTuneCheck.setObjectName(QStringLiteral("autoTuneCheck"));
    m_kpLabel.setText(QStringLiteral("KP"));
    m_kiLabel.setText(QStringLiteral("KI"));
    m_currentLabel.setText(GetLangText(TextId::TestCurrentLabel) + QStringLiteral("(A)"));
    m_autoTuneCheck.setText(GetLangText(TextId::PowerOnAutoTuneCheck));
    m_kpEdit.setText(QStringLiteral("1000"));
    m_kiEdit.setText(QStringLiteral("1000"));
    m_currentEdit.setText(QStringLiteral("1000"));
    // Uses clicked rather than toggled: Qt emits clicked only for user clicks, so the rollback's
    // setChecked does not start another write.
    connect(&m_autoTuneCheck, &QCheckBox::clicked, this, &CTorqueMode::OnAutoTuneClicked);
    SwallowEnter();
    LayOut();
}

// The drive tunes the current loop itself at power-on, or takes the gains given here. A write the
// drive did not take puts the box and the fields back as the drive still has them.
void CTorqueMode::OnAutoTuneClicked(bool checked)
{
    // The box and edits change before the drive answers; the callback undoes this only on failure.
    ShowAutoTune(checked);
    m_session.Write(AutoTune, checked ? 1 : 0, this, [this, checked](const LinkStatus& status) {
        if (status.Ok())
            return;
        ShowAutoTune(!checked);
        ShowMessage(FormatLangText(TextId::WriteFailedText, LinkFailureText(status)),
                    GetLangText(TextId::WriteFailedCaption));
    });
}

void CTorqueMode::ShowAutoTune(bool on)
{
    m_autoTuneCheck.setChecked(on);
    // The gains and the current can be edited only while the drive does not tune itself.
    for (QLineEdit* edit : {&m_kpEdit, &m_kiEdit, &m_currentEdit})
        edit->setEnabled(!on);
}

void CTorqueMode::RefreshFromDrive()
{
    m_session.Submit(
        JobKind::Shared,
        [this](JobContext& job) {
            // Filled inside the job, then copied into the posted lambda; the job itself touches no
            // widget.
            DriveValues values;
            values.kp = job.Read(CurrentLoopKp);
            values.ki = job.Read(CurrentLoopKi);
            values.current = job.Read(TestCurrent);
            // On older protocols basePeriod keeps its default and interval stays unread, which
            // Show passes on as it is.
            if (job.Drive().IsModernProtocol()) {
                values.basePeriod = BasePeriodFrom(job.Read(BasePeriod));
                values.interval = job.Read(DriveRegister::SampleInterval);
            }
            job.Post([this, values] { Show(values); });
        },
        this);
}

void CTorqueMode::Show(const DriveValues& values)
{
    if (values.kp.Ok())
        m_kpEdit.setText(QString::number(values.kp.Signed()));
    if (values.ki.Ok())
        m_kiEdit.setText(QString::number(values.ki.Signed()));
    if (values.current.Ok())
        m_currentEdit.setText(CurrentText(values.current.Signed()));
    // Called even when the interval was not read; the protocol flag lets ShowSampleInterval tell
    // the cases apart.
    ShowSampleInterval(Drive().IsModernProtocol(), values.basePeriod, SampleIntervalFrom(values.interval));
}

void CTorqueMode::CompleteRun(TestRun& run) const
{
    run.block.trackTime = kCurrentLoopTrackTime;
    run.block.sampleInterval = SampleInterval();
    CurrentLoopSettings settings;
    settings.kp = TextToInt(m_kpEdit.text());
    settings.ki = TextToInt(m_kiEdit.text());
    // The field is labelled in amperes, but the settings hold milliamperes, so CurrentFromText
    // does the conversion.
    settings.testCurrentMa = CurrentFromText(m_currentEdit.text());
    const std::vector<RegisterWrite> writes =
        CurrentLoopWrites(settings, run.block, Drive().IsModernProtocol());
    // Appends, so any writes already in the run are kept ahead of the current-loop ones.
    run.writes.insert(run.writes.end(), writes.begin(), writes.end());
}

// KP, KI, the test current and the sample interval in a column, the tuning box below them.
void CTorqueMode::LayOut()
{
    // Sizes are in dialog units of the panel's font, so the layout scales with the font.
    const DialogUnits units(font());
    const int height = units.Y(12);
    const int gap = units.X(4);
    int labelWidth = 0;
    // The label column is as wide as the widest label, so every edit starts at the same x.
    for (const QLabel* label : {&m_kpLabel, &m_kiLabel, &m_currentLabel, &m_sampleIntervalLabel})
        labelWidth = std::max(labelWidth, label->sizeHint().width());
    const int left = units.X(4);
    const int field = left + labelWidth + gap;
    const int fieldWidth = units.X(48);
    int y = units.Y(3);
    for (const auto& [label, edit] : {std::pair{&m_kpLabel, &m_kpEdit}, std::pair{&m_kiLabel, &m_kiEdit},
                                      std::pair{&m_currentLabel, &m_currentEdit},
                                      std::pair{&m_sampleIntervalLabel, &m_sampleIntervalEdit}}) {
        label->setGeometry(left, y, labelWidth, height);
        edit->setGeometry(field, y, fieldWidth, height);
        // Rows are 15 units apart and fields 12 high, which leaves 3 units between rows.
        y += units.Y(15);
    }
    // After the loop, y is one row below the sample interval, so the box sits under the last
    // field.
    m_autoTuneCheck.setGeometry(left, y, m_autoTuneCheck.sizeHint().width(), height);
}
