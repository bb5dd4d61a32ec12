/*
 * Builds the trapezoidal-wave panel: five numeric fields, a track-time list, direction and mode
 * radios and the position read-out. RefreshFromDrive reads the move registers inside a shared job
 * into a DriveValues and posts it to Show, which overwrites only the fields whose read succeeded
 * and leaves the others at their defaults or the user's input. On Start, Settings parses the
 * fields into TrapezoidSettings and CompleteRun fills the run's time base before appending
 * TrapezoidWrites. LayOut places everything in dialog units and runs again on each resize.
 */
#include "CTWaveMode.h"

#include "CLanguageManager.h"
#include "DialogUnits.h"
#include "DriveSession.h"
#include "RunTestValues.h"
#include "TextConvert.h"

#include <optional>
#include <tuple>

using namespace DriveRegister;

// What RefreshFromDrive reads; a read that failed leaves its field as it is.
struct CTWaveMode::DriveValues
{
    // An empty optional means that register's read failed; Show then leaves the matching field
    // untouched.
    std::optional<int16_t> speed, dwell, repeat, stroke, accel, direction, mode, timeBase;
    // Stays 100 unless the drive speaks the modern protocol.
    int16_t basePeriod = 100;
};

namespace {

std::optional<int16_t> Value(const RegisterRead& read)
{
    // The read is taken as signed; a failed read becomes nullopt rather than a number.
    return read.Ok() ? std::optional<int16_t>(read.Signed()) : std::nullopt;
}

void ShowNumber(QLineEdit& edit, std::optional<int16_t> value)
{
    // Empty means the read failed, so the text already in the field is kept.
    if (value)
        edit.setText(QString::number(*value));
}

void SelectTrackTime(QComboBox& list, int16_t trackTime)
{
    // Matches on the entry's text, so the value must equal an entry exactly; no match leaves the
    // current selection.
    const int index = list.findText(QString::number(trackTime));
    if (index >= 0)
        list.setCurrentIndex(index);
}

} // namespace

CTWaveMode::CTWaveMode(DriveSession& session, QWidget* parent)
    : CTestPanel(session, parent), m_speedLabel(this), m_speedEdit(this), m_dwellLabel(this),
      m_dwellEdit(this), m_accelLabel(this), m_accelEdit(this), m_repeatLabel(this), m_repeatEdit(this),
      m_strokeLabel(this), m_strokeEdit(this), m_trackTimeLabel(this), m_trackTimeList(this),
      m_directionGroup(this), m_forwardRadio(&m_directionGroup), m_reverseRadio(&m_directionGroup),
      m_modeGroup(this), m_oneWayRadio(&m_modeGroup), m_roundTripRadio(&m_modeGroup),
      m_readout(session, *this)
{
    m_speedEdit.setObjectName(QStringLiteral("speedEdit"));
    m_dwellEdit.setObjectName(QStringLiteral("dwellEdit"));
    m_accelEdit.setObjectName(QStringLiteral("accelEdit"));
    m_repeatEdit.setObjectName(QStringLiteral("repeatEdit"));
    m_strokeEdit.setObjectName(QStringLiteral("strokeEdit"));
    m_trackTimeList.setObjectName(QStringLiteral("trackTimeList"));
    m_forwardRadio.setObjectName(QStringLiteral("forwardRadio"));
    m_reverseRadio.setObjectName(QStringLiteral("reverseRadio"));
    m_oneWayRadio.setObjectName(QStringLiteral("oneWayRadio"));
    m_roundTripRadio.setObjectName(QStringLiteral("roundTripRadio"));

    m_speedLabel.setText(GetLangText(TextId::TWaveSpeedLabel));
    m_dwellLabel.setText(GetLangText(TextId::TWaveDwellLabel));
    m_accelLabel.setText(GetLangText(TextId::TWaveAccelerationLabel));
    m_repeatLabel.setText(GetLangText(TextId::TWaveRepeatCountLabel));
    m_strokeLabel.setText(GetLangText(TextId::TWaveStrokeLabel));
    m_trackTimeLabel.setText(GetLangText(TextId::TrackTimeLabel));
    m_directionGroup.setTitle(GetLangText(TextId::TWaveDirectionGroup));
    m_forwardRadio.setText(GetLangText(TextId::TWaveForwardRadio));
    m_reverseRadio.setText(GetLangText(TextId::TWaveReverseRadio));
    m_modeGroup.setTitle(GetLangText(TextId::TWaveModeGroup));
    m_oneWayRadio.setText(GetLangText(TextId::TWaveOneWayRadio));
    m_roundTripRadio.setText(GetLangText(TextId::TWaveRoundTripRadio));

    // These defaults remain on screen until the first refresh and afterwards for every register
    // whose read fails.
    m_trackTimeList.addItems(TrackTimeEntries());
    SelectTrackTime(m_trackTimeList, 1000);
    m_speedEdit.setText(QStringLiteral("100"));
    m_accelEdit.setText(QStringLiteral("100"));
    m_strokeEdit.setText(QStringLiteral("1"));
    m_dwellEdit.setText(QStringLiteral("100"));
    m_repeatEdit.setText(QStringLiteral("1000"));
    m_forwardRadio.setChecked(true);
    m_oneWayRadio.setChecked(true);
    // Called after all controls, the read-out's fields included, exist; controls created later
    // would not be filtered.
    SwallowEnter();
    LayOut();
}

