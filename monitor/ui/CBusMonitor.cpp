/*
 * Builds the bus monitor window: two control rows above a table that shows the controller's model
 * through a proxy adding row colours. The filter and freeze controls build a MonitorFilter or
 * FreezeRule from their current values and hand it to the controller; the buttons go to the
 * controller directly. A timer runs only while the window is shown. Each tick refreshes the model,
 * keeps the table at its end when it was there, and updates the status. StateChanged brings the
 * pause button, resume button, status and the freeze event's row in line with the monitor.
 */
#include "CBusMonitor.h"

#include "CLanguageManager.h"
#include "DialogUnits.h"
#include "MonitorTexts.h"

#include <QBrush>
#include <QColor>
#include <QDateTime>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// The station filter offers 1 up to this number, and its item data 0 stands for all stations.
constexpr int HighestStation = 247;

// A text as wide as each column's widest usual content; the header may be wider still.
QString WidestContent(int column)
{
    switch (column) {
    case BusMonitorModel::Sequence:
        return QStringLiteral("0000000");
    case BusMonitorModel::Time:
        return QStringLiteral("00:00:00.000000");
    case BusMonitorModel::Gap:
    case BusMonitorModel::Latency:
        return QStringLiteral("00000.0");
    case BusMonitorModel::Direction:
        // Whichever direction text is longer in the current language sets the column's width.
        return DirectionText(FrameKind::Request).size() > DirectionText(FrameKind::Reply).size()
                   ? DirectionText(FrameKind::Request)
                   : DirectionText(FrameKind::Reply);
    case BusMonitorModel::Station:
    case BusMonitorModel::Address:
        return QStringLiteral("00000");
    case BusMonitorModel::Function:
        return FunctionText(ModbusFunction::WriteMultipleRegisters);
    case BusMonitorModel::Register:
        return QStringLiteral("sample memory, channel 0");
    case BusMonitorModel::CountOrValues:
        return QStringLiteral("00000, 00000, 00000, 00000");
    case BusMonitorModel::Verdict:
        return VerdictText({.verdict = FrameVerdict::Exception}) + QStringLiteral(": ") + ExceptionText(2);
    default:
        return QStringLiteral("00 00 00 00 00 00 00 00 00 00 00 00 00");
    }
}

QString DefaultTraceName()
{
    // The default name carries the local date and time to the second, so saves made in different
    // seconds do not share a name.
    return QStringLiteral("drovaext-trace-%1.pcapng")
        .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")));
}

} // namespace

// Maps the model's RowStateRole to brushes: problem rows get their own text colour, and the freeze
// event and marks get their own backgrounds. Every other role passes through unchanged.
QVariant MonitorRowColours::data(const QModelIndex& index, int role) const
{
    using RowState = BusMonitorModel::RowState;
    if (role != Qt::ForegroundRole && role != Qt::BackgroundRole)
        return QIdentityProxyModel::data(index, role);
    const auto state = RowState(QIdentityProxyModel::data(index, BusMonitorModel::RowStateRole).toInt());
    // A freeze-event row that is also a problem reports FreezeEvent, so it gets the background but
    // not the problem text colour.
    if (role == Qt::ForegroundRole)
        return state == RowState::Problem ? QVariant(QBrush(QColor(190, 0, 0))) : QVariant();
    if (state == RowState::FreezeEvent)
        return QBrush(QColor(255, 200, 120));
    return state == RowState::Mark ? QVariant(QBrush(QColor(255, 245, 160))) : QVariant();
}

CBusMonitor::CBusMonitor(DriveSession& session, CADO& database, QWidget* parent)
    : QWidget(parent, Qt::Window), m_controller(session, database)
{
    setFont(DialogFont());
    setWindowTitle(GetLangText(TextId::MonitorWindowTitle));
    SetUpControls();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(FilterRow());
    layout->addLayout(FreezeRow());
    layout->addWidget(&m_table, 1);
    resize(DialogUnits(font()).Size(560, 300));

    // The timer is only configured here; showEvent starts it.
    m_refresh.setInterval(RefreshIntervalMs);
    connect(&m_refresh, &QTimer::timeout, this, &CBusMonitor::OnTick);
    connect(&m_controller, &BusMonitorController::StateChanged, this, &CBusMonitor::ShowState);
    // Brings the controls in line with the monitor's state at creation.
    ShowState();
}

