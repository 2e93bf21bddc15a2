#pragma once

#include "data/readlimits.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace tamso {

// Builds a JSON value from nlohmann's SAX events, through the library's public SAX interface
// only. A repeated member name keeps its first place and takes the last value, as nlohmann's own
// parser does. A document nested deeper than kMaxNestingDepth stops the parse. After a parse
// error or such a stop the value is not usable: check failed().
class JsonBuilder {
public:
    using Json = nlohmann::ordered_json;

    explicit JsonBuilder(Json& root)
        : m_root(root) {}

    bool failed() const { return m_failed || m_tooDeep; }
    bool tooDeep() const { return m_tooDeep; }

    bool null() { return add(nullptr); }
    bool boolean(bool value) { return add(value); }
    bool number_integer(Json::number_integer_t value) { return add(value); }
    bool number_unsigned(Json::number_unsigned_t value) { return add(value); }
    bool number_float(Json::number_float_t value, const Json::string_t&) { return add(value); }
    bool string(Json::string_t& value) { return add(std::move(value)); }
    bool binary(Json::binary_t& value) { return add(Json::binary(std::move(value))); }

    bool start_object(std::size_t) { return open(Json::object()); }
    bool key(Json::string_t& name) {
        m_member = &(*m_open.back())[name];
        return true;
    }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(Json::array()); }
    bool end_array() { return close(); }

    template <typename Exception>
    bool parse_error(std::size_t, const std::string&, const Exception&) {
        m_failed = true;
        return false;
    }

private:
    // Puts a value where the document has reached: the root, the end of the open array, or the
    // member whose name came last. Returns where it went.
    Json* place(Json value) {
        if (m_open.empty()) {
            m_root = std::move(value);
            return &m_root;
        }
        Json& container = *m_open.back();
        if (container.is_array()) {
            container.push_back(std::move(value));
            return &container.back();
        }
        *m_member = std::move(value);
        return m_member;
    }
    bool add(Json value) {
        place(std::move(value));
        return true;
    }
    // Only the innermost open container grows, so the pointers to the open ones stay valid.
    bool open(Json container) {
        if (m_open.size() >= static_cast<std::size_t>(kMaxNestingDepth)) {
            m_tooDeep = true;
            return false;
        }
        m_open.push_back(place(std::move(container)));
        return true;
    }
    bool close() {
        m_open.pop_back();
        return true;
    }

    Json& m_root;
    std::vector<Json*> m_open;
    Json* m_member = nullptr;
    bool m_failed = false;
    bool m_tooDeep = false;
};

} // namespace tamso
