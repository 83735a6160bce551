#pragma once

#include <QApplication>
#include <QString>
#include <functional>
#include <stdexcept>

// An error raised by a platform call (creating a file, the mixer, the media player).
//
// Handlers do not catch it: it ends the handler at the step that raised it, earlier
// steps stay done, and the application's standard error box shows its text. The
// program then carries on.
class Failure : public std::runtime_error
{
public:
    explicit Failure(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString &text() const { return m_text; }

private:
    QString m_text;
};

// The application's standard error box: a plain error message box with the text.
// Tests install a sink that records the texts instead of showing a box.
using FailureSink = std::function<void(const QString &text)>;
void setFailureSink(FailureSink sink);
void reportFailure(const QString &text);

// Runs fn; a Failure raised inside ends it and goes to the standard error box.
template <typename F> void runGuarded(F &&fn)
{
    try {
        fn();
    } catch (const Failure &f) {
        reportFailure(f.text());
    }
}

// The application object. It catches a Failure that a handler raised while an
// event was delivered, so an error never takes the event loop down.
class ZirkoApplication : public QApplication
{
public:
    ZirkoApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};
