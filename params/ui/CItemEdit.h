// The in-place edit box of the parameter list: a line edit that covers exactly the value cell it edits,
// whatever the list does around it, and ends with its text (Enter, or the focus moving elsewhere) or
// without it (Escape).
#pragma once

#include <QLineEdit>

class CItemEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit CItemEdit(QWidget* parent = nullptr);

    // Shows the box over the cell with the cell's text, all of it selected, and takes the focus.
    void Open(const QRect& cell, const QString& text);
    // The cell moved (the list scrolled or resized): the box follows it.
    void SetCell(const QRect& cell);
    bool IsOpen() const { return m_open; }
    // Ends the edit as Escape does.
    void Cancel();

signals:
    // The edit ended with the typed text.
    void Accepted(const QString& text);
    // The edit ended without a text.
    void Cancelled();

protected:
    // Enter and Escape end the edit here; they never reach the window, whose default button or
    // closing they would trigger.
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void End(bool accepted);

    QRect m_cell; // left, top, width and height of the value cell, in the list's viewport
    bool m_open = false;
};
