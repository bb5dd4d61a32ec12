// The file dialogs of parameter files: "vxr Files(*.vxr)" and "All Files(*.*)", the default extension
// "vxr", confirmation before a file is overwritten.
#pragma once

#include <QString>
#include <functional>

class QWidget;

enum class FileDialogKind
{
    Open,
    Save,
};

// The path chosen, empty when the dialog was cancelled.
QString ChooseParameterFile(QWidget* parent, FileDialogKind kind);

// What the page asks for a path; tests put a chooser of their own in place of the dialogs.
using ParameterFileChooser = std::function<QString(FileDialogKind kind)>;
