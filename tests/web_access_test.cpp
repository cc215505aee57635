// The web server's listening address and access token.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "host/kq035/access_token.h"
#include "host/kq035/listen_address.h"
#include "host/kq035/tool_error.h"

namespace {

using kq::tool::parse_listen_address;

TEST(ListenAddress, TellsLoopbackFromOtherAddresses) {
  const struct {
    const char* text;
    const char* host;
    int port;
    bool loopback;
  } cases[] = {
      {"127.0.0.1:8035", "127.0.0.1", 8035, true}, {"127.1.2.3:0", "127.1.2.3", 0, true},
      {"localhost:80", "127.0.0.1", 80, true},     {"[::1]:8035", "::1", 8035, true},
      {"0.0.0.0:8035", "0.0.0.0", 8035, false},    {"192.168.1.5:65535", "192.168.1.5", 65535, false},
      {"[::]:8035", "::", 8035, false},            {"[::ffff:127.0.0.1]:1", "::ffff:127.0.0.1", 1, false},
  };
  for (const auto& c : cases) {
    const auto address = parse_listen_address(c.text);
    EXPECT_EQ(address.host, c.host) << c.text;
    EXPECT_EQ(address.port, c.port) << c.text;
    EXPECT_EQ(address.loopback, c.loopback) << c.text;
  }
}

TEST(ListenAddress, RefusesWhatIsNoAddressAndPort) {
  for (const char* text : {"", "8035", "127.0.0.1", "127.0.0.1:", "127.0.0.1:65536", "127.0.0.1:-1", "127.0.0.1:80x",
                           "::1:8035", "example.org:80", "[::1:80", "127.0.0.1 :80"}) {
    EXPECT_THROW(parse_listen_address(text), kq::tool::ToolError) << text;
  }
}

TEST(ListenAddress, OnlyLoopbackNamesPassAsTheRequestsHost) {
  for (const char* host : {"127.0.0.1:8035", "127.0.0.1", "localhost:8035", "localhost", "[::1]:8035", "[::1]", "127.9.9.9:1"}) {
    EXPECT_TRUE(kq::tool::names_loopback_host(host)) << host;
  }
  for (const char* host : {"", "evil.example:8035", "localhost.evil.example", "10.0.0.1:8035", "[::1]x", "[::1",
                           "0.0.0.0:8035", "127.0.0.1.nip.io:8035", "[::ffff:127.0.0.1]:80"}) {
    EXPECT_FALSE(kq::tool::names_loopback_host(host)) << host;
  }
}

TEST(AccessToken, ComparesWholeTokensOnly) {
  const std::string token = kq::tool::random_token();
  EXPECT_EQ(token.size(), 64u);
  EXPECT_NE(token, kq::tool::random_token());
  EXPECT_TRUE(kq::tool::same_token(token, token));
  for (const std::string& other : {std::string(), token.substr(0, 63), token + "0", std::string(64, '0'),
                                   token.substr(1) + token[0], std::string(token.data(), 32)}) {
    EXPECT_FALSE(kq::tool::same_token(token, other)) << other;
  }
  EXPECT_FALSE(kq::tool::same_token("", ""));
}

TEST(AccessToken, ReadsTheFirstLineOfTheFileAndRefusesWeakOrUnsafeTokens) {
  const std::string path = testing::TempDir() + "kq035-token";
  const auto token_in = [&path](const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
    return kq::tool::read_token_file(path);
  };
  EXPECT_EQ(token_in("abcdefghijklmnop_-.~0123\r\nsecond line\n"), "abcdefghijklmnop_-.~0123");
  for (const std::string& weak : {std::string(""), std::string("short"), std::string("sixteen chars ok"),
                                  std::string("abcdefghijklmnop;x"), std::string("abcdefghijklmnop\"")}) {
    EXPECT_THROW(token_in(weak), kq::tool::ToolError) << weak;
  }
  std::remove(path.c_str());
  EXPECT_THROW(kq::tool::read_token_file(path), kq::tool::ToolError);
}

}  // namespace
