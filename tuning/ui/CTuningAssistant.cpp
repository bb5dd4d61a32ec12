/*
 * A dialog that collects the safety envelope, asks the user to confirm it, and then starts the
 * tuning assistant. While the run goes on, it shows the predicted and measured step responses on
 * the plot, their figures in a two-column table and the assistant's messages in a log. At the end
 * it lets the user accept the tuned gains, optionally storing them, or roll them back. The
 * TuningAssistant member does the work. Its Said, Predicted, Measured, StateChanged and Finished
 * signals drive every part of the view and decide which controls are enabled. Closing or rejecting
 * the dialog always calls the assistant's Close first.
 */
#include "CTuningAssistant.h"

#include "CLanguageManager.h"
#include "Message.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

namespace {

// The rows of the figures' table.
enum FigureRow
{
    // The order of these rows must match the vertical header labels set in the constructor and the
    // texts array in ShowFigures.
    RiseRow,
    OvershootRow,
    SettlingRow,
    FollowingErrorRow,
    FigureRows,
};

// Formats a figure with fixed decimals and its unit, or an em dash when the figure is absent. For
// example, 12.345 with 2 decimals and "ms" gives "12.35 ms".
QString Figure(const std::optional<double>& value, int decimals, const QString& unit)
{
    return value ? QString::number(*value, 'f', decimals) + QLatin1Char(' ') + unit
                 : QStringLiteral("\u2014");
}

} // namespace

