#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tamso {

// Texts numbered 0, 1, 2, … in the order they are added, looked up by their bytes. Open
// addressing over a flat array of (hash, number) slots: millions of holder rows look their names
// up, and a node-based map spends most of that time following pointers.
class InternedTexts {
public:
    // The number of text; -1 when it was never added.
    int find(std::string_view text) const {
        if (m_texts.empty())
            return -1;
        const std::uint64_t hash = std::hash<std::string_view>{}(text);
        const auto tag = static_cast<std::uint32_t>(hash >> 32);
        for (std::size_t i = hash & m_mask;; i = (i + 1) & m_mask) {
            const Slot slot = m_slots[i];
            if (slot.number < 0)
                return -1;
            if (slot.tag == tag && m_texts[static_cast<std::size_t>(slot.number)] == text)
                return slot.number;
        }
    }
    // Adds a text not added before; returns its number.
    int add(std::string_view text) {
        if ((m_texts.size() + 1) * 2 > m_slots.size())
            grow();
        const int number = static_cast<int>(m_texts.size());
        m_texts.emplace_back(text);
        place(std::hash<std::string_view>{}(text), number);
        return number;
    }

private:
    struct Slot {
        std::uint32_t tag = 0;
        int number = -1; // -1: empty
    };

    void place(std::uint64_t hash, int number) {
        std::size_t i = hash & m_mask;
        while (m_slots[i].number >= 0)
            i = (i + 1) & m_mask;
        m_slots[i] = {static_cast<std::uint32_t>(hash >> 32), number};
    }

    void grow() {
        m_slots.assign(std::max<std::size_t>(m_slots.size() * 2, 64), Slot{});
        m_mask = m_slots.size() - 1;
        for (std::size_t n = 0; n < m_texts.size(); ++n)
            place(std::hash<std::string_view>{}(m_texts[n]), static_cast<int>(n));
    }

    std::vector<std::string> m_texts;
    std::vector<Slot> m_slots;
    std::size_t m_mask = 0;
};

} // namespace tamso
