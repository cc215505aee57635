// The page opens in the language the address asks for, else in the most preferred of the
// browser's languages that the page has, else in English.
#include <gtest/gtest.h>

#include "host/kq035/page_language.h"

namespace {

using kq::tool::page_language;

TEST(PageLanguageTest, TheBrowsersMostPreferredLanguageThatThePageHas) {
  struct Case {
    const char* accept_language;
    const char* language;
  };
  const std::vector<Case> cases{
      {"zh-CN", "zh-CN"},
      {"zh", "zh-CN"},
      {"zh-Hans-CN", "zh-CN"},
      {"ZH-cn,zh;q=0.9", "zh-CN"},
      {"zh-TW", "zh-CN"},                        // Simplified is the Chinese the page has
      {"en-US,en;q=0.9,zh-CN;q=0.8", "en"},      // English preferred
      {"fr-FR, zh;q=0.5, en;q=0.4", "zh-CN"},    // the best that the page has
      {"en;q=0.2, zh-CN;q=0.7", "zh-CN"},        // weights, not the order, decide
      {"zh-CN;q=0.5, en;q=0.5", "zh-CN"},        // the first of equal weights
      {"zh;q=0", "en"},                          // q=0: not acceptable
      {"zh;q=nonsense", "en"},
      {"*", "en"},
      {"de, fr", "en"},
      {"", "en"},
      {" , ;, zh-CN ;q=0.3", "zh-CN"},
      {"zhx, english", "en"},                    // only the primary tag zh or en
  };
  for (const Case& c : cases) {
    EXPECT_EQ(page_language(std::nullopt, c.accept_language), c.language) << c.accept_language;
  }
}

TEST(PageLanguageTest, TheAddressBeforeTheBrowser) {
  EXPECT_EQ(page_language("en", "zh-CN"), "en");
  EXPECT_EQ(page_language("zh-CN", "en"), "zh-CN");
  EXPECT_EQ(page_language("zh_CN", "en"), "zh-CN");
  // A language the page has no words for leaves the choice to the browser.
  EXPECT_EQ(page_language("fr", "zh-CN"), "zh-CN");
  EXPECT_EQ(page_language("", "zh-CN"), "zh-CN");
}

}  // namespace
