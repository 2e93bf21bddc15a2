#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

namespace tamso {

// The ANSI code page of the data files: GBK (code page 936).
QString decodeGbk(QByteArrayView bytes);
// std::nullopt when the text holds a character GBK cannot represent.
std::optional<QByteArray> encodeGbk(QStringView text);

} // namespace tamso
