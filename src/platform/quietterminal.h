#pragma once

// Keeps the terminal the program was started from quiet: the web engine's
// set-up dump (category qt.webenginecontext, info) is off, and two notices
// that only repeat what the user's own environment says are dropped: Qt's
// "QStandardPaths: XDG_RUNTIME_DIR not set ..." (Qt then uses a private
// folder of its own) and the web engine's "Sandboxing disabled by user."
// (QTWEBENGINE_DISABLE_SANDBOX, which a root session must set).
//
// QT_LOGGING_RULES still turns every message on: its rules win over the one
// set here, and while it is set nothing is dropped. Everything else passes
// to Qt's own handler unchanged. Call once, first thing in main(), before
// the application object exists.
namespace QuietTerminal {
void install();
}
