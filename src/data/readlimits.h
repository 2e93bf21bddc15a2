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
// Deepest nesting of a JSON or XML document (real ones nest three or four levels), so that
// nothing that walks a result recursively can run out of stack.
inline constexpr int kMaxNestingDepth = 512;
// Most text the entities an XML document declares may add to it, all references together.
inline constexpr qsizetype kMaxEntityText = 1024 * 1024;

} // namespace tamso
