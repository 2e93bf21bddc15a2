#pragma once

#include <QString>

#include <array>

namespace tamso {

// One of the four stock pools of the pools view: which toolbar button lists it, which table of
// the in-memory database holds it, which file that table comes from, and its grid header.
struct PoolDefinition {
    int tag;                 // 1..4, the Tag of its toolbar button
    QString caption;         // button caption
    QString table;           // table name, as recorded in the table file
    QString fileName;        // table file in the data folder
    QString headerCommaText; // header row of the pool grid
};

// Number of stocks a pool lists at most, and the number of grid columns.
inline constexpr int kPoolListSize = 100;
inline constexpr int kPoolColumnCount = 6;

// The four pools in tag order.
const std::array<PoolDefinition, 4>& poolDefinitions();
// The pool of a tag; null for a tag other than 1..4.
const PoolDefinition* findPool(int tag);

// The pool query: the kPoolListSize stocks with the highest share, highest first.
QString poolQuerySql(const PoolDefinition& pool);
// The largest capital among those same candidates, as one field "CurSum".
QString poolMaxCapitalSql(const PoolDefinition& pool);

} // namespace tamso