void CBusMonitor::SetUpControls()
{
    m_stationBox.setObjectName(QStringLiteral("stationFilter"));
    m_functionBox.setObjectName(QStringLiteral("functionFilter"));
    m_verdictBox.setObjectName(QStringLiteral("verdictFilter"));
    m_pauseButton.setObjectName(QStringLiteral("pauseButton"));
    m_markButton.setObjectName(QStringLiteral("markButton"));
    m_clearButton.setObjectName(QStringLiteral("clearButton"));
    m_saveButton.setObjectName(QStringLiteral("saveButton"));
    m_resumeButton.setObjectName(QStringLiteral("resumeButton"));
    m_framesAfterBox.setObjectName(QStringLiteral("framesAfterBox"));
    m_crcBox.setObjectName(QStringLiteral("crcTrigger"));
    m_exceptionBox.setObjectName(QStringLiteral("exceptionTrigger"));
    m_timeoutBox.setObjectName(QStringLiteral("timeoutTrigger"));
    m_alarmBox.setObjectName(QStringLiteral("alarmTrigger"));
    m_statusLabel.setObjectName(QStringLiteral("statusLabel"));
    SetUpFilters();
    SetUpButtons();
    SetUpFreezeControls();
    SetUpTable();
}

void CBusMonitor::SetUpFilters()
{
    const QString all = GetLangText(TextId::MonitorAllFilter);
    // Item data carries the filter value: 0 for all stations, -1 for all functions since 0 is a
    // possible function byte, and the Verdicts value for the verdict box. ApplyFilter reads them
    // back.
    m_stationBox.addItem(GetLangText(TextId::MonitorStationColumn) + QStringLiteral(": ") + all, 0);
    for (int station = 1; station <= HighestStation; ++station)
        m_stationBox.addItem(GetLangText(TextId::MonitorStationColumn) + QStringLiteral(": %1").arg(station),
                             station);
    m_functionBox.addItem(GetLangText(TextId::MonitorFunctionColumn) + QStringLiteral(": ") + all, -1);
    // The eight standard Modbus function codes, written in hex as the protocol numbers them.
    for (const uint8_t function : {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x0F, 0x10})
        m_functionBox.addItem(FunctionText(function), function);
    using Verdicts = MonitorFilter::Verdicts;
    m_verdictBox.addItem(GetLangText(TextId::MonitorVerdictColumn) + QStringLiteral(": ") + all,
                         int(Verdicts::All));
    m_verdictBox.addItem(GetLangText(TextId::MonitorProblemsFilter), int(Verdicts::Problems));
    m_verdictBox.addItem(GetLangText(TextId::MonitorVerdictOk), int(Verdicts::Ok));
    m_verdictBox.addItem(GetLangText(TextId::MonitorVerdictBadCrc), int(Verdicts::BadCrc));
    m_verdictBox.addItem(GetLangText(TextId::MonitorVerdictException), int(Verdicts::Exception));
    m_verdictBox.addItem(GetLangText(TextId::MonitorVerdictTimeout), int(Verdicts::Timeout));
    // Connected only after the items are added, because adding the first item sets the current
    // index, which would otherwise call ApplyFilter during setup.
    for (QComboBox* box : {&m_stationBox, &m_functionBox, &m_verdictBox})
        connect(box, &QComboBox::currentIndexChanged, this, &CBusMonitor::ApplyFilter);
    m_filterLabel.setText(GetLangText(TextId::MonitorFilterLabel));
}

