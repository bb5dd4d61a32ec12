// The program's one message function. Every warning, question and failure box goes through it, so
// that the desktop shows a message box, the command-line programs print to stderr, and tests script
// the answers and record what was shown.
#pragma once

#include <QString>
#include <functional>

enum class MessageIcon
{
    None,
    Information,
    Warning,
    Question,
    Critical
};
enum class MessageButtons
{
    Ok,
    OkCancel,
    YesNo,
    YesNoCancel,
    RetryAbort // a box closed without a button answers Retry: nothing is given up by accident
};
enum class MessageAnswer
{
    Ok,
    Cancel,
    Yes,
    No,
    Retry,
    Abort
};

struct Message
{
    QString text;
    QString caption;
    MessageIcon icon = MessageIcon::Warning;
    MessageButtons buttons = MessageButtons::Ok;
};

using MessageHandler = std::function<MessageAnswer(const Message&)>;

// Shows the message through the installed handler and returns the answer.
MessageAnswer ShowMessage(const QString& text, const QString& caption,
                          MessageIcon icon = MessageIcon::Warning,
                          MessageButtons buttons = MessageButtons::Ok);

// Installs a handler and returns the previous one. The default handler prints to stderr and answers
// with the first button (Ok or Yes).
MessageHandler SetMessageHandler(MessageHandler handler);
