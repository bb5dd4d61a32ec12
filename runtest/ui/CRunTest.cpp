/*
 * Builds the run-test page: four channel box and quantity list pairs, a sampling group for cyclic
 * or triggered capture, test buttons with three panels stacked in one place, an oscilloscope and a
 * status line. Start gathers the lists' channel codes and a SamplingBlock into a TestRun, lets the
 * shown panel prepare it and hands it to RunTestSession. The session's signals then update the
 * buttons, the status line and the scope. Drive reads run as jobs whose results are posted back
 * before any widget changes. m_currentTest decides the panel, the channel lock and the disabled
 * test button.
 */
#include "CRunTest.h"

#include "CLanguageManager.h"
#include "DialogUnits.h"
#include "DriveSession.h"
#include "Message.h"
#include "Quantities.h"
#include "RunTestValues.h"
#include "Settings.h"
#include "TextConvert.h"

#include <QResizeEvent>

using namespace std::chrono_literals;
using namespace DriveRegister;

namespace {

// Positions in the quantity lists.
constexpr int kNoQuantity = 0;
constexpr int kSpeedFeedbackEntry = 2;
constexpr int kSpeedCommandEntry = 4;
constexpr int kPhaseACurrentEntry = 11;

// The scope's view before the first capture.
constexpr int kInitialPoints = 200;

// Returns the first entry whose text maps to `code` through QuantityCode, or -1 when none does, so
// callers can keep the current selection.
int EntryOfCode(const QComboBox& list, uint16_t code)
{
    for (int i = 0; i < list.count(); ++i) {
        if (QuantityCode(list.itemText(i)) == code)
            return i;
    }
    return -1;
}

} // namespace

