#pragma once

#include "data/textcodec.h"

#include <QByteArray>
#include <QString>

// Small stock-list documents of the service, as it sends them.
namespace tamso::test {

// Three items of the markets 1, 2, 1 and two update times, as text.
inline QString threeItemStockXml() {
    return QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"gb2312\"?>\n"
        "<root><updatetime>2012-03-30 15:00</updatetime><updatetime>x</updatetime>"
        "<item><exchange>1</exchange><stockcode>600000</stockcode><stockname>浦发银行</stockname>"
        "<updownratio>1.234</updownratio><inflowfunds>123456789</inflowfunds>"
        "<relativeinflow>0.5</relativeinflow><inoutvalueratio>2</inoutvalueratio>"
        "<dlnl>-3.337</dlnl><zlzpbbh>4</zlzpbbh><zlzpbzs>5</zlzpbzs><peratio>6</peratio>"
        "<pbratio>7</pbratio><eps>0.126</eps></item>"
        "<item exchange=\"2\"><stockcode>000001</stockcode><stockname>平安银行</stockname>"
        "<inflowfunds>-5000000</inflowfunds></item>"
        "<item><exchange>1</exchange><stockcode>600004</stockcode>"
        "<inflowfunds>-5000000</inflowfunds></item></root>");
}

// The same document in GBK, the service's code page.
inline QByteArray threeItemStockDocument() {
    return encodeGbk(threeItemStockXml()).value_or(QByteArray());
}

} // namespace tamso::test
