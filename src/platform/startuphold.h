#pragma once

// Work that the first picture of the program does not need waits until the
// main window has been painted once: the web engine's first pages, the first
// connection to the sound server, the libraries loaded at run time.
//
// holdUntilPainted(window) starts the hold. While it holds, run() keeps each
// step; right after the window's first paint (in the next turn of the event
// loop, once the paint has reached the screen) the steps run in the order they
// were asked for, and after that run() runs a step at once. A step whose
// context object is destroyed first is dropped; a window destroyed before its
// first paint drops every kept step (their owners are going with it).
// Libraries loaded at run time by other threads wait for the hold too
// (RuntimeLibrary::holdLoads).
//
// The user-interface thread only.

#include <QObject>
#include <functional>

class QWidget;

namespace StartUpHold {

// Holds until window has painted once. Calling it again with another window
// replaces the hold and keeps the steps; with nullptr it ends the hold now.
void holdUntilPainted(QWidget *window);
bool held();

// Runs step now when nothing is held, else once the hold ends.
void run(QObject *context, std::function<void()> step);

} // namespace StartUpHold