// The sampling controls are children of m_samplingGroup, so LayOut places them in the group's
// coordinates; m_run shows each message as a dialog and returns ShowMessage's answer.
CRunTest::CRunTest(DriveSession& session, CADO& database, const AppSettings& settings, QWidget* parent)
    : CPage(parent), m_session(session), m_scope(this), m_samplingGroup(this),
      m_cyclicRadio(&m_samplingGroup), m_triggerRadio(&m_samplingGroup), m_triggerTypeLabel(&m_samplingGroup),
      m_triggerTypeList(&m_samplingGroup), m_triggerModeLabel(&m_samplingGroup),
      m_triggerModeList(&m_samplingGroup), m_triggerLevelLabel(&m_samplingGroup),
      m_triggerLevelEdit(&m_samplingGroup), m_testGroup(this), m_twaveButton(this), m_currentButton(this),
      m_waveformButton(this), m_startButton(this), m_statusLabel(this), m_twave(session, this),
      m_torque(session, this), m_scopeMode(session, this),
      m_run(session, database, [](const Message& message) {
          return ShowMessage(message.text, message.caption, message.icon, message.buttons);
      })
{
    setFont(DialogFont());
    m_startButton.setObjectName(QStringLiteral("startButton"));
    m_twaveButton.setObjectName(QStringLiteral("twaveButton"));
    m_currentButton.setObjectName(QStringLiteral("currentButton"));
    m_waveformButton.setObjectName(QStringLiteral("waveformButton"));
    m_cyclicRadio.setObjectName(QStringLiteral("cyclicRadio"));
    m_triggerRadio.setObjectName(QStringLiteral("triggerRadio"));
    m_triggerTypeList.setObjectName(QStringLiteral("triggerTypeList"));
    m_triggerModeList.setObjectName(QStringLiteral("triggerModeList"));
    m_triggerLevelEdit.setObjectName(QStringLiteral("triggerLevelEdit"));
    m_statusLabel.setObjectName(QStringLiteral("runStatusLabel"));
    m_statusLabel.setWordWrap(true);
    m_statusLabel.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    QStringList quantities;
    FillQuantityList(quantities);
    for (int k = 0; k < 4; ++k) {
        QCheckBox& box = m_channelBoxes[size_t(k)];
        QComboBox& list = m_channelLists[size_t(k)];
        box.setParent(this);
        list.setParent(this);
        box.setObjectName(QStringLiteral("channelBox%1").arg(k + 1));
        list.setObjectName(QStringLiteral("channelList%1").arg(k + 1));
        box.setText(GetLangText(TextId::ChannelCheckPrefix) + QString::number(k + 1));
        list.addItems(quantities);
        // The scope numbers its channels 1 to 4, hence k + 1; a click only toggles an existing
        // trace and redraws at once.
        connect(&box, &QCheckBox::clicked, this, [this, k](bool checked) {
            m_scope.SetChannelVisible(k + 1, checked);
            m_scope.Redraw();
        });
    }
    m_cyclicRadio.setText(GetLangText(TextId::CyclicSamplingRadio));
    m_triggerRadio.setText(GetLangText(TextId::TriggerSamplingRadio));
    m_triggerTypeLabel.setText(GetLangText(TextId::TriggerTypeLabel));
    m_triggerModeLabel.setText(GetLangText(TextId::TriggerModeLabel));
    m_triggerLevelLabel.setText(GetLangText(TextId::TriggerLevelLabel));
    m_twaveButton.setText(GetLangText(TextId::TWaveTestButton));
    m_currentButton.setText(GetLangText(TextId::CurrentLoopTestButton));
    m_waveformButton.setText(GetLangText(TextId::WaveformSamplingButton));
    m_startButton.setText(GetLangText(TextId::StartButton));
    // The current-loop button exists only in torque mode, yet ShowTest can still show that panel
    // when RunningTestFound reports that test.
    m_currentButton.setVisible(settings.torqueMode);

    // Default view: speed command on channel 1, speed feedback on channel 2, the other two empty.
    m_channelLists[0].setCurrentIndex(kSpeedCommandEntry);
    m_channelLists[1].setCurrentIndex(kSpeedFeedbackEntry);
    m_channelLists[2].setCurrentIndex(kNoQuantity);
    m_channelLists[3].setCurrentIndex(kNoQuantity);
    m_triggerTypeList.addItems(quantities);
    m_triggerTypeList.setCurrentIndex(kNoQuantity);
    m_triggerModeList.addItems(
        {GetLangText(TextId::TriggerModeRisingEdge), GetLangText(TextId::TriggerModeFallingEdge)});
    m_triggerModeList.setCurrentIndex(0);
    m_triggerLevelEdit.setText(QStringLiteral("0"));

    connect(&m_twaveButton, &QPushButton::clicked, this, [this] { SwitchTest(TestKind::Trapezoid); });
    connect(&m_currentButton, &QPushButton::clicked, this, [this] { SwitchTest(TestKind::CurrentLoop); });
    connect(&m_waveformButton, &QPushButton::clicked, this, [this] { SwitchTest(TestKind::Waveform); });
    connect(&m_startButton, &QPushButton::clicked, this, &CRunTest::OnStartStop);
    connect(&m_triggerRadio, &QRadioButton::clicked, this, &CRunTest::RefreshTrigger);
    connect(&m_cyclicRadio, &QRadioButton::clicked, this, &CRunTest::OnCyclicSamplingClicked);
    connect(&m_run, &RunTestSession::StateChanged, this, &CRunTest::UpdateBusy);
    connect(&m_run, &RunTestSession::StatusChanged, this, &CRunTest::ShowStatus);
    connect(&m_run, &RunTestSession::CaptureArrived, this, &CRunTest::HandOver);
    connect(&m_run, &RunTestSession::RunningTestFound, this, &CRunTest::ShowTest);
    WatchDrive(session);
    AddLinkAction(&m_startButton);

    // LayOut does nothing until this is set, so it is set once every child exists, just before the
    // first layout.
    m_initialised = true;
    LayOut();
    // Showing the trapezoid panel also starts the read of the point count and the channel table.
    SwitchTest(TestKind::Trapezoid);

    m_scope.SetUnitTitle(QStringLiteral("ms"));
    // Until a capture arrives the scope shows 200 points over 0 to 200 on both axes, with each
    // channel from -5 to 5.
    m_scope.SetPointCount(kInitialPoints);
    m_scope.SetIndexRange(0, kInitialPoints);
    m_scope.SetTimeRange(0, kInitialPoints);
    for (int channel = 1; channel <= 4; ++channel)
        m_scope.SetChannelRange(channel, -5, 5);
    m_scope.SetUpTraces();
}

