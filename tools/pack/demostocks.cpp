/*
 * Builds the companies of the demo data set. For each stock it draws a board prefix by weight,
 * which gives a six-character code, then a sector (no sector in about 3% of draws) and a
 * two-character name ending in a suffix word. The suffix comes from the sector's own words, or
 * from the generic list for stocks with no sector and for a quarter of the others. A draw whose
 * code or name repeats an earlier stock is thrown away whole and redrawn, so one seed always gives
 * the same list. demoSectorName maps a plate index back to its sector's name.
 */
#include "demostocks.h"

#include <QSet>

#include <array>
#include <iterator>

namespace tamso {

namespace {

// suffixes holds one to three words; aggregate initialisation leaves the unused trailing slots as
// null pointers, which makeDemoStocks counts past.
struct Sector {
    const char16_t* name;
    std::array<const char16_t*, 3> suffixes;
};

// Sectors with the word their companies' short names end in. Two names are longer than the six
// characters the preference block shows.
constexpr Sector kSectors[] = {
    {u"银行", {u"银行"}},
    {u"证券", {u"证券"}},
    {u"保险", {u"人寿", u"保险"}},
    {u"房地产", {u"地产", u"置业"}},
    {u"半导体", {u"微电", u"芯源"}},
    {u"电子元件", {u"电子", u"光电"}},
    {u"计算机应用服务业", {u"软件", u"信息", u"数据"}},
    {u"通信设备", {u"通信", u"网络"}},
    {u"医药制造", {u"药业", u"制药"}},
    {u"生物制品", {u"生物"}},
    {u"医疗器械", {u"医疗"}},
    {u"白酒", {u"酒业"}},
    {u"食品饮料", {u"食品", u"乳业"}},
    {u"家用电器", {u"电器"}},
    {u"汽车整车", {u"汽车"}},
    {u"汽车零部件", {u"精工", u"汽配"}},
    {u"钢铁", {u"钢铁", u"特钢"}},
    {u"有色金属", {u"矿业", u"铝业"}},
    {u"煤炭", {u"煤业"}},
    {u"石油化工", {u"石化"}},
    {u"化工原料", {u"化工", u"化学"}},
    {u"电力", {u"电力"}},
    {u"光伏设备", {u"光伏", u"新能"}},
    {u"风电设备", {u"风电"}},
    {u"工程机械", {u"机械", u"重工"}},
    {u"航天军工", {u"航天", u"军工"}},
    {u"建筑材料", {u"建材", u"水泥"}},
    {u"建筑工程", {u"建工", u"建设"}},
    {u"交通运输", {u"物流", u"运输"}},
    {u"港口航运", {u"港务", u"海运"}},
    {u"机场航空", {u"航空", u"机场"}},
    {u"旅游酒店", {u"旅游", u"酒店"}},
    {u"商业百货", {u"百货", u"商业"}},
    {u"纺织服装", {u"纺织", u"服饰"}},
    {u"农林牧渔", {u"农业", u"牧业", u"渔业"}},
    {u"传媒娱乐", {u"传媒", u"影视"}},
    {u"教育", {u"教育"}},
    {u"环保工程", {u"环保", u"水务"}},
    {u"专用设备制造业", {u"装备", u"设备"}},
};
// Keeps the table and kDemoSectorCount in step: adding a sector without raising the constant stops
// the build.
static_assert(std::size(kSectors) == kDemoSectorCount);

constexpr const char16_t* kGenericSuffixes[] = {u"科技", u"股份", u"控股",
                                                u"实业", u"集团", u"发展"};

constexpr char16_t kStockFirst[] = u"华中东南西北金国新天恒永宏兴明大光信泰海长鑫鼎嘉福安盛瑞隆锦汇"
                                   u"德丰通远正万宝荣亿";
constexpr char16_t kStockSecond[] = u"天达源泰科华信通盛新宇诚创晶昌联翔凯力川阳峰邦维宁康博利立成"
                                    u"发银腾龙鹏祥润星辰亚";
struct Board {
    const char* prefix;
    int weight;
};
// The weights sum to 100, so each weight is the percent share of codes on that board.
constexpr Board kBoards[] = {{"600", 24}, {"601", 10}, {"603", 16}, {"688", 8},
                             {"000", 12}, {"002", 16}, {"300", 14}};

} // namespace

// Any index outside the table, including the -1 of a stock with no sector, gives a null QString.
QString demoSectorName(int plate) {
    return plate >= 0 && plate < kDemoSectorCount ? QString::fromUtf16(kSectors[plate].name)
                                                  : QString();
}

std::vector<DemoStock> makeDemoStocks(DemoRandom& random, int count) {
    std::vector<DemoStock> stocks;
    QSet<QString> codes;
    QSet<QString> names;
    int boardTotal = 0;
    for (const Board& board : kBoards)
        boardTotal += board.weight;
    // Loops until count stocks are accepted. The loop ends only while count stays within the
    // distinct codes the boards allow (7 × 999). A count of zero or less returns an empty list.
    while (static_cast<int>(stocks.size()) < count) {
        DemoStock stock;
        // Weighted pick: roll is in [0, 100), and the walk subtracts each weight until roll falls
        // inside a board. For example, 30 passes "600" (30 - 24 = 6) and stops at "601", because 6
        // < 10.
        int roll = random.below(boardTotal);
        const Board* board = kBoards;
        while (roll >= board->weight)
            roll -= (board++)->weight;
        // The number is padded to three digits, giving codes such as "600007"; 000 is never drawn.
        stock.code = QString::fromLatin1(board->prefix) +
                     QStringLiteral("%1").arg(random.between(1, 999), 3, 10, QLatin1Char('0'));
        if (codes.contains(stock.code))
            continue;
        // A stock with no sector must take a generic suffix, because kSectors[-1] cannot be
        // indexed.
        const bool other = random.chance(0.03);
        stock.plate = other ? -1 : random.below(kDemoSectorCount);
        const char16_t* suffix = nullptr;
        if (other || random.chance(0.25)) {
            suffix = kGenericSuffixes[random.below(static_cast<int>(std::size(kGenericSuffixes)))];
        } else {
            // Counts the non-null words. A sector with one word gives n = 1, so below(1) always
            // picks slot 0.
            const auto& words = kSectors[stock.plate].suffixes;
            const int n = static_cast<int>(
                std::count_if(words.begin(), words.end(), [](auto w) { return w != nullptr; }));
            suffix = words[static_cast<std::size_t>(random.below(n))];
        }
        stock.name = QString(PickChar(random, kStockFirst)) + PickChar(random, kStockSecond) +
                     QString::fromUtf16(suffix);
        // A repeated name also discards the code drawn with it. Codes and names are recorded only
        // after both checks pass.
        if (names.contains(stock.name))
            continue;
        codes.insert(stock.code);
        names.insert(stock.name);
        // A few favourites draw most of the funds, as in the market.
        stock.weight = random.chance(0.05) ? random.logBetween(8, 40) : random.logBetween(0.5, 3);
        // A log-uniform value from 3e9 to 3e11, rounded to whole hundreds.
        stock.floatCap = roundToHundred(random.logBetween(3e9, 3e11));
        stocks.push_back(stock);
    }
    return stocks;
}

} // namespace tamso
