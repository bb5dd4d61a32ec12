// The parameter page: the drive type's parameters in a list, narrowed to one class on request, with the
// buttons of the parameter workflows (open and save a file, read, download, store, factory reset, restore
// a backup). The workflows and what they say belong to its controller, ParameterPage; the page binds
// its controls to it: busy while a transfer runs (no button, class box or edit takes effect, the main
// window stays on the page), the progress in the bar, Cancel beside it.
#pragma once

#include "CListCtrlExt.h"
#include "CPage.h"
#include "ParameterFileDialog.h"
#include "ParameterPage.h"

#include <QComboBox>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

class CADO;
class DriveSession;
struct AppSettings;

class CParameterManage : public CPage
{
    Q_OBJECT

public:
    CParameterManage(DriveSession& session, CADO& database, const AppSettings& settings,
                     QWidget* parent = nullptr);

    ParameterPage& Controller() { return m_controller; }
    ParameterModel& Model() { return m_controller.Model(); }
    CListCtrlExt& List() { return m_list; }
    // Values typed into the list that are neither in the drive nor saved in a file.
    bool HasUnsavedEdits() const { return m_controller.HasUnsavedEdits(); }
    // Tests choose files without dialogs.
    void SetFileChooser(ParameterFileChooser chooser) { m_chooseFile = std::move(chooser); }

public slots:
    // An edited value of the row: written to the drive and read back.
    void OnParamWriteRow(int row, uint16_t address, const QString& value);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void SetUpControls();
    void ConnectControls();
    void LayOut();
    void OnBusyChanged(bool busy);
    void OnDriveChanged();
    void EnableControls();
    void ShowProgress(int done, int total);
    void OnRestoreBackup();

    ParameterPage m_controller;
    QPushButton m_openButton;
    QPushButton m_saveButton;
    QPushButton m_readButton;
    QPushButton m_downloadButton;
    QPushButton m_storeButton;
    QPushButton m_resetButton;
    QComboBox m_classBox;
    QToolButton m_backupsButton;
    QPushButton m_cancelButton;
    CListCtrlExt m_list;
    QProgressBar m_progress;
    ParameterFileChooser m_chooseFile;
    bool m_initialised = false;
};
