// A page of the main window. While a page is busy (connecting, a parameter transfer, a test run) it
// shows the busy cursor over itself, and the main window does not switch away from it.
#pragma once

#include <QWidget>

class CPage : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;

    bool IsBusy() const { return m_busy; }

signals:
    void BusyChanged(bool busy);

protected:
    void SetBusy(bool busy);

private:
    bool m_busy = false;
};
