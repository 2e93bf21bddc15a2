#include "platform/serviceaddress.h"

#include <gtest/gtest.h>

using namespace tamso;

namespace {

TEST(ServiceAddress, AcceptsTheEndpointOnAnyWebHost) {
    for (const char* text :
         {"http://127.0.0.1:8765/KS/SDA/Go.asp?sn=sm",
          "https://service.example/KS/SDA/Go.asp?sn=sm", "http://[::1]:8080/KS/SDA/Go.asp?sn=sm",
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

// Every address is the base with "&a=..." appended: another path, query or a fragment would make
// addresses such as ".../x&a=login" (or hide the parameter in the fragment), and the money-flow
// lists would go elsewhere than the pages. Such bases are refused and the reason names the form.
TEST(ServiceAddress, RefusesABaseOfAnotherPathOrQuery) {
    for (const char* text :
         {"http://host", "http://host/", "https://h.example:99/x", "http://host/KS/SDA/Go.asp",
          "http://host/KS/SDA/Go.asp?", "http://host/KS/SDA/Go.asp?sn=xx",
          "http://host/KS/SDA/Go.asp?sn=sm&a=login", "http://host/KS/SDA/Go.asp?sn=sm#top",
          "http://host/ks/sda/go.asp?sn=sm", "http://host/prefix/KS/SDA/Go.asp?sn=sm",
          "http://host/KS/SDA/Go.asp?x=1&sn=sm", "http://host/KS/SDA/Go.asp/?sn=sm"}) {
        SCOPED_TRACE(text);
        QString error;
        EXPECT_FALSE(parseServiceBase(QString::fromLatin1(text), &error).has_value());
        EXPECT_TRUE(error.contains(QStringLiteral("endpoint \"/KS/SDA/Go.asp?sn=sm\"")))
            << error.toStdString();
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
        {"https://Service.Example/KS/SDA/Go.asp?sn=sm", MoneyFlowList::Stocks, 1,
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
