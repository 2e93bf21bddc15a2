#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <nlohmann/json.hpp>

namespace tamso {

// Reads a JSON file stored plain, scrambled (key not empty) and/or compressed (inflate).
// Always returns an object or an array; an empty object on any failure. Never throws.
nlohmann::ordered_json readJsonFile(const QString& fileName, bool inflate, QStringView key);

// Parses bytes as this reader does: FF FE starts UTF-16LE text, otherwise each byte is one
// Latin-1 character; whatever follows the first complete value is ignored. Returns null when
// the text holds no JSON value. Never throws.
nlohmann::ordered_json parseJsonBytes(const QByteArray& bytes);

} // namespace tamso