// --- Page entry ----------------------------------------------------------------------------------------

void CRunTest::RefreshFromDrive()
{
    // The base period arrives later and is only stored; it goes into the next block that
    // GatherSamplingBlock builds.
    m_session.Read(BasePeriod, this,
                   [this](const RegisterRead& read) { m_basePeriod = BasePeriodFrom(read); });
    RefreshTrigger();
    SwitchTest(m_currentTest); // reads the points and the channel table too
}

void CRunTest::RefreshPointsAndChannels()
{
    m_session.Submit(
        JobKind::Shared,
        [this](JobContext& job) {
            // Both reads share one job, so the posted update gets the point count and channel
            // count together.
            const RegisterRead points = job.Read(SamplesPerChannel);
            const RegisterRead channelCount = job.Read(ChannelCount);
            job.Post([this, points, channelCount] {
                // The points are taken from every reply, while the channel table is applied only
                // from a good count.
                m_scopePoints = ScopePointsFrom(points);
                if (channelCount.Ok())
                    ApplyChannelTable(channelCount.Signed());
                // The table arrives after the switch: the current-loop test keeps its one channel.
                if (m_currentTest == TestKind::CurrentLoop)
                    LockChannelsToPhaseACurrent();
            });
        },
        this);
}

// The boxes set here change what is drawn only from the next capture or click on.
void CRunTest::ApplyChannelTable(int16_t count)
{
    const std::optional<ChannelTableRow> row = ChannelTableFor(count);
    // A count with no row in the table leaves the lists and boxes as they were.
    if (!row)
        return;
    for (size_t k = 0; k < 4; ++k) {
        m_channelLists[k].setEnabled(row->listEnabled[k]);
        m_channelBoxes[k].setChecked(row->boxChecked[k]);
    }
}

void CRunTest::RefreshTrigger()
{
    // Without trigger sampling, cyclic sampling is selected and the disabled controls are reset to
    // no source, the first mode and level 0, with no drive read.
    const bool supported = m_session.Context().HasFeature(DriveFeature::TriggerSampling);
    for (QWidget* control :
         std::initializer_list<QWidget*>{&m_triggerTypeList, &m_triggerModeList, &m_triggerLevelEdit})
        control->setEnabled(supported);
    (supported ? m_triggerRadio : m_cyclicRadio).setChecked(true);
    if (!supported) {
        m_triggerTypeList.setCurrentIndex(kNoQuantity);
        m_triggerModeList.setCurrentIndex(0);
        m_triggerLevelEdit.setText(QStringLiteral("0"));
        return;
    }
    // With trigger sampling, the trigger radio is selected and the drive's three trigger registers
    // are read to fill the controls.
    m_session.Submit(
        JobKind::Shared,
        [this](JobContext& job) {
            const RegisterRead source = job.Read(TriggerSource);
            const RegisterRead mode = job.Read(TriggerMode);
            const RegisterRead level = job.Read(TriggerLevel);
            job.Post([this, source, mode, level] {
                // The source is shown only when it was read, isn't none, is a quantity code and
                // has an entry in the list; otherwise the list keeps its entry.
                if (source.Ok() && source.value != Quantity::None && IsQuantityCode(source.value)) {
                    if (const int entry = EntryOfCode(m_triggerTypeList, source.value); entry >= 0)
                        m_triggerTypeList.setCurrentIndex(entry);
                }
                if (mode.Ok())
                    m_triggerModeList.setCurrentIndex(mode.value != 0 ? 1 : 0);
                if (level.Ok())
                    m_triggerLevelEdit.setText(QString::number(level.Signed()));
            });
        },
        this);
}

