#pragma once

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace tamso {

// Column counts and header rows of the two grids of the money-flow view.
inline constexpr int kStockColumnCount = 13;
inline constexpr int kIndustryColumnCount = 9;
QString stockGridHeader();
QString industryGridHeader();

// What a stock-list document gives the stock grid for one market.
struct StockList {
    // False when the document holds no list (no "item", or a single one): the grid is emptied.
    bool hasList = false;
    // The first "updatetime" when the document holds a list of them; the label keeps its text
    // otherwise.
    std::optional<QString> updateTime;
    // The shown rows, 13 cells each: row number from 1, code, name and ten numbers "%.2f".
    std::vector<QStringList> rows;
};

// Reads the converted stock-list document (xmlToJson) for market (1 or 2). A member that is
// missing or holds no number reads as 0 (numbers) or as an empty text; an item whose exchange is
// not market, or not a number, is skipped. Never throws.
StockList readStockList(const nlohmann::ordered_json& document, int market);

} // namespace tamso
