#pragma once

#include <QString>

#include <nlohmann/json.hpp>

namespace tamso {

// Lenient readers of the members of a converted money-flow document: the service's documents
// are outside input, so a missing or mistyped member reads as empty or 0 instead of throwing.

// The member name of object; a null value when object is no object or has no such member.
const nlohmann::ordered_json& memberOf(const nlohmann::ordered_json& object, const char* name);
// The text of a member: a string as is, anything else as its JSON text, empty when missing.
QString memberText(const nlohmann::ordered_json& value);
// A member read as a decimal number (full stop as separator); 0 when missing or not a finite
// number.
double memberNumber(const nlohmann::ordered_json& value);
// A member read as a decimal integer; 0 when missing or not an integer.
qint64 memberInteger(const nlohmann::ordered_json& value);

} // namespace tamso
