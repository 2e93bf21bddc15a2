#pragma once

#include <QIcon>

namespace tamso {

// The toolbar's icons, drawn as vectors at whatever size and pixel ratio they are asked for, so
// they stay sharp on HiDPI screens. Index as in the toolbar: 0 passport, 1 ranking, 2 stock
// pools, 3 help, 4 data update, 5 money flow.
enum class ToolbarIcon { Passport = 0, Ranking, Pools, Help, Update, MoneyFlow };

QIcon makeToolbarIcon(ToolbarIcon icon);

} // namespace tamso
