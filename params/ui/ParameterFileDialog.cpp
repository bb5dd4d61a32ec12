/*
 * Builds one modal file dialog for opening or saving a parameter file, titled from the language
 * texts, and returns the first path chosen.
 */
#include "ParameterFileDialog.h"

#include "CLanguageManager.h"

#include <QFileDialog>

QString ChooseParameterFile(QWidget* parent, FileDialogKind kind)
{
    const bool save = kind == FileDialogKind::Save;
    QFileDialog dialog(parent, GetLangText(save ? TextId::SaveFileButton : TextId::OpenFileDialogTitle));
    dialog.setNameFilters({QStringLiteral("vxr Files(*.vxr)"), QStringLiteral("All Files(*.*)")});
    dialog.setDefaultSuffix(QStringLiteral("vxr"));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // A rejected dialog or one with no selection gives an empty path, which callers read as
    // cancelled.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}
