#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringEncoder>
#include <QStringView>

#include <optional>

namespace tamso {

// The ANSI code page of the data files: GBK (code page 936).
QString decodeGbk(QByteArrayView bytes);
// std::nullopt when the text holds a character GBK cannot represent.
std::optional<QByteArray> encodeGbk(QStringView text);

// encodeGbk for many texts with one converter: opening a converter per text is slow for lists of
// thousands.
class GbkEncoder {
public:
    GbkEncoder();
    std::optional<QByteArray> encode(QStringView text);

private:
    QStringEncoder m_encoder;
};

} // namespace tamso