void CRunTest::OnCyclicSamplingClicked()
{
    // Choosing cyclic sampling sets the source to the no-quantity entry, which GatherSamplingBlock
    // reads at Start; mode and level keep their values but are disabled.
    m_triggerTypeList.setCurrentIndex(kNoQuantity);
    for (QWidget* control :
         std::initializer_list<QWidget*>{&m_triggerTypeList, &m_triggerModeList, &m_triggerLevelEdit})
        control->setEnabled(false);
}

// --- Tests ---------------------------------------------------------------------------------------------

CTestPanel& CRunTest::Panel(TestKind test)
{
    // Waveform, and any value outside the three, maps to the scope-mode panel.
    switch (test) {
    case TestKind::CurrentLoop:
        return m_torque;
    case TestKind::Trapezoid:
        return m_twave;
    case TestKind::Waveform:
        break;
    }
    return m_scopeMode;
}

void CRunTest::SwitchTest(TestKind requested)
{
    // Switching to another test is refused while one runs, but asking for the shown test again
    // goes through; RefreshFromDrive relies on that.
    if (requested != m_currentTest && IsTestRunning()) {
        ShowMessage(FormatLangText(TextId::TestRunningRefusalText, GetLangText(TextId::RunTestPageCaption)),
                    GetLangText(TextId::TestRunningRefusalCaption));
        return;
    }
    ShowTest(requested);
}

void CRunTest::ShowTest(TestKind test)
{
    // Also reached from RunningTestFound, which skips the refusal in SwitchTest.
    CTestPanel& shown = Panel(test);
    shown.RefreshFromDrive();
    for (CTestPanel* panel : std::initializer_list<CTestPanel*>{&m_twave, &m_torque, &m_scopeMode})
        panel->setVisible(panel == &shown);
    // m_currentTest is set before UpdateBusy so the shown test's button is the one disabled.
    m_currentTest = test;
    UpdateBusy();
    // The lock is applied now and again when the channel table arrives, because ApplyChannelTable
    // may re-enable the lists.
    if (test == TestKind::CurrentLoop)
        LockChannelsToPhaseACurrent();
    RefreshPointsAndChannels();
}

// The current-loop test captures phase A's current on channel 1 alone.
void CRunTest::LockChannelsToPhaseACurrent()
{
    m_channelLists[0].setCurrentIndex(kPhaseACurrentEntry);
    for (size_t k = 1; k < 4; ++k)
        m_channelLists[k].setCurrentIndex(kNoQuantity);
    // All four lists are disabled, the first included, so the selection cannot change while the
    // current-loop panel is shown.
    for (QComboBox& list : m_channelLists)
        list.setEnabled(false);
}

void CRunTest::OnStartStop()
{
    m_scope.Redraw();
    // The same button stops a running test and otherwise starts one.
    if (IsTestRunning())
        m_run.Stop();
    else
        Start();
}

SamplingBlock CRunTest::GatherSamplingBlock() const
{
    SamplingBlock block;
    // The source code and the level from TextToInt are cut to 16 bits; a mode list with no
    // selection (-1) gives mode 0.
    block.triggerType = int16_t(QuantityCode(m_triggerTypeList.currentText()));
    block.triggerMode = int16_t(std::max(m_triggerModeList.currentIndex(), 0));
    block.triggerLevel = int16_t(TextToInt(m_triggerLevelEdit.text()));
    block.cyclic = m_cyclicRadio.isChecked();
    block.channelCodes = m_channelCodes;
    // Only the block's copy is changed: channels 3 and 4 become none whatever m_channelCodes
    // holds.
    if (m_currentTest == TestKind::CurrentLoop)
        block.channelCodes[2] = block.channelCodes[3] = Quantity::None;
    block.basePeriod = m_basePeriod;
    return block;
}