CTuningAssistant::CTuningAssistant(DriveSession& session, CADO& database, QWidget* parent)
    : QDialog(parent), m_assistant(session, database, this), m_plot(this), m_figures(FigureRows, 2, this),
      m_log(this)
{
    setWindowTitle(GetLangText(TextId::TuningWindowCaption));
    m_figures.setHorizontalHeaderLabels(
        {GetLangText(TextId::TuningPredictedColumn), GetLangText(TextId::TuningMeasuredColumn)});
    m_figures.setVerticalHeaderLabels(
        {GetLangText(TextId::RiseTimeLabel), GetLangText(TextId::OvershootLabel),
         GetLangText(TextId::SettlingTimeLabel), GetLangText(TextId::TuningFollowingErrorLabel)});
    m_figures.setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_figures.horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_figures.setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    m_figures.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_figures.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The height is the header, plus four default-height rows, plus the frame on both sides. Every
    // row then shows without the scroll bars, which are switched off.
    m_figures.setFixedHeight(m_figures.horizontalHeader()->sizeHint().height() +
                             FigureRows * m_figures.verticalHeader()->defaultSectionSize() +
                             2 * m_figures.frameWidth());
    m_log.setObjectName(QStringLiteral("tuningLog"));
    m_log.setWordWrap(true);

    auto* side = new QVBoxLayout;
    side->addWidget(BuildEnvelope());
    side->addLayout(BuildButtons());
    side->addWidget(&m_figures);
    side->addStretch();
    auto* view = new QVBoxLayout;
    view->addWidget(&m_plot, 3);
    view->addWidget(&m_log, 1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(side);
    layout->addLayout(view, 1);
    resize(980, 620);

    connect(&m_assistant, &TuningAssistant::Said, this, &CTuningAssistant::Log);
    connect(&m_assistant, &TuningAssistant::Predicted, this, &CTuningAssistant::OnPredicted);
    connect(&m_assistant, &TuningAssistant::Measured, this, &CTuningAssistant::OnMeasured);
    connect(&m_assistant, &TuningAssistant::StateChanged, this, &CTuningAssistant::OnStateChanged);
    connect(&m_assistant, &TuningAssistant::Finished, this, &CTuningAssistant::OnFinished);
    // Applies the assistant's current state once, so the buttons and envelope are enabled
    // correctly before any StateChanged arrives.
    OnStateChanged(m_assistant.CurrentState());
}

QGroupBox* CTuningAssistant::BuildEnvelope()
{
    m_envelopeGroup.setTitle(GetLangText(TextId::TuningEnvelopeGroup));
    // Travel is in revolutions. Current is entered in amperes with two decimals and stored in mA
    // by Envelope(). A current of 0 means the drive's rated current.
    m_travel.setRange(1, 1000);
    m_travel.setDecimals(1);
    m_maxSpeed.setRange(10, 6000);
    m_maxCurrent.setRange(0, 20);
    m_maxCurrent.setDecimals(2);
    m_loop.addItem(GetLangText(TextId::TuningSpeedLoopItem));
    m_loop.addItem(GetLangText(TextId::TuningPositionLoopItem));
    m_budget.setRange(4, 100);
    // Loads the struct defaults into the controls: 10 revolutions, 600 rpm, 0 A, speed loop and 15
    // moves.
    SetEnvelope(SafetyEnvelope{});
    auto* form = new QFormLayout(&m_envelopeGroup);
    form->addRow(GetLangText(TextId::TuningTravelLabel), &m_travel);
    form->addRow(GetLangText(TextId::TuningMaxSpeedLabel), &m_maxSpeed);
    form->addRow(GetLangText(TextId::TuningMaxCurrentLabel), &m_maxCurrent);
    form->addRow(GetLangText(TextId::TuningLoopLabel), &m_loop);
    form->addRow(GetLangText(TextId::TuningBudgetLabel), &m_budget);
    return &m_envelopeGroup;
}

QLayout* CTuningAssistant::BuildButtons()
{
    m_startButton.setText(GetLangText(TextId::StartButton));
    m_cancelButton.setText(GetLangText(TextId::CancelButton));
    m_acceptButton.setText(GetLangText(TextId::TuningAcceptButton));
    m_storeBox.setText(GetLangText(TextId::TuningStoreBox));
    m_rollBackButton.setText(GetLangText(TextId::TuningRollBackButton));
    connect(&m_startButton, &QPushButton::clicked, this, &CTuningAssistant::OnStart);
    connect(&m_cancelButton, &QPushButton::clicked, &m_assistant, &TuningAssistant::Cancel);
    // The store box is read when Accept is clicked, not when the connection is made.
    connect(&m_acceptButton, &QPushButton::clicked, this,
            [this] { m_assistant.Accept(m_storeBox.isChecked()); });
    connect(&m_rollBackButton, &QPushButton::clicked, &m_assistant, &TuningAssistant::RollBack);
    auto* run = new QHBoxLayout;
    run->addWidget(&m_startButton);
    run->addWidget(&m_cancelButton);
    auto* decide = new QHBoxLayout;
    decide->addWidget(&m_acceptButton);
    decide->addWidget(&m_storeBox);
    decide->addWidget(&m_rollBackButton);
    auto* buttons = new QVBoxLayout;
    buttons->addLayout(run);
    buttons->addLayout(decide);
    return buttons;
}

SafetyEnvelope CTuningAssistant::Envelope() const
{
    SafetyEnvelope envelope;
    envelope.travelRevolutions = m_travel.value();
    envelope.maxSpeedRpm = m_maxSpeed.value();
    // Amperes become rounded milliamperes, so 1.25 A gives 1250 mA.
    envelope.maxCurrentMa = int(std::lround(m_maxCurrent.value() * 1000));
    // Index 1 is the position-loop item, the second one added in BuildEnvelope.
    envelope.loop = m_loop.currentIndex() == 1 ? TunedLoop::Position : TunedLoop::Speed;
    envelope.moveBudget = m_budget.value();
    return envelope;
}

void CTuningAssistant::SetEnvelope(const SafetyEnvelope& envelope)
{
    m_travel.setValue(envelope.travelRevolutions);
    m_maxSpeed.setValue(envelope.maxSpeedRpm);
    // Milliamperes back to amperes for the spin box, so 1250 gives 1.25.
    m_maxCurrent.setValue(envelope.maxCurrentMa / 1000.0);
    m_loop.setCurrentIndex(envelope.loop == TunedLoop::Position ? 1 : 0);
    m_budget.setValue(envelope.moveBudget);
}

void CTuningAssistant::OnStart()
{
    const SafetyEnvelope envelope = Envelope();
    // A cap of 0 is described as the rated current. Otherwise it is shown in amperes, so 1500 mA
    // reads "1.5".
    const QString current =
        envelope.maxCurrentMa > 0
            ? FormatLangText(TextId::TuningCurrentCapText, QString::number(envelope.maxCurrentMa / 1000.0))
            : GetLangText(TextId::TuningRatedCurrent);
    const QString text =
        FormatLangText(TextId::TuningConfirmText, QString::number(envelope.travelRevolutions),
                       envelope.maxSpeedRpm, current);
    // Any answer but Yes leaves the previous run's view untouched and does not start.
    if (ShowMessage(text, GetLangText(TextId::TuningWindowCaption), MessageIcon::Question,
                    MessageButtons::YesNo) != MessageAnswer::Yes)
        return;
    // The old log, plot and figures are cleared only once the user has confirmed, just before the
    // new run starts.
    m_log.clear();
    m_plot.Clear();
    m_figures.clearContents();
    m_assistant.Start(envelope);
}

void CTuningAssistant::OnStateChanged(TuningAssistant::State state)
{
    using State = TuningAssistant::State;
    // The envelope and Start are usable only when Idle or Done. Cancel works only while Running.
    // Accept, store and roll back work only in Tuned. The cursor shows busy while Restoring.
    const bool free = state == State::Idle || state == State::Done;
    m_envelopeGroup.setEnabled(free);
    m_startButton.setEnabled(free);
    m_cancelButton.setEnabled(state == State::Running);
    m_acceptButton.setEnabled(state == State::Tuned);
    m_storeBox.setEnabled(state == State::Tuned);
    m_rollBackButton.setEnabled(state == State::Tuned);
    setCursor(state == State::Restoring ? Qt::BusyCursor : Qt::ArrowCursor);
}

void CTuningAssistant::OnPredicted(const TuningPrediction& prediction)
{
    m_plot.ShowPrediction(prediction);
    // A prediction fills column 0 without a following error. It then empties column 1 so a
    // measurement from the earlier move is not shown beside the new prediction.
    ShowFigures(0, prediction.figures, false);
    for (int row = 0; row < FigureRows; ++row)
        m_figures.setItem(row, 1, nullptr);
}

void CTuningAssistant::OnMeasured(const TuningMeasurement& measurement)
{
    m_plot.ShowMeasurement(measurement);
    // The measured column includes the following error, in whole pulses.
    ShowFigures(1, measurement.figures, true);
}

void CTuningAssistant::ShowFigures(int column, const StepFigures& figures, bool withFollowingError)
{
    const QString ms = QStringLiteral("ms");
    const QString texts[FigureRows] = {
        Figure(figures.riseMs, 2, ms), Figure(figures.overshootPct, 1, QStringLiteral("%")),
        Figure(figures.settlingMs, 2, ms),
        withFollowingError ? QString::number(figures.followingErrorPulses, 'f', 0)
                           : QStringLiteral("\u2014")};
    for (int row = 0; row < FigureRows; ++row)
        m_figures.setItem(row, column, new QTableWidgetItem(texts[row]));
}

void CTuningAssistant::OnFinished(TuningOutcome outcome, const QString& reason)
{
    // Hidden by a close while the snapshot went back: a failure must still be seen.
    if (!isVisible() && outcome == TuningOutcome::Failed)
        ShowMessage(reason, GetLangText(TextId::TuningWindowCaption), MessageIcon::Warning);
}

void CTuningAssistant::Log(const QString& text)
{
    // Scrolls so the newest message stays visible.
    m_log.addItem(text);
    m_log.scrollToBottom();
}

void CTuningAssistant::closeEvent(QCloseEvent* event)
{
    // The assistant is told before the dialog hides. A failure reported after that is still shown,
    // by OnFinished's message box.
    m_assistant.Close();
    event->accept();
}

void CTuningAssistant::reject()
{
    // Escape and the dialog's reject path go through the same Close as the window's close button.
    m_assistant.Close();
    QDialog::reject();
}
