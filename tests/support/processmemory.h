#pragma once

#include <QList>

// Memory of a process tree as the kernel accounts it, for the benchmarks.
//
// The proportional set size (Pss of /proc/<pid>/smaps_rollup) counts each
// shared page by the share of the processes mapping it, so the sum over a
// program and its helpers (the web engine's QtWebEngineProcess children) is
// what the tree costs the machine. Linux only; processes that end or cannot be
// read while it runs are left out.
namespace ProcessMemory {

// root and every process below it, from the parent links in /proc.
QList<qint64> processTree(qint64 root);

// Pss summed over processTree(root), in KiB.
qint64 treePss(qint64 root);

} // namespace ProcessMemory
