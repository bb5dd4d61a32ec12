/*
 * Builds the waveform-sampling panel, fills its time base from the drive and adds the waveform
 * writes to the run a Start makes. RefreshFromDrive reads inside a shared job submitted to the
 * session and posts the values back to Show. Show picks the track-time entry and, by protocol,
 * shows either the track-time list or the sample-interval pair. CompleteRun copies both time-base
 * fields into the run's block and appends what WaveformWrites makes of it.
 */
#include "CScopeMode.h"

#include "CLanguageManager.h"
#include "DialogUnits.h"
#include "DriveSession.h"
#include "RunTestValues.h"
#include "TextConvert.h"

CScopeMode::CScopeMode(DriveSession& session, QWidget* parent)
    : CTestPanel(session, parent), m_trackTimeLabel(this), m_trackTimeList(this), m_readout(session, *this)
{
    m_trackTimeList.setObjectName(QStringLiteral("trackTimeList"));
    m_trackTimeLabel.setText(GetLangText(TextId::TrackTimeLabel));
    m_trackTimeList.addItems(TrackTimeEntries());
    m_trackTimeList.setCurrentText(QStringLiteral("1000"));
    // Must come after every child exists, the read-out's fields included, because SwallowEnter
    // filters only the controls present when it is called.
    SwallowEnter();
    LayOut();
}

void CScopeMode::RefreshFromDrive()
{
    m_session.Submit(
        JobKind::Shared,
        [this](JobContext& job) {
            const RegisterRead timeBase = job.Read(DriveRegister::SampleInterval);
            // Protocols before the modern one read no base period and use 100.
            const int16_t basePeriod = job.Drive().IsModernProtocol()
                                           ? BasePeriodFrom(job.Read(DriveRegister::BasePeriod))
                                           : int16_t{100};
            job.Post([this, timeBase, basePeriod] {
                // A failed read passes nullopt, so the track-time selection stays as it was.
                Show(timeBase.Ok() ? std::optional<int16_t>(timeBase.Signed()) : std::nullopt, basePeriod);
            });
        },
        this);
    m_readout.Restart();
}

void CScopeMode::Show(std::optional<int16_t> timeBase, int16_t basePeriod)
{
    if (timeBase) {
        // A value whose converted track time matches no list entry leaves the selection unchanged.
        const int index = m_trackTimeList.findText(QString::number(TrackTimeFrom(uint16_t(*timeBase))));
        if (index >= 0)
            m_trackTimeList.setCurrentIndex(index);
    }
    const bool modern = Drive().IsModernProtocol();
    m_trackTimeLabel.setVisible(!modern);
    m_trackTimeList.setVisible(!modern);
    // A missing or non-positive time base shows 1, the same value the field falls back to when
    // edited to 0 or less.
    ShowSampleInterval(modern, basePeriod, timeBase && *timeBase > 0 ? *timeBase : int16_t{1});
}

void CScopeMode::CompleteRun(TestRun& run) const
{
    // Both time-base values go into the block whatever the protocol; only the protocol flag passed
    // to WaveformWrites differs.
    run.block.trackTime = int16_t(TextToInt(m_trackTimeList.currentText()));
    run.block.sampleInterval = SampleInterval();
    const std::vector<RegisterWrite> writes = WaveformWrites(run.block, Drive().IsModernProtocol());
    run.writes.insert(run.writes.end(), writes.begin(), writes.end());
}

// The time base in the first row (track time or sample interval, in one place), the two read-outs in
// the second.
void CScopeMode::LayOut()
{
    const DialogUnits units(font());
    const int height = units.Y(12);
    const int gap = units.X(4);
    int labelWidth = 0;
    // The widest of all four labels sets one field column, so every field starts at the same x.
    for (const QLabel* label :
         {&m_trackTimeLabel, &m_sampleIntervalLabel, &m_readout.commandLabel, &m_readout.feedbackLabel})
        labelWidth = std::max(labelWidth, label->sizeHint().width());
    const int left = units.X(4);
    const int field = left + labelWidth + gap;
    const auto row = [&](QLabel& label, QWidget& box, int y, int width) {
        label.setGeometry(left, y, labelWidth, height);
        box.setGeometry(field, y, width, height);
    };
    // Track time and sample interval share the first row; Show makes exactly one of the two pairs
    // visible, so they never appear on top of each other.
    row(m_trackTimeLabel, m_trackTimeList, units.Y(4), units.X(40));
    row(m_sampleIntervalLabel, m_sampleIntervalEdit, units.Y(4), units.X(40));
    row(m_readout.commandLabel, m_readout.commandBox, units.Y(22), units.X(56));
    row(m_readout.feedbackLabel, m_readout.feedbackBox, units.Y(38), units.X(56));
}