void CRunTest::Start()
{
    // The codes must be stored before GatherSamplingBlock runs, since it copies m_channelCodes
    // into the block.
    for (size_t k = 0; k < 4; ++k)
        m_channelCodes[k] = QuantityCode(m_channelLists[k].currentText());
    TestRun run;
    run.writes = ChannelCodeWrites(m_channelCodes);
    run.block = GatherSamplingBlock();
    run.samplesPerChannel = m_scopePoints;
    // The shown panel gets a run holding the four channel writes and the block, and its
    // PreparedRun result is what the session starts.
    m_run.Start(Panel(m_currentTest).PreparedRun(std::move(run)));
}

// Stop stays available until the drive has confirmed the stop; while the stop is under way, and in
// the pause after it, the page takes no command. The button of the test shown is disabled.
void CRunTest::UpdateBusy()
{
    const RunTestSession::State state = m_run.CurrentState();
    const bool stopping = state == RunTestSession::State::Stopping;
    m_startButton.setText(GetLangText(IsTestRunning() ? TextId::StopButton : TextId::StartButton));
    // Stop stays at hand without a drive: the test may still run on a drive out of reach.
    SetLinkActionWanted(&m_startButton, !stopping, IsTestRunning());
    // While stopping every test button is disabled; otherwise only the shown test's own button is.
    m_twaveButton.setEnabled(!stopping && m_currentTest != TestKind::Trapezoid);
    m_currentButton.setEnabled(!stopping && m_currentTest != TestKind::CurrentLoop);
    m_waveformButton.setEnabled(!stopping && m_currentTest != TestKind::Waveform);
    SetBusy(IsTestRunning());
}

void CRunTest::ShowStatus(const RunStatus& status)
{
    m_statusLabel.setText(status.text);
    // An alert shows in red; an empty style sheet returns the label to its default colour.
    m_statusLabel.setStyleSheet(status.alert ? QStringLiteral("color: rgb(200, 0, 0);") : QString());
}

void CRunTest::HandOver(CapturedSamples capture)
{
    // The channels drawn follow the boxes as they stand when the capture arrives.
    std::array<bool, 4> boxes{};
    for (size_t k = 0; k < 4; ++k)
        boxes[k] = m_channelBoxes[k].isChecked();
    // The span comes from the capture's own block and sample count, with the protocol of the drive
    // now connected.
    const int64_t span =
        CaptureTimeSpanMs(capture.block, capture.samplesPerChannel, m_session.Context().IsModernProtocol());
    m_scope.HandOver(std::move(capture), boxes, span);
    // CaptureShown is emitted only after the scope has taken the samples.
    emit CaptureShown();
}

// --- Layout --------------------------------------------------------------------------------------------

void CRunTest::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The layout is skipped while either side is zero.
    if (event->size().width() > 0 && event->size().height() > 0)
        LayOut();
}

