#include "data/textcodec.h"

#include <gtest/gtest.h>

using namespace tamso;

TEST(TextCodec, GbkBothWays) {
    const QByteArray bytes = QByteArray::fromHex("c6d6b7a2d2f8d0d0") + "ST";
    EXPECT_EQ(decodeGbk(bytes), QStringLiteral("浦发银行ST"));
    EXPECT_EQ(encodeGbk(QStringLiteral("浦发银行ST")), bytes);
    EXPECT_EQ(encodeGbk(QString()), QByteArray());
    EXPECT_FALSE(encodeGbk(QString::fromUtf8("\xF0\x9F\x98\x80")).has_value());
    // Each call starts afresh: a lead byte cut off at the end of one field does not leak into the
    // next.
    EXPECT_EQ(decodeGbk(QByteArray::fromHex("c6d6c6")), QStringLiteral("浦"));
    EXPECT_EQ(decodeGbk("AB"), QStringLiteral("AB"));
}
