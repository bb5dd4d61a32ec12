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
    // A long list behind the text (every row that failed, say), shown on request: the text itself then
    // stays short enough to read.
    QString details{};
};

using MessageHandler = std::function<MessageAnswer(const Message&)>;

// Shows the message through the installed handler and returns the answer.
MessageAnswer ShowMessage(const QString& text, const QString& caption,
                          MessageIcon icon = MessageIcon::Warning,
                          MessageButtons buttons = MessageButtons::Ok);

MessageAnswer ShowMessage(const Message& message);

// Where a workflow of the logic libraries says what happened and asks what to do: the desktop shows
// message boxes, the command-line tool prints and answers from its options, tests record.
class MessageSink
{
public:
    virtual MessageAnswer Show(const Message& message) = 0;

protected:
    ~MessageSink() = default;
};

// The sink that hands every message to ShowMessage and so to the installed handler.
MessageSink& ProgramMessages();

// Installs a handler and returns the previous one. The default handler prints to stderr and answers
// with the first button (Ok or Yes).
MessageHandler SetMessageHandler(MessageHandler handler);
