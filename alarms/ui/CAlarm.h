// The alarm page: the drive's current alarm and its alarm history.
#pragma once

#include <QWidget>

class CAlarm : public QWidget
{
    Q_OBJECT

public:
    explicit CAlarm(QWidget* parent = nullptr);
};
