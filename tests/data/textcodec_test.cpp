#include "data/textcodec.h"

#include <gtest/gtest.h>

using namespace tamso;

TEST(TextCodec, GbkBothWays) {
    const QByteArray bytes = QByteArray::fromHex("c6d6b7a2d2f8d0d0") + "ST";
    EXPECT_EQ(decodeGbk(bytes), QStringLiteral("浦发银行ST"));
    EXPECT_EQ(encodeGbk(QStringLiteral("浦发银行ST")), bytes);
    EXPECT_EQ(encodeGbk(QString()), QByteArray());
    EXPECT_FALSE(encodeGbk(QString::fromUtf8("\xF0\x9F\x98\x80")).has_value());
}

TEST(TextCodec, InvalidSequencesDecodeAsReplacementCharacters) {
    const struct {
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"", QString()},
        {"AB", QStringLiteral("AB")},
        // A lead byte with no byte after it, at the end of a field.
        {"AB\x81", QStringLiteral("AB\uFFFD")},
        {QByteArray::fromHex("c6d6c6"), QStringLiteral("浦\uFFFD")},
        {"A\xFE", QStringLiteral("A\uFFFD")},
        // A lead byte followed by a byte that cannot end a character.
        {"\x81\x7F", QStringLiteral("\uFFFD\x7F")},
        {QByteArray("\x81\x30", 2), QStringLiteral("\uFFFD"
                                                   "0")},
        // A field ending in the second byte of a character is whole.
        {"\x81"
         "A",
         QStringLiteral("丄")},
        {QByteArray::fromHex("c6d6b7a2"), QStringLiteral("浦发")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.toHex().toStdString());
        EXPECT_EQ(decodeGbk(c.bytes), c.text);
    }
    // Each call starts afresh: a cut-off lead byte does not join the next field's first byte.
    EXPECT_EQ(decodeGbk("\xC6"), QStringLiteral("\uFFFD"));
    EXPECT_EQ(decodeGbk("\xD6"), QStringLiteral("\uFFFD"));
}

// One converter for many texts: a text GBK cannot write fails alone, the next one encodes.
TEST(GbkEncoder, EncodesManyTextsWithOneConverter) {
    GbkEncoder encoder;
    EXPECT_EQ(encoder.encode(QStringLiteral("浦发")), QByteArray::fromHex("c6d6b7a2"));
    EXPECT_FALSE(encoder.encode(QStringLiteral("a\U0001F600")).has_value());
    EXPECT_EQ(encoder.encode(QStringLiteral("银行")), encodeGbk(QStringLiteral("银行")));
    EXPECT_EQ(encoder.encode(QString()), QByteArray());
}
