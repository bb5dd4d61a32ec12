/*
 * Pins a line edit to one cell while m_open is set: SetCell records the cell, and the move and
 * resize handlers snap the box back to it. Enter or the focus leaving ends the edit with the text;
 * Escape or Cancel ends it without.
 */
#include "CItemEdit.h"

#include <QKeyEvent>

CItemEdit::CItemEdit(QWidget* parent) : QLineEdit(parent)
{
    setObjectName(QStringLiteral("itemEdit"));
    hide();
}

void CItemEdit::Open(const QRect& cell, const QString& text)
{
    m_open = true;
    setText(text);
    SetCell(cell);
    show();
    raise();
    setFocus(Qt::MouseFocusReason);
    selectAll();
}

void CItemEdit::SetCell(const QRect& cell)
{
    // Recorded before setGeometry, so the move and resize events it raises already match the cell
    // and are not undone.
    m_cell = cell;
    setGeometry(cell);
}

void CItemEdit::Cancel()
{
    if (m_open)
        End(false);
}

void CItemEdit::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        End(true);
        return;
    case Qt::Key_Escape:
        event->accept();
        End(false);
        return;
    default:
        QLineEdit::keyPressEvent(event);
    }
}

void CItemEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (m_open)
        End(true);
}

void CItemEdit::moveEvent(QMoveEvent* event)
{
    QLineEdit::moveEvent(event);
    if (m_open && pos() != m_cell.topLeft())
        move(m_cell.topLeft());
}

void CItemEdit::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    if (m_open && size() != m_cell.size())
        resize(m_cell.size());
}

// The receivers run while the box is still shown, so that they can tell whether it had the focus.
void CItemEdit::End(bool accepted)
{
    // Cleared before the signals and hide, so the focus-out that hiding causes, or a receiver's
    // call to Cancel, does not end the edit a second time.
    m_open = false;
    if (accepted)
        emit Accepted(text());
    else
        emit Cancelled();
    hide();
}
