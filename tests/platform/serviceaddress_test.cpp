#include "platform/serviceaddress.h"

#include <gtest/gtest.h>

using namespace tamso;

namespace {

TEST(ServiceAddress, AcceptsAbsoluteWebAddresses) {
    for (const char* text : {"http://127.0.0.1:8765/KS/SDA/Go.asp?sn=sm",
                             "https://service.example/KS/SDA/Go.asp?sn=sm", "http://[::1]:8080/",
                             "HTTP://Service.Example:80/KS/SDA/Go.asp?sn=sm"}) {
        SCOPED_TRACE(text);
        QString error;
        const std::optional<QUrl> base = parseServiceBase(QString::fromLatin1(text), &error);
        ASSERT_TRUE(base.has_value()) << error.toStdString();
        EXPECT_TRUE(error.isEmpty());
    }
}

TEST(ServiceAddress, RefusesMalformedAddressesWithAReason) {
    for (const char* text :
         {"", "127.0.0.1:8765/KS/SDA/Go.asp?sn=sm", "/KS/SDA/Go.asp?sn=sm", "ftp://host/",
          "file:///etc/passwd", "http://", "http:///KS/SDA/Go.asp", "http://host:99999/",
          "http://host:0/", "http://user:secret@host/", "http://ho st/", "not an address"}) {
        SCOPED_TRACE(text);
        QString error;
        EXPECT_FALSE(parseServiceBase(QString::fromLatin1(text), &error).has_value());
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(ServiceAddress, BuildsTheMoneyFlowAddressesOnSchemeHostAndPort) {
    struct Case {
        const char* base;
        MoneyFlowList list;
        int period;
        const char* expected;
    };
    const Case cases[] = {
        {"http://127.0.0.1:8765/KS/SDA/Go.asp?sn=sm", MoneyFlowList::Stocks, 10,
         "http://127.0.0.1:8765/KS/SDA/Go.asp?sn=sm&a=sort&t=gg&d=10"},
        {"http://127.0.0.1:8765/KS/SDA/Go.asp?sn=sm", MoneyFlowList::Industries, 0,
         "http://127.0.0.1:8765/KS/SDA/Go.asp?sn=sm&a=sort&t=hy&d=0"},
        {"https://service.example/other/path?x=y#top", MoneyFlowList::Stocks, 1,
         "https://service.example/KS/SDA/Go.asp?sn=sm&a=sort&t=gg&d=1"},
        {"http://[::1]:9000/KS/SDA/Go.asp?sn=sm", MoneyFlowList::Industries, 20,
         "http://[::1]:9000/KS/SDA/Go.asp?sn=sm&a=sort&t=hy&d=20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        const std::optional<QUrl> base = parseServiceBase(QString::fromLatin1(c.base));
        ASSERT_TRUE(base.has_value());
        EXPECT_EQ(moneyFlowAddress(*base, c.list, c.period).toEncoded(), QByteArray(c.expected));
    }
}

} // namespace