void CBusMonitor::SetUpButtons()
{
    m_pauseButton.setText(GetLangText(TextId::MonitorPauseButton));
    m_pauseButton.setCheckable(true);
    m_markButton.setText(GetLangText(TextId::MonitorMark));
    m_clearButton.setText(GetLangText(TextId::MonitorClearButton));
    m_saveButton.setText(GetLangText(TextId::MonitorSaveButton));
    // ShowState sets this button from the monitor, so toggled fires only on a real change. The
    // echoed SetPaused then carries the same value and ends the exchange.
    connect(&m_pauseButton, &QPushButton::toggled, &m_controller, &BusMonitorController::SetPaused);
    connect(&m_markButton, &QPushButton::clicked, &m_controller, &BusMonitorController::Mark);
    connect(&m_clearButton, &QPushButton::clicked, &m_controller, &BusMonitorController::Clear);
    connect(&m_saveButton, &QPushButton::clicked, this, &CBusMonitor::OnSave);
}

void CBusMonitor::SetUpFreezeControls()
{
    m_freezeLabel.setText(GetLangText(TextId::MonitorFreezeLabel));
    m_crcBox.setText(GetLangText(TextId::MonitorVerdictBadCrc));
    m_exceptionBox.setText(GetLangText(TextId::MonitorVerdictException));
    m_timeoutBox.setText(GetLangText(TextId::MonitorVerdictTimeout));
    m_alarmBox.setText(GetLangText(TextId::MonitorAlarmTrigger));
    m_framesAfterLabel.setText(GetLangText(TextId::MonitorFramesAfterLabel));
    // The value is set before the signal is connected, so setup arms no rule.
    m_framesAfterBox.setRange(0, int(BusMonitor::DefaultCapacity));
    m_framesAfterBox.setValue(FreezeRule{}.framesAfter);
    for (QCheckBox* box : {&m_crcBox, &m_exceptionBox, &m_timeoutBox, &m_alarmBox})
        connect(box, &QCheckBox::toggled, this, &CBusMonitor::ApplyFreezeRule);
    connect(&m_framesAfterBox, &QSpinBox::valueChanged, this, &CBusMonitor::ApplyFreezeRule);
    m_resumeButton.setText(GetLangText(TextId::MonitorResumeButton));
    connect(&m_resumeButton, &QPushButton::clicked, &m_controller, &BusMonitorController::Resume);
}

void CBusMonitor::SetUpTable()
{
    m_colours.setSourceModel(&m_controller.Model());
    m_table.setModel(&m_colours);
    m_table.setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table.setWordWrap(false);
    m_table.verticalHeader()->hide();
    // Fixed row heights and column widths: the view never measures ten thousand rows.
    m_table.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table.verticalHeader()->setDefaultSectionSize(m_table.fontMetrics().height() + 4);
    m_table.horizontalHeader()->setStretchLastSection(true);
    const QFontMetrics cells = m_table.fontMetrics();
    const QFontMetrics headers = m_table.horizontalHeader()->fontMetrics();
    constexpr int Padding = 16; // pixels beside the text, and the header's sort indicator space
    // Each column is as wide as the larger of its sample content and its header, plus the padding.
    for (int column = 0; column < BusMonitorModel::ColumnCount; ++column) {
        const QString header =
            m_controller.Model().headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        m_table.setColumnWidth(column, std::max(cells.horizontalAdvance(WidestContent(column)),
                                                headers.horizontalAdvance(header)) +
                                           Padding);
    }
}

QLayout* CBusMonitor::FilterRow()
{
    // The layout has no parent here; addLayout in the constructor adopts it.
    auto* row = new QHBoxLayout;
    row->addWidget(&m_filterLabel);
    row->addWidget(&m_stationBox);
    row->addWidget(&m_functionBox);
    row->addWidget(&m_verdictBox);
    row->addStretch(1);
    for (QPushButton* button : {&m_pauseButton, &m_markButton, &m_clearButton, &m_saveButton})
        row->addWidget(button);
    return row;
}

