/*
 * Maps the program's Message onto a modal QMessageBox and maps its result back to a MessageAnswer.
 * BoxIcon and BoxButtons translate the enums. The standard button that exec returns maps one to
 * one, and any other result falls back to ClosedAnswer for the box's button set.
 * InstallMessageBoxHandler registers ShowMessageBox as the program's message handler.
 * InstallQtTranslation loads Qt's Chinese texts, which the box's own buttons then use.
 */
#include "MessageBoxHandler.h"

#include "Settings.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTranslator>

namespace {

QMessageBox::Icon BoxIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::None:
        return QMessageBox::NoIcon;
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::Question:
        return QMessageBox::Question;
    case MessageIcon::Critical:
        return QMessageBox::Critical;
    case MessageIcon::Warning:
        // Warning, and any value outside the enum, ends up with the Warning icon after the switch.
        break;
    }
    return QMessageBox::Warning;
}

QMessageBox::StandardButtons BoxButtons(MessageButtons buttons)
{
    switch (buttons) {
    case MessageButtons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case MessageButtons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case MessageButtons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MessageButtons::RetryAbort:
        return QMessageBox::Retry | QMessageBox::Abort;
    case MessageButtons::Ok:
        // Ok, and any value outside the enum, ends up with a single Ok button.
        break;
    }
    return QMessageBox::Ok;
}

// A box closed without one of its buttons (Escape, the close box) answers with its way out.
MessageAnswer ClosedAnswer(MessageButtons buttons)
{
    switch (buttons) {
    case MessageButtons::Ok:
        return MessageAnswer::Ok;
    case MessageButtons::YesNo:
        return MessageAnswer::No;
    case MessageButtons::RetryAbort:
        return MessageAnswer::Retry;
    case MessageButtons::OkCancel:
    case MessageButtons::YesNoCancel:
        break;
    }
    return MessageAnswer::Cancel;
}

} // namespace

MessageAnswer ShowMessageBox(const Message& message)
{
    QMessageBox box(BoxIcon(message.icon), message.caption, message.text, BoxButtons(message.buttons),
                    QApplication::activeWindow());
    if (!message.details.isEmpty())
        box.setDetailedText(message.details);
    if (message.buttons == MessageButtons::RetryAbort)
        box.setEscapeButton(QMessageBox::Retry);
    switch (box.exec()) {
    case QMessageBox::Ok:
        return MessageAnswer::Ok;
    case QMessageBox::Cancel:
        return MessageAnswer::Cancel;
    case QMessageBox::Yes:
        return MessageAnswer::Yes;
    case QMessageBox::No:
        return MessageAnswer::No;
    case QMessageBox::Retry:
        return MessageAnswer::Retry;
    case QMessageBox::Abort:
        return MessageAnswer::Abort;
    default:
        // A result that is none of the box's standard buttons is taken as the box being closed
        // another way.
        return ClosedAnswer(message.buttons);
    }
}

void InstallMessageBoxHandler()
{
    SetMessageHandler(ShowMessageBox);
}

bool InstallQtTranslation(int langCode)
{
    if (!IsChineseLangCode(langCode))
        return false;
    // The translator is parented to the application instance, so once installed it lives as long
    // as the application does.
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QStringLiteral("qtbase_zh_CN"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    // Returns what installTranslator reports; once loaded, the translator stays owned by the
    // application either way.
    return QCoreApplication::installTranslator(translator);
}
