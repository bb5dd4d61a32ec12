/*
 * Routes every message through one replaceable handler, which prints to stderr until another is
 * installed. ShowMessage copies the current handler under a lock and calls it. SetMessageHandler
 * swaps the handler in. The sink from ProgramMessages forwards to ShowMessage.
 */
#include "Message.h"

#include <QtGlobal>
#include <cstdio>
#include <mutex>
#include <utility>

namespace {

// The answer the default handler gives for each button set: Ok for the Ok boxes, Retry for
// RetryAbort, Yes for both Yes boxes.
MessageAnswer FirstButton(MessageButtons buttons)
{
    switch (buttons) {
    case MessageButtons::Ok:
    case MessageButtons::OkCancel:
        return MessageAnswer::Ok;
    case MessageButtons::RetryAbort:
        return MessageAnswer::Retry;
    case MessageButtons::YesNo:
    case MessageButtons::YesNoCancel:
        break;
    }
    return MessageAnswer::Yes;
}

MessageAnswer PrintToStderr(const Message& message)
{
    const QByteArray caption = message.caption.toLocal8Bit();
    const QByteArray text = message.text.toLocal8Bit();
    // Prints "caption: text", or the text alone when the caption is empty.
    std::fprintf(stderr, "%s%s%s\n", caption.constData(), caption.isEmpty() ? "" : ": ", text.constData());
    if (!message.details.isEmpty())
        std::fprintf(stderr, "%s\n", message.details.toLocal8Bit().constData());
    return FirstButton(message.buttons);
}

std::mutex g_handlerLock;
MessageHandler g_handler = PrintToStderr;

class HandlerSink final : public MessageSink
{
public:
    MessageAnswer Show(const Message& message) override { return ShowMessage(message); }
};

} // namespace

MessageAnswer ShowMessage(const Message& message)
{
    MessageHandler handler;
    {
        std::lock_guard lock(g_handlerLock);
        // The handler is copied under the lock and called outside it, so a handler may install
        // another handler or show a message without deadlocking the non-recursive mutex.
        handler = g_handler;
    }
    return handler(message);
}

MessageAnswer ShowMessage(const QString& text, const QString& caption, MessageIcon icon,
                          MessageButtons buttons)
{
    return ShowMessage(Message{text, caption, icon, buttons});
}

MessageSink& ProgramMessages()
{
    static HandlerSink sink;
    return sink;
}

MessageHandler SetMessageHandler(MessageHandler handler)
{
    std::lock_guard lock(g_handlerLock);
    // An empty handler puts the stderr printer back, so ShowMessage never calls an empty function.
    return std::exchange(g_handler, handler ? std::move(handler) : MessageHandler(PrintToStderr));
}
