#pragma once

#include <QtGlobal>

namespace tamso {

// Limits of the readers, far above any real data: the largest reference table (the names of
// 20,000 funds) inflates to 2 MB and a money-flow list of 5,000 stocks is about 2 MB of text. A
// file or a result beyond them is treated like a damaged one, so that a small crafted file cannot
// make the window thread read or inflate gigabytes.

// Largest file a reader reads whole.
inline constexpr qsizetype kMaxDataFileSize = 64 * 1024 * 1024;
// Largest result of one inflation (a whole number of 16384-byte blocks).
inline constexpr qsizetype kMaxInflatedSize = 64 * 1024 * 1024;

} // namespace tamso
