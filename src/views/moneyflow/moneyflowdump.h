#pragma once

#include <QStringList>

#include <nlohmann/json.hpp>

namespace tamso {

// The lines the 测试 button writes for the test file's JSON: the texts of "ut", "fd" and "desc"
// (empty for a missing one), then for "data" → "sz" and "data" → "sh", when a list: "sz:" (or
// "sh:") with its length, the first entry's JSON text and, when that entry is a list, each of its
// values as text (a null as "null"). Never throws.
QStringList moneyFlowTestDump(const nlohmann::ordered_json& document);

} // namespace tamso
