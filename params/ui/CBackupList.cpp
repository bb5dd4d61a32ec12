/*
 * A modal dialog that lists the backups in a folder, each by local time and file name, with the
 * file path kept on its item. Restore or a double click accepts and Cancel rejects. ChosenPath
 * gives the current item's path only after acceptance. An empty folder shows a note and disables
 * Restore.
 */
#include "CBackupList.h"

#include "CLanguageManager.h"
#include "ParameterBackups.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLocale>
#include <QVBoxLayout>

namespace {

// The item data role that holds each backup's full path, while the text shows only the file name.
constexpr int PathRole = Qt::UserRole;

} // namespace

CBackupList::CBackupList(const QString& folder, QWidget* parent)
    : QDialog(parent), m_list(this), m_emptyNote(this), m_restoreButton(this), m_cancelButton(this)
{
    setWindowTitle(GetLangText(TextId::RestoreBackupEntry));
    m_list.setObjectName(QStringLiteral("backupList"));
    m_restoreButton.setObjectName(QStringLiteral("restoreButton"));
    m_restoreButton.setText(GetLangText(TextId::RestoreButton));
    m_cancelButton.setText(GetLangText(TextId::CancelButton));
    m_restoreButton.setDefault(true);

    for (const BackupEntry& entry : ListBackups(folder)) {
        // Entries appear in the order ListBackups returns them.
        auto* item = new QListWidgetItem(
            QStringLiteral("%1    %2")
                .arg(QLocale().toString(entry.time, QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                     QFileInfo(entry.path).fileName()));
        item->setData(PathRole, entry.path);
        m_list.addItem(item);
    }
    // Selects the first entry, so Restore works without a click; with no entries, nothing is
    // selected.
    m_list.setCurrentRow(0);
    m_emptyNote.setText(FormatLangText(TextId::NoBackups, folder));
    m_emptyNote.setWordWrap(true);
    // The note appears only when the list is empty.
    m_emptyNote.setVisible(m_list.count() == 0);
    m_restoreButton.setEnabled(m_list.count() > 0);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(&m_restoreButton);
    buttons->addWidget(&m_cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(&m_emptyNote);
    layout->addWidget(&m_list);
    layout->addLayout(buttons);
    resize(560, 360);

    connect(&m_restoreButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(&m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(&m_list, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
}

QString CBackupList::ChosenPath() const
{
    // An empty path means the dialog was rejected or no item is current, so callers test for
    // empty.
    if (result() != QDialog::Accepted || !m_list.currentItem())
        return {};
    return m_list.currentItem()->data(PathRole).toString();
}
