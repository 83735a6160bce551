#pragma once

#include <QString>
#include <functional>
#include <stdexcept>

// An error raised by a platform call (creating a file, the mixer, the media player).
//
// A handler does not catch it itself: its body runs inside runGuarded(), so the
// Failure ends the handler at the step that raised it, earlier steps stay done,
// and the application's standard error box shows its text. The program then
// carries on.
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
