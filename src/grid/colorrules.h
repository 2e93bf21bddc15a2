#pragma once

#include "grid/themecolors.h"

#include <QStringView>

#include <optional>

namespace tamso {

// The rules every view's painter tries first, in this order: a header naming a code (cyan), a
// header naming a name (yellow), a header or text holding "买" (buy, red), a header or text holding
// "卖" (sell, cyan). Empty when none applies; each view then goes on with rules of its own.
std::optional<TColor> leadingTextColor(QStringView header, QStringView text);

} // namespace tamso
