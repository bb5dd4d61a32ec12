// One area of a diagnostic page: a group box with labelled hexadecimal address boxes (index and
// subindex, or a register address), the value in hexadecimal and in decimal, and a button. A read area
// adds the continuous-read box, a status line for failed reads, and its timer:
// - the read button (re)starts the timer; each tick, every WindowReadInterval, reads once;
// - a tick while the area is hidden (its page is) stops the timer and reads nothing;
// - a tick with the continuous-read box unchecked stops the timer but still reads, so an unchecked
//   box gives one read per press;
// - a read whose input is refused stops the timer;
// - a tick that finds the last read still on its way to the drive does nothing.
#pragma once

#include "DriveJob.h"
#include "PeriodicJob.h"
#include "TextIds.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

class CDiagnosticArea : public QGroupBox
{
    Q_OBJECT

public:
    enum class Kind
    {
        Write,
        Read,
    };
    // A hexadecimal box and the message that refuses its text.
    struct HexInput
    {
        QLineEdit* box;
        TextId refusal;
    };

    CDiagnosticArea(Kind kind, TextId title, std::initializer_list<TextId> addressLabels, TextId buttonText,
                    QWidget* parent = nullptr);

    QLineEdit& AddressBox(int i) { return *m_addressBoxes[size_t(i)]; }
    QLineEdit& ValueHexBox() { return m_valueHexBox; }
    QLineEdit& ValueDecBox() { return m_valueDecBox; }
    QPushButton& Button() { return m_button; }

    // The boxes' values (HexBoxValue), in order. At the first refused box the timer stops, the box
    // gets the focus and its message is shown with an empty caption; nothing is returned.
    std::optional<std::vector<uint32_t>> CheckedHexValues(std::initializer_list<HexInput> inputs);

    // Read areas: `read` checks the inputs and submits one read, returning its job (an empty handle
    // when an input was refused).
    void SetRead(std::function<DriveJob()> read);
    // One tick of the timer.
    DriveJob Tick();
    void StopReading() { m_timer.Stop(); }
    bool IsReading() const { return m_timer.IsActive(); }

    // A read's outcome: the value with the status line emptied, or the boxes emptied and the failure
    // on the status line.
    void ShowValue(const QString& hex, const QString& decimal);
    void ShowFailure(const QString& text);

private:
    QLineEdit* AddRow(int row, TextId label, const QString& name, QLineEdit* box);

    std::vector<QLineEdit*> m_addressBoxes;
    QLineEdit m_valueHexBox;
    QLineEdit m_valueDecBox;
    QPushButton m_button;
    QCheckBox m_continuousBox;
    QLabel m_statusLabel;
    std::function<DriveJob()> m_read;
    PeriodicJob m_timer;
};
