// The bus monitor window: the link's traffic as a table, filtered by station, function and result,
// with pause, clear, mark, a freeze after a chosen event and saving for support. It takes in new
// entries ten times a second, so that a capture upload goes on without the window waiting for it.
#pragma once

#include "BusMonitorController.h"

#include <QCheckBox>
#include <QComboBox>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTimer>
#include <QWidget>

class CADO;
class DriveSession;

// The monitor's rows as the table draws them: problems in red, marks and the freeze event on colour.
class MonitorRowColours : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& index, int role) const override;
};

class CBusMonitor : public QWidget
{
    Q_OBJECT

public:
    static constexpr int RefreshIntervalMs = 100;

    CBusMonitor(DriveSession& session, CADO& database, QWidget* parent = nullptr);

    BusMonitorController& Controller() { return m_controller; }
    QTableView& Table() { return m_table; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void SetUpControls();
    void SetUpFilters();
    void SetUpButtons();
    void SetUpFreezeControls();
    void SetUpTable();
    QLayout* FilterRow();
    QLayout* FreezeRow();
    void OnTick();
    void ApplyFilter();
    void ApplyFreezeRule();
    void OnSave();
    void ShowState();

    BusMonitorController m_controller;
    MonitorRowColours m_colours;
    QTimer m_refresh;
    QLabel m_filterLabel;
    QComboBox m_stationBox;
    QComboBox m_functionBox;
    QComboBox m_verdictBox;
    QPushButton m_pauseButton;
    QPushButton m_markButton;
    QPushButton m_clearButton;
    QPushButton m_saveButton;
    QLabel m_freezeLabel;
    QCheckBox m_crcBox;
    QCheckBox m_exceptionBox;
    QCheckBox m_timeoutBox;
    QCheckBox m_alarmBox;
    QLabel m_framesAfterLabel;
    QSpinBox m_framesAfterBox;
    QPushButton m_resumeButton;
    QLabel m_statusLabel;
    QTableView m_table;
};
