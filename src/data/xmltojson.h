#pragma once

#include <QString>
#include <QStringView>

#include <nlohmann/json.hpp>

namespace tamso {

// Converts an XML text to a JSON object with the packed mapping: the root element's object,
// attributes as string members, repeated names as arrays in document order, text-only elements
// as string members. An empty text or any document the reader rejects gives an empty object.
// Never throws.
nlohmann::ordered_json xmlToJson(QStringView xml);
// The same for a text already held in a QString, which the reader then reads without a copy.
nlohmann::ordered_json xmlToJson(const QString& xml);

} // namespace tamso
