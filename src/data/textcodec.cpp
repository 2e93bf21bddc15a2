#include "data/textcodec.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace tamso {

QString decodeGbk(QByteArrayView bytes) {
    // A fresh decoder per call: every field is decoded on its own.
    QStringDecoder decoder("GBK", QStringConverter::Flag::Stateless);
    // The decoder drops a lead byte left without a partner at the end silently. After a zero
    // byte, which is never part of a GBK character, it becomes an invalid sequence like any other
    // (U+FFFD); the zero's own U+0000 is taken off again. Only a last byte of 0x81 or above can
    // be such a lead byte.
    if (bytes.isEmpty() || static_cast<quint8>(bytes.back()) < 0x81)
        return decoder.decode(bytes);
    QByteArray padded;
    padded.reserve(bytes.size() + 1);
    padded.append(bytes);
    padded.append('\0');
    QString text = decoder.decode(padded);
    text.chop(1);
    return text;
}

std::optional<QByteArray> encodeGbk(QStringView text) {
    QStringEncoder encoder("GBK", QStringConverter::Flag::Stateless);
    QByteArray bytes = encoder.encode(text);
    if (!encoder.isValid() || encoder.hasError())
        return std::nullopt;
    return bytes;
}

GbkEncoder::GbkEncoder()
    : m_encoder("GBK", QStringConverter::Flag::Stateless) {}

std::optional<QByteArray> GbkEncoder::encode(QStringView text) {
    QByteArray bytes = m_encoder.encode(text);
    if (!m_encoder.isValid() || m_encoder.hasError()) {
        // The error stays with the converter (resetState does not clear it): start a new one.
        m_encoder = QStringEncoder("GBK", QStringConverter::Flag::Stateless);
        return std::nullopt;
    }
    return bytes;
}

} // namespace tamso
