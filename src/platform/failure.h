#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <stdexcept>
#include <type_traits>
#include <utility>

// An error raised by a platform call (creating a file, the mixer, the media player).
//
// A handler does not catch it itself: the guard sits where the event loop hands
// over. A handler connected with connectGuarded() runs inside runGuarded(), so
// the Failure ends the handler at the step that raised it, earlier steps stay
// done, and the application's standard error box shows its text. The program
// then carries on. Code that calls a handler from outside a guarded handler
// (an event override, a timer, the start-up, a test) guards that call with
// runGuarded().
//
// A Failure never leaves runGuarded(): it does not cross a signal emission, a
// slot boundary or the event loop. Code that raises it is called directly
// (a plain function call or std::function), never through a Qt signal.
class Failure : public std::runtime_error
{
public:
    explicit Failure(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString &text() const { return m_text; }

private:
    QString m_text;
};

// The application's standard error box: a plain error message box with the
// text and an OK button. reportFailure() only posts it: the box opens once the
// event being handled now is done, on the user-interface thread, never inside
// the handler, a player event, a sound server callback or a download's event
// dispatch. Several failures open their boxes one after another, in order.
//
// Tests install a sink that records the texts instead; the sink is called at
// once, from reportFailure().
using FailureSink = std::function<void(const QString &text)>;
void setFailureSink(FailureSink sink);
void reportFailure(const QString &text);

// Runs fn; a Failure raised inside ends it and goes to the standard error box.
// Returns whether fn ran to its end.
template <typename F> bool runGuarded(F &&fn)
{
    try {
        fn();
        return true;
    } catch (const Failure &f) {
        reportFailure(f.text());
        return false;
    }
}

namespace failure_detail {
// Calls handler (a member function of receiver, or any callable) with the
// signal's arguments when it takes them, else with none.
template <typename Receiver, typename Handler, typename... Args>
void invokeHandler(Receiver *receiver, const Handler &handler, Args &&...args)
{
    if constexpr (std::is_member_function_pointer_v<Handler>) {
        if constexpr (std::is_invocable_v<Handler, Receiver *, Args...>)
            (receiver->*handler)(std::forward<Args>(args)...);
        else
            (receiver->*handler)();
    } else {
        if constexpr (std::is_invocable_v<const Handler &, Args...>)
            handler(std::forward<Args>(args)...);
        else
            handler();
    }
}
} // namespace failure_detail

// Connects signal of sender to a handler of receiver that runs inside
// runGuarded(): the one way a window wires a signal to its handler. handler is
// a member function of receiver or a callable; it takes the signal's
// arguments or none. The connection ends with receiver, as any Qt connection
// with a context object does.
template <typename Sender, typename Signal, typename Receiver, typename Handler>
QMetaObject::Connection connectGuarded(Sender *sender, Signal signal, Receiver *receiver, Handler handler,
                                       Qt::ConnectionType type = Qt::AutoConnection)
{
    return QObject::connect(
        sender, signal, receiver,
        [receiver, handler](auto &&...args) {
            runGuarded([&] {
                failure_detail::invokeHandler(receiver, handler, std::forward<decltype(args)>(args)...);
            });
        },
        type);
}