void CTWaveMode::RefreshFromDrive()
{
    m_session.Submit(
        JobKind::Shared,
        [this](JobContext& job) {
            DriveValues values;
            values.speed = Value(job.Read(MoveSpeed));
            values.dwell = Value(job.Read(MoveDwell));
            values.repeat = Value(job.Read(MoveRepeat));
            values.stroke = Value(job.Read(MoveStroke));
            values.accel = Value(job.Read(MoveAccel));
            values.direction = Value(job.Read(MoveDirection));
            values.mode = Value(job.Read(MoveMode));
            values.timeBase = Value(job.Read(DriveRegister::SampleInterval));
            if (job.Drive().IsModernProtocol())
                values.basePeriod = BasePeriodFrom(job.Read(BasePeriod));
            // The values are captured by copy, so Show sees them after the job's local DriveValues
            // is gone.
            job.Post([this, values] { Show(values); });
        },
        this);
    // Restarts the read-out right after submitting the job, not once the reads have finished.
    m_readout.Restart();
}

void CTWaveMode::Show(const DriveValues& values)
{
    ShowNumber(m_speedEdit, values.speed);
    ShowNumber(m_dwellEdit, values.dwell);
    ShowNumber(m_repeatEdit, values.repeat);
    ShowNumber(m_strokeEdit, values.stroke);
    if (values.accel)
        m_accelEdit.setText(AccelerationText(*values.accel));
    if (values.timeBase)
        SelectTrackTime(m_trackTimeList, TrackTimeFrom(uint16_t(*values.timeBase)));
    if (values.direction)
        (*values.direction == 0 ? m_forwardRadio : m_reverseRadio).setChecked(true);
    if (values.mode)
        (*values.mode == 0 ? m_oneWayRadio : m_roundTripRadio).setChecked(true);
    const bool modern = Drive().IsModernProtocol();
    m_trackTimeLabel.setVisible(!modern);
    m_trackTimeList.setVisible(!modern);
    // Non-positive or missing time bases show 1: a reading of 0 shows 1, a reading of 5 shows 5.
    const int16_t interval = values.timeBase && *values.timeBase > 0 ? *values.timeBase : int16_t{1};
    ShowSampleInterval(modern, values.basePeriod, interval);
}

int16_t CTWaveMode::TrackTime() const
{
    // The list entries are plain numbers in ms, so the entry's text parses directly into the track
    // time.
    return int16_t(TextToInt(m_trackTimeList.currentText()));
}

TrapezoidSettings CTWaveMode::Settings() const
{
    TrapezoidSettings settings;
    // The fields are parsed here without any range check of their own.
    settings.speedRpm = TextToInt(m_speedEdit.text());
    settings.dwellMs = TextToInt(m_dwellEdit.text());
    settings.repeatCount = TextToInt(m_repeatEdit.text());
    settings.strokeRevolutions = TextToInt(m_strokeEdit.text());
    settings.accelCenti = AccelerationFromText(m_accelEdit.text());
    // Each pair of radios sits in its own group box and one of them is checked from the
    // constructor on, so testing the first radio decides the flag.
    settings.reverse = !m_forwardRadio.isChecked();
    settings.roundTrip = !m_oneWayRadio.isChecked();
    return settings;
}

void CTWaveMode::CompleteRun(TestRun& run) const
{
    const bool modern = Drive().IsModernProtocol();
    // The block's time base must be filled before TrapezoidWrites reads it; the page's channel
    // writes are already in run.writes, so the panel's writes follow them.
    run.block.trackTime = TrackTime();
    run.block.sampleInterval = SampleInterval();
    const std::vector<RegisterWrite> writes = TrapezoidWrites(Settings(), run.block, modern);
    run.writes.insert(run.writes.end(), writes.begin(), writes.end());
}

