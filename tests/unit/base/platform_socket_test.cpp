// Where a numeric address leads, as the HTTP client's redirect rule asks it: this machine,
// a local network (or an address that reaches this machine unnamed), or anywhere else.
#include <gtest/gtest.h>

#include "platform/platform_socket.h"

TEST(PlatformSocket, AddressKinds)
{
    const PlatformAddressKind PUBLIC = PLATFORM_ADDRESS_PUBLIC, LOOPBACK = PLATFORM_ADDRESS_LOOPBACK,
                              LOCAL = PLATFORM_ADDRESS_LOCAL;
    // Empty text, localhost and anything that isn't a numeric address count as LOCAL, never
    // PUBLIC; an IPv4-mapped or IPv4-compatible IPv6 form takes the kind of the IPv4 address it
    // carries.
    struct Case { const char *address; PlatformAddressKind kind; } cases[] = {
        { "127.0.0.1", LOOPBACK }, { "127.255.0.9", LOOPBACK }, { "::1", LOOPBACK }, { "::ffff:127.0.0.2", LOOPBACK },
        { "::127.0.0.1", LOOPBACK },
        { "0.0.0.0", LOCAL }, { "0.1.2.3", LOCAL }, { "::", LOCAL }, { "::ffff:0.0.0.0", LOCAL },
        { "10.0.0.1", LOCAL }, { "172.16.0.1", LOCAL }, { "172.31.255.255", LOCAL }, { "192.168.1.20", LOCAL },
        { "169.254.169.254", LOCAL }, { "::ffff:10.1.2.3", LOCAL }, { "::ffff:169.254.1.1", LOCAL },
        { "fc00::1", LOCAL }, { "fdff:ffff::1", LOCAL }, { "fe80::1", LOCAL }, { "fe80::1%2", LOCAL },
        { "febf::1", LOCAL }, { "fec0::1", LOCAL },
        { "", LOCAL }, { "localhost", LOCAL }, { "1.2.3", LOCAL }, { "not an address", LOCAL },
        { "8.8.8.8", PUBLIC }, { "172.15.255.255", PUBLIC }, { "172.32.0.1", PUBLIC }, { "192.169.0.1", PUBLIC },
        { "169.253.0.1", PUBLIC }, { "11.0.0.1", PUBLIC }, { "128.0.0.1", PUBLIC }, { "192.0.2.2", PUBLIC },
        { "2001:db8::1", PUBLIC }, { "::ffff:8.8.8.8", PUBLIC }, { "fbff::1", PUBLIC }, { "ff02::1", PUBLIC },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(platform_socket_address_kind(c.address), c.kind) << "'" << c.address << "'";
    }
    // A null pointer is classed like text that doesn't parse.
    EXPECT_EQ(platform_socket_address_kind(nullptr), LOCAL);
}
