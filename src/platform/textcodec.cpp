#include "platform/textcodec.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace tamso {

QString DecodeGbk(QByteArrayView bytes) {
    // Stateless: a lead byte cut off at the end of a field decodes to a replacement character
    // instead of being held back for input that never comes.
    QStringDecoder decoder("GBK", QStringConverter::Flag::Stateless);
    return decoder.decode(bytes);
}

std::optional<QByteArray> EncodeGbk(QStringView text) {
    QStringEncoder encoder("GBK", QStringConverter::Flag::Stateless);
    QByteArray bytes = encoder.encode(text);
    if (!encoder.isValid() || encoder.hasError())
        return std::nullopt;
    return bytes;
}

} // namespace tamso
