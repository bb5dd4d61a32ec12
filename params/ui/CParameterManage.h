// The parameter page: the drive type's parameters, read from and written to the drive.
#pragma once

#include <QWidget>

class CParameterManage : public QWidget
{
    Q_OBJECT

public:
    explicit CParameterManage(QWidget* parent = nullptr);
};
