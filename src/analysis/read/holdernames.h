#pragma once

#include "analysis/kernels/internedtexts.h"
#include "analysis/kernels/plainholderrow.h"
#include "analysis/read/rawcsv.h"
#include "analysis/rules/holderrules.h"
#include "analysis/rules/rawmarket.h"

#include "data/textcodec.h"

#include <QString>

#include <string_view>
#include <unordered_map>

namespace tamso {

// Interns holder names and natures; works out each name's manager once.
class HolderNames {
public:
    explicit HolderNames(RawMarket& market)
        : m_market(market) {}

    // The index of a name or nature already interned; -1 when it is new.
    int knownName(std::string_view text) const { return m_names.find(text); }
    int knownNature(std::string_view text) const { return m_natures.find(text); }

    int name(std::string_view text) {
        const int known = m_names.find(text);
        if (known >= 0)
            return known;
        HolderName entry;
        entry.text = std::string(text);
        entry.saysPrivate = nameSaysPrivate(text);
        m_market.holderNames.push_back(std::move(entry));
        return m_names.add(text); // numbered as holderNames
    }

    // The manager of a private fund's name, worked out the first time one is needed.
    int manager(int name) {
        HolderName& entry = m_market.holderNames[static_cast<std::size_t>(name)];
        if (entry.manager != kNotYet)
            return entry.manager;
        const QString manager = managerName(fromUtf8(entry.text));
        entry.manager = manager.isEmpty() ? kNoManager : managerIndex(manager);
        return entry.manager;
    }

    // The row of fields read from a plain line when its name and nature were met before and, for
    // a private fund's row, its manager is one; false otherwise (the checks then give the reason).
    bool takeKnown(const HolderRowFields& fields, HolderRow& row) {
        row.holder = m_names.find(fields.name);
        row.nature = m_natures.find(fields.nature);
        if (row.holder < 0 || row.nature < 0)
            return false;
        row.stock = fields.stock;
        row.period = fields.period;
        row.announced = fields.announced;
        row.shares = fields.shares;
        row.percent = fields.percent;
        return managerOfPrivate(row) >= 0;
    }

    // The manager of a private fund's row (kNoManager or kNotGbk when it has none); 0 for any
    // other row.
    int managerOfPrivate(const HolderRow& row) {
        return m_market.isPrivate(row) ? manager(row.holder) : 0;
    }

    int nature(std::string_view text) {
        const int known = m_natures.find(text);
        if (known >= 0)
            return known;
        m_market.natures.push_back({std::string(text), isPrivateNature(text), text.empty()});
        return m_natures.add(text); // numbered as natures
    }

private:
    int managerIndex(const QString& manager) {
        const auto found = m_managers.find(manager);
        if (found != m_managers.end())
            return found->second;
        const std::optional<QByteArray> bytes = m_gbk.encode(manager);
        int index = kNotGbk;
        if (bytes) {
            index = static_cast<int>(m_market.managers.size());
            m_market.managers.push_back(manager);
            m_market.managersGbk.push_back(*bytes);
        }
        m_managers.emplace(manager, index);
        return index;
    }

    RawMarket& m_market;
    InternedTexts m_names;
    InternedTexts m_natures;
    std::unordered_map<QString, int> m_managers;
    GbkEncoder m_gbk;
};

} // namespace tamso
