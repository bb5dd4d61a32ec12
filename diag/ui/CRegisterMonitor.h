// The register tool: reads any drive register through the drive's register window.
#pragma once

#include <QWidget>

class CRegisterMonitor : public QWidget
{
    Q_OBJECT

public:
    explicit CRegisterMonitor(QWidget* parent = nullptr);
};
