/*
 * Builds a group box's grid of rows and runs a read area's cycle. The constructor lays out the
 * address rows, the two value rows and the button. The page supplies its read function through
 * SetRead. Each timer tick calls Tick, which decides whether reading goes on and then calls that
 * function. The page's job reports back through ShowValue or ShowFailure.
 */
#include "CDiagnosticArea.h"

#include "CLanguageManager.h"
#include "DiagnosticText.h"
#include "DiagnosticWindows.h"
#include "Message.h"

#include <QGridLayout>

CDiagnosticArea::CDiagnosticArea(Kind kind, TextId title, std::initializer_list<TextId> addressLabels,
                                 TextId buttonText, QWidget* parent)
    : QGroupBox(GetLangText(title), parent), m_timer([this] { return Tick(); })
{
    // Constructing the grid with this as parent installs it as the box's layout, and AddRow
    // depends on that.
    auto* layout = new QGridLayout(this);
    int row = 0;
    const QStringList addressNames = {QStringLiteral("indexBox"), QStringLiteral("subindexBox")};
    for (TextId label : addressLabels) {
        const QString name =
            addressLabels.size() == 1 ? QStringLiteral("addressBox") : addressNames.value(row);
        m_addressBoxes.push_back(AddRow(row, label, name, new QLineEdit(this)));
        ++row;
    }
    // The value rows follow the address rows: with two address rows, hex sits on row 2, decimal on
    // row 3, and the button on row 4.
    AddRow(row++, TextId::ValueHexLabel, QStringLiteral("valueHexBox"), &m_valueHexBox);
    AddRow(row++, TextId::ValueDecLabel, QStringLiteral("valueDecBox"), &m_valueDecBox);

    m_button.setObjectName(QStringLiteral("button"));
    m_button.setText(GetLangText(buttonText));
    layout->addWidget(&m_button, row, 0);
    // Only a read area wires its own button. A write area's button is connected by its page.
    if (kind == Kind::Read) {
        m_continuousBox.setObjectName(QStringLiteral("continuousBox"));
        m_continuousBox.setText(GetLangText(TextId::ContinuousReadCheck));
        layout->addWidget(&m_continuousBox, row, 1);
        m_statusLabel.setObjectName(QStringLiteral("statusLabel"));
        m_statusLabel.setWordWrap(true);
        layout->addWidget(&m_statusLabel, row + 1, 0, 1, 2);
        connect(&m_button, &QPushButton::clicked, this, [this] { m_timer.Start(WindowReadInterval); });
    } else {
        m_continuousBox.hide();
        m_statusLabel.hide();
    }
    // The stretch row below the status line keeps the rows packed at the top.
    layout->setRowStretch(row + 2, 1);
}

QLineEdit* CDiagnosticArea::AddRow(int row, TextId label, const QString& name, QLineEdit* box)
{
    // The static_cast relies on the constructor having installed a QGridLayout before any row is
    // added.
    auto* layout = static_cast<QGridLayout*>(this->layout());
    box->setObjectName(name);
    layout->addWidget(new QLabel(GetLangText(label), this), row, 0);
    layout->addWidget(box, row, 1);
    return box;
}

std::optional<std::vector<uint32_t>> CDiagnosticArea::CheckedHexValues(std::initializer_list<HexInput> inputs)
{
    std::vector<uint32_t> values;
    for (const HexInput& input : inputs) {
        const std::optional<uint32_t> value = HexBoxValue(input.box->text());
        if (!value) {
            // Stopping first keeps a running timer from repeating the refusal message on every
            // tick.
            StopReading();
            input.box->setFocus();
            ShowMessage(GetLangText(input.refusal), QString());
            return std::nullopt;
        }
        // Values keep the order of inputs, so callers index them by position.
        values.push_back(*value);
    }
    return values;
}

void CDiagnosticArea::SetRead(std::function<DriveJob()> read)
{
    m_read = std::move(read);
}

DriveJob CDiagnosticArea::Tick()
{
    // The visibility check comes first, so a hidden page reads nothing even with the box checked.
    if (!isVisible()) {
        StopReading();
        return {};
    }
    if (!m_continuousBox.isChecked())
        StopReading();
    // Without a read function a tick gives an empty job.
    return m_read ? m_read() : DriveJob();
}

void CDiagnosticArea::ShowValue(const QString& hex, const QString& decimal)
{
    m_valueHexBox.setText(hex);
    m_valueDecBox.setText(decimal);
    // A successful read clears any earlier failure text.
    m_statusLabel.clear();
}

void CDiagnosticArea::ShowFailure(const QString& text)
{
    m_valueHexBox.clear();
    m_valueDecBox.clear();
    // The value boxes are emptied so that a stale value is not shown beside the failure.
    m_statusLabel.setText(text);
}
