#include "views/moneyflow/moneyflowstocklist.h"

#include <cmath>

namespace tamso {

namespace {

using Json = nlohmann::ordered_json;

// Number members of an item, in the order of the grid's columns 3 to 12, with the divisor that
// turns them into the unit of their column.
struct NumberColumn {
    const char* member;
    double divisor;
};
constexpr NumberColumn kNumberColumns[] = {
    {"updownratio", 1},    {"inflowfunds", 1000000},
    {"relativeinflow", 1}, {"inoutvalueratio", 1},
    {"dlnl", 1},           {"zlzpbbh", 1},
    {"zlzpbzs", 1},        {"peratio", 1},
    {"pbratio", 1},        {"eps", 1},
};

const Json& member(const Json& object, const char* name) {
    static const Json kMissing;
    if (!object.is_object())
        return kMissing;
    const auto found = object.find(name);
    return found == object.end() ? kMissing : *found;
}

QString fixed2(double value) {
    return QString::asprintf("%.2f", value);
}

} // namespace

QString stockGridHeader() {
    return QStringLiteral("序号,股票代码,股票名称,当日涨幅,资金净流入（百万）,相对资金净流入,"
                          "内外盘资金比例,动力能量,主力占盘比变化%,主力占盘比增速%,市盈率,市净率,"
                          "每股收益");
}

QString industryGridHeader() {
    return QStringLiteral("序号,行业代码,行业名称,资金净流入（百万）,资金净流入比,内外盘资金比例,"
                          "动力能量,主力占盘比变化%,主力占盘比增速%");
}

QString memberText(const Json& value) {
    if (value.is_null())
        return {};
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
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
    if (value.is_number_integer())
        return value.get<qint64>();
    if (!value.is_string())
        return 0;
    bool ok = false;
    const qint64 number =
        QString::fromStdString(value.get<std::string>()).trimmed().toLongLong(&ok);
    return ok ? number : 0;
}

StockList readStockList(const Json& document, int market) {
    StockList list;
    const Json& items = member(document, "item");
    if (!items.is_array())
        return list;
    list.hasList = true;

    const Json& updateTimes = member(document, "updatetime");
    if (updateTimes.is_array() && !updateTimes.empty())
        list.updateTime = memberText(updateTimes.front());

    for (const Json& item : items) {
        if (memberInteger(member(item, "exchange")) != market)
            continue;
        QStringList row;
        row.reserve(kStockColumnCount);
        row << QString::number(list.rows.size() + 1) << memberText(member(item, "stockcode"))
            << memberText(member(item, "stockname"));
        for (const NumberColumn& column : kNumberColumns)
            row << fixed2(memberNumber(member(item, column.member)) / column.divisor);
        list.rows.push_back(std::move(row));
    }
    return list;
}

} // namespace tamso