// Three rows of two label and field pairs, the position read-out below them and the two radio groups
// side by side under it; in dialog units of the panel's font, labels as wide as their texts.
void CTWaveMode::LayOut()
{
    const DialogUnits units(font());
    const int rowPitch = units.Y(15);
    const int height = units.Y(12);
    const int fieldWidth = units.X(40);
    const int gap = units.X(4);
    const auto widest = [](std::initializer_list<const QWidget*> widgets) {
        int width = 0;
        for (const QWidget* widget : widgets)
            width = std::max(width, widget->sizeHint().width());
        return width;
    };
    const int left = units.X(4);
    // The widest label of the left column sets where all left fields start, so they line up.
    const int leftField = left + widest({&m_speedLabel, &m_accelLabel, &m_strokeLabel}) + gap;
    // The right column begins three gaps after the left fields end.
    const int rightLabel = leftField + fieldWidth + 3 * gap;
    // The track-time and sample-interval labels count too, since they share the right slot of the
    // third row.
    const int rightField =
        rightLabel + widest({&m_dwellLabel, &m_repeatLabel, &m_trackTimeLabel, &m_sampleIntervalLabel}) + gap;
    const auto place = [&](QLabel& label, QWidget& field, int labelX, int fieldX, int row, int width) {
        const int y = units.Y(3) + row * rowPitch;
        // Each label stretches to one gap before its field, so its width comes from the column,
        // not from its own text.
        label.setGeometry(labelX, y, fieldX - gap - labelX, height);
        field.setGeometry(fieldX, y, width, height);
    };
    place(m_speedLabel, m_speedEdit, left, leftField, 0, fieldWidth);
    place(m_dwellLabel, m_dwellEdit, rightLabel, rightField, 0, fieldWidth);
    place(m_accelLabel, m_accelEdit, left, leftField, 1, fieldWidth);
    place(m_repeatLabel, m_repeatEdit, rightLabel, rightField, 1, fieldWidth);
    place(m_strokeLabel, m_strokeEdit, left, leftField, 2, fieldWidth);
    place(m_trackTimeLabel, m_trackTimeList, rightLabel, rightField, 2, fieldWidth);
    // Same slot as the track-time pair; the visibility Show sets keeps only one of them on screen.
    place(m_sampleIntervalLabel, m_sampleIntervalEdit, rightLabel, rightField, 2, fieldWidth);
    const int readoutWidth = units.X(48);
    // The read-out row takes its own label widths and does not line up with the columns above.
    const int commandField = left + m_readout.commandLabel.sizeHint().width() + gap;
    const int feedbackLabel = commandField + readoutWidth + 3 * gap;
    place(m_readout.commandLabel, m_readout.commandBox, left, commandField, 3, readoutWidth);
    place(m_readout.feedbackLabel, m_readout.feedbackBox, feedbackLabel,
          feedbackLabel + m_readout.feedbackLabel.sizeHint().width() + gap, 3, readoutWidth);

    // Each group holds its two radios in a row, below its title.
    const int groupTop = units.Y(3) + 4 * rowPitch;
    const int groupHeight = units.Y(22);
    const int radioTop = units.Y(9);
    int groupLeft = left;
    for (auto [group, first, second] : {std::tuple{&m_directionGroup, &m_forwardRadio, &m_reverseRadio},
                                        std::tuple{&m_modeGroup, &m_oneWayRadio, &m_roundTripRadio}}) {
        const int firstWidth = first->sizeHint().width();
        const int secondWidth = second->sizeHint().width();
        // A group is as wide as its two radios plus three gaps, or its own size hint if that is
        // larger; with radios of 60 and 80 and a gap of 6 the width is 158.
        const int width = std::max(firstWidth + secondWidth + 3 * gap, group->sizeHint().width());
        group->setGeometry(groupLeft, groupTop, width, groupHeight);
        // The radios are children of the group, so these coordinates are relative to the group
        // box, not to the panel.
        first->setGeometry(gap, radioTop, firstWidth, units.Y(10));
        second->setGeometry(2 * gap + firstWidth, radioTop, secondWidth, units.Y(10));
        // The next group starts two gaps to the right of this one.
        groupLeft += width + 2 * gap;
    }
}
