#pragma once

#include <QString>
#include <optional>

// The program's command line, read before the application object exists, so
// that the answers need neither a display nor the running copy:
//
//   -h, --help     prints how to start the program and where its settings are
//   -v, --version  prints the versions of ZIRKO!, libmpv and Qt
//
// Either ends the program before the single-instance check. Every other
// argument is ignored (the window system's own options are read by Qt).
namespace CommandLine {

// Prints the answer the arguments ask for on standard output and returns the
// exit code; nullopt when they ask for none and the program starts.
std::optional<int> answer(int argc, char **argv);

// The text --version prints (one line each for the program, libmpv and Qt).
QString versionText();

} // namespace CommandLine
