#pragma once

#include "update/outcomerecord.h"
#include "update/updaterun.h"

#include <QString>

namespace tamso {

// The exit code of an update: 0 updated or already current, 1 otherwise (nothing changed).
int exitCodeOf(const UpdateOutcome& outcome);

// What the window says at the end, in Chinese: what was updated, that everything is current,
// or why nothing changed.
QString outcomeSummary(const UpdateOutcome& outcome);

// One line for stderr (--headless), in English, with the detail.
QString outcomeLine(const UpdateOutcome& outcome);

// What the client is told of the run (Setting/update.outcome): the publication now applied, or
// the summary of what went wrong.
OutcomeRecord outcomeRecordOf(const UpdateOutcome& outcome);

} // namespace tamso
