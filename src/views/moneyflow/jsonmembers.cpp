/*
 * Provides lenient readers over nlohmann ordered_json. A missing member reads as a shared static
 * null, and the text and number readers coerce mismatched types to empty or 0 instead of throwing.
 */
#include "views/moneyflow/jsonmembers.h"

#include <cmath>

namespace tamso {

using Json = nlohmann::ordered_json;

const Json& memberOf(const Json& object, const char* name) {
    // The static null lives for the whole program, so the reference returned for a missing member
    // never dangles.
    static const Json kMissing;
    if (!object.is_object())
        return kMissing;
    const auto found = object.find(name);
    return found == object.end() ? kMissing : *found;
}

QString memberText(const Json& value) {
    if (value.is_null())
        return {};
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    // Any non-string value is returned as its JSON text: 12.5 gives "12.5", and an object gives
    // its serialised form.
    return QString::fromStdString(value.dump());
}

double memberNumber(const Json& value) {
    double number = 0;
    if (value.is_number()) {
        number = value.get<double>();
    } else if (value.is_string()) {
        bool ok = false;
        number = QString::fromStdString(value.get<std::string>()).toDouble(&ok);
        if (!ok)
            number = 0;
    }
    // "nan" and "inf" parse but are no amounts.
    return std::isfinite(number) ? number : 0;
}

qint64 memberInteger(const Json& value) {
    // A floating JSON value such as 3.0 is not an integer and is not a string, so it reads as 0.
    // So does the string "12.7".
    if (value.is_number_integer())
        return value.get<qint64>();
    if (!value.is_string())
        return 0;
    bool ok = false;
    const qint64 number =
        QString::fromStdString(value.get<std::string>()).trimmed().toLongLong(&ok);
    return ok ? number : 0;
}

} // namespace tamso
