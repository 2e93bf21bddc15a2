#include "data/textcodec.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace tamso {

QString decodeGbk(QByteArrayView bytes) {
    // A fresh decoder per call: every field is decoded on its own.
    QStringDecoder decoder("GBK", QStringConverter::Flag::Stateless);
    return decoder.decode(bytes);
}

std::optional<QByteArray> encodeGbk(QStringView text) {
    QStringEncoder encoder("GBK", QStringConverter::Flag::Stateless);
    QByteArray bytes = encoder.encode(text);
    if (!encoder.isValid() || encoder.hasError())
        return std::nullopt;
    return bytes;
}

} // namespace tamso
