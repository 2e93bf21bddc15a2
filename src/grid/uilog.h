#pragma once

#include <QLoggingCategory>

// Warnings of the grids, the views and the main window ("tamso.ui").
Q_DECLARE_LOGGING_CATEGORY(lcUi)
