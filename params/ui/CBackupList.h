// The list of backups in the backup folder, newest first, from which the user chooses one to restore.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

class CBackupList : public QDialog
{
    Q_OBJECT

public:
    explicit CBackupList(const QString& folder, QWidget* parent = nullptr);

    // The backup chosen with Restore; empty after Cancel.
    QString ChosenPath() const;

private:
    QListWidget m_list;
    QLabel m_emptyNote;
    QPushButton m_restoreButton;
    QPushButton m_cancelButton;
};