QLayout* CBusMonitor::FreezeRow()
{
    auto* row = new QHBoxLayout;
    row->addWidget(&m_freezeLabel);
    for (QWidget* control :
         std::initializer_list<QWidget*>{&m_crcBox, &m_exceptionBox, &m_timeoutBox, &m_alarmBox,
                                         &m_framesAfterLabel, &m_framesAfterBox, &m_resumeButton})
        row->addWidget(control);
    row->addStretch(1);
    row->addWidget(&m_statusLabel);
    return row;
}

void CBusMonitor::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // One tick at once, so the window does not show old rows until the first timeout.
    OnTick();
    m_refresh.start();
}

void CBusMonitor::hideEvent(QHideEvent* event)
{
    // While hidden, the ring is not read until the window shows again.
    m_refresh.stop();
    QWidget::hideEvent(event);
}

// New rows keep the table at its end when it was there; a user reading older rows is left there.
void CBusMonitor::OnTick()
{
    QScrollBar* scroll = m_table.verticalScrollBar();
    // Read before Refresh, which adds rows and raises the maximum.
    const bool atEnd = scroll->value() == scroll->maximum();
    m_controller.Refresh();
    if (atEnd)
        m_table.scrollToBottom();
    m_statusLabel.setText(m_controller.StatusText());
}

void CBusMonitor::ApplyFilter()
{
    MonitorFilter filter;
    // Station 0 is the all item; the function box uses -1 for all.
    if (const int station = m_stationBox.currentData().toInt(); station > 0)
        filter.station = uint8_t(station);
    if (const int function = m_functionBox.currentData().toInt(); function >= 0)
        filter.function = uint8_t(function);
    filter.verdicts = MonitorFilter::Verdicts(m_verdictBox.currentData().toInt());
    m_controller.SetFilter(filter);
    // The new filter rebuilds the rows, so the view goes to the newest one.
    m_table.scrollToBottom();
}

void CBusMonitor::ApplyFreezeRule()
{
    unsigned triggers = FreezeRule::None;
    if (m_crcBox.isChecked())
        triggers |= FreezeRule::CrcError;
    if (m_exceptionBox.isChecked())
        triggers |= FreezeRule::Exception;
    if (m_timeoutBox.isChecked())
        triggers |= FreezeRule::Timeout;
    if (m_alarmBox.isChecked())
        triggers |= FreezeRule::Alarm;
    // The trigger bits are or-ed from the checked boxes; with none checked the rule holds
    // FreezeRule::None.
    m_controller.SetFreezeRule({triggers, m_framesAfterBox.value()});
}

void CBusMonitor::OnSave()
{
    QFileDialog dialog(this, GetLangText(TextId::MonitorSaveDialogCaption), DefaultTraceName(),
                       GetLangText(TextId::MonitorSaveFilter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("pcapng"));
    // Picking a filter changes the default suffix to the one in its pattern: "Text (*.txt)" takes
    // the text after "*." up to ")", giving "txt". The lambda captures dialog by reference, and
    // dialog lives through exec.
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
        dialog.setDefaultSuffix(filter.section(QStringLiteral("*."), 1).section(u')', 0, 0));
    });
    // A failed save is reported to the user by the controller; nothing more is done here.
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        m_controller.Save(dialog.selectedFiles().constFirst());
}

// The pause button and the status follow the monitor; the freeze event's row is shown.
void CBusMonitor::ShowState()
{
    m_pauseButton.setChecked(m_controller.IsPaused());
    m_resumeButton.setEnabled(m_controller.IsFrozen());
    m_statusLabel.setText(m_controller.StatusText());
    // The freeze event is scrolled to only while frozen, and only when the filter still shows its
    // row.
    if (const std::optional<uint64_t> event = m_controller.FreezeEvent(); event && m_controller.IsFrozen()) {
        if (const int row = m_controller.Model().RowOf(*event); row >= 0)
            m_table.scrollTo(m_colours.index(row, 0), QAbstractItemView::PositionAtCenter);
    }
}