// Controls keep their sizes, 10 pixels from the edges: the channel and sampling column against the
// right edge, the test group box with its four buttons along the bottom left, the oscilloscope with the
// status line below it in the rest.
void CRunTest::LayOut()
{
    if (!m_initialised)
        return;
    const DialogUnits units(font());
    constexpr int kMargin = 10;
    constexpr int kBoxToList = 5;
    const int boxWidth = std::max(units.X(30), m_channelBoxes[0].sizeHint().width());
    const int listWidth = units.X(100);
    const int rowHeight = m_channelLists[0].sizeHint().height();
    // With a 60-pixel box and a 200-pixel list the column is 265 pixels wide, and on a 1000-pixel
    // page columnLeft is 725.
    const int columnWidth = boxWidth + kBoxToList + listWidth;
    const int columnLeft = width() - kMargin - columnWidth;
    int y = kMargin;
    for (size_t k = 0; k < 4; ++k) {
        m_channelBoxes[k].setGeometry(columnLeft, y, boxWidth, rowHeight);
        m_channelLists[k].setGeometry(columnLeft + boxWidth + kBoxToList, y, listWidth, rowHeight);
        y += rowHeight + units.Y(4);
    }

    // The sampling group: the two radios, then each trigger control under its label.
    const int inner = units.X(6);
    const int innerWidth = columnWidth - 2 * inner;
    // Coordinates here are inside m_samplingGroup, starting 11 units down to clear its title.
    int groupY = units.Y(11);
    for (QRadioButton* radio : {&m_cyclicRadio, &m_triggerRadio}) {
        radio->setGeometry(inner, groupY, innerWidth, units.Y(10));
        groupY += units.Y(12);
    }
    for (const auto& [label, field] : {std::pair<QLabel*, QWidget*>{&m_triggerTypeLabel, &m_triggerTypeList},
                                       {&m_triggerModeLabel, &m_triggerModeList},
                                       {&m_triggerLevelLabel, &m_triggerLevelEdit}}) {
        label->setGeometry(inner, groupY, innerWidth, units.Y(9));
        field->setGeometry(inner, groupY + units.Y(9), innerWidth, rowHeight);
        groupY += units.Y(9) + rowHeight + units.Y(3);
    }
    // The group sits 2 units below the last channel row; its height is where its last control ends
    // plus 2 units.
    m_samplingGroup.setGeometry(columnLeft, y + units.Y(2), columnWidth, groupY + units.Y(2));

    // All four buttons share one width: at least 70 units, widened to the widest size hint.
    int buttonWidth = units.X(70);
    for (const QPushButton* button : {&m_twaveButton, &m_currentButton, &m_waveformButton, &m_startButton})
        buttonWidth = std::max(buttonWidth, button->sizeHint().width());
    const int buttonHeight = units.Y(16);
    const int groupHeight = units.Y(104);
    const int buttonsLeft = columnLeft - kMargin - buttonWidth;
    const int groupTop = height() - kMargin - groupHeight;
    // The group box spans from x = 10 to buttonsLeft - 10, so its right edge keeps a margin from
    // the buttons; the width is clamped at 0.
    m_testGroup.setGeometry(kMargin, groupTop, std::max(buttonsLeft - 2 * kMargin, 0), groupHeight);
    int buttonY = groupTop + units.Y(6);
    for (QPushButton* button : {&m_twaveButton, &m_currentButton, &m_waveformButton, &m_startButton}) {
        button->setGeometry(buttonsLeft, buttonY, buttonWidth, buttonHeight);
        buttonY += buttonHeight + units.Y(5);
    }
    // The status line, two lines high, between the oscilloscope and the test group box.
    const int scopeWidth = std::max(columnLeft - 2 * kMargin, 0);
    const int statusHeight = 2 * fontMetrics().lineSpacing();
    // kMargin / 2 is 5 pixels by integer division: the status line ends 5 pixels above the group
    // box and the scope ends 5 above it.
    const int statusTop = groupTop - kMargin / 2 - statusHeight;
    m_statusLabel.setGeometry(kMargin, statusTop, scopeWidth, statusHeight);
    m_scope.setGeometry(kMargin, kMargin, scopeWidth, std::max(statusTop - kMargin / 2 - kMargin, 0));
    // PlacePanels reads the test group's geometry, so it must run after that is set.
    PlacePanels();
}

// Inside the test group box: one pixel in from its sides, below its title.
void CRunTest::PlacePanels()
{
    const QRect box = m_testGroup.geometry();
    // The area starts 10 pixels below the box's top and ends 1 pixel above its bottom, hence a
    // height 11 smaller.
    const QRect inside(box.left() + 1, box.top() + 10, box.width() - 2, box.height() - 11);
    for (CTestPanel* panel : std::initializer_list<CTestPanel*>{&m_twave, &m_torque, &m_scopeMode}) {
        panel->setGeometry(inside);
        // Raising keeps each panel above the group box it overlaps; ShowTest keeps only one of
        // them visible.
        panel->raise();
    }
}
