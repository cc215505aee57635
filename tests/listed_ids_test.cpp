// When one in-list may stand for many `column`=id comparisons: which ids, and which collations,
// checked against the real server's collations rather than against a list of our own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/stored_result.h"
#include "report/listed_ids.h"
#include "tests/support/test_database.h"

namespace kq::test {
namespace {

TEST(ListedIdsTest, OnlyPlainIdsWithoutATwinButForCaseAreListed) {
  const std::vector<std::string> ids{"E0001", "e0002", "E0002", "E 3", "E4\\", "", "E5 ", "\xB1\xE0" "6", "E0007"};
  EXPECT_EQ(report::listable_ids(ids), (std::vector<bool>{true, false, false, false, false, false, false, false, true}));
}

// Every string of one or two ASCII letters and digits (and the triples that language orders
// join), grouped by each accepted collation of this server: no group may hold two strings that
// differ other than by case, and the orders known to join letters are refused.
TEST(ListedIdsTest, AcceptedCollationsOfTheServerTellPlainIdsApartButForCase) {
  TestDatabase db;
  const std::string letters = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  std::vector<std::string> texts;
  for (const char a : letters) {
    texts.emplace_back(1, a);
    for (const char b : letters) texts.push_back({a, b});
  }
  for (const char* triple : {"ccs", "CCS", "ddz", "ggy", "lly", "nny", "ssz", "tty", "zzs", "dzs", "aa", "ch", "ll"}) {
    texts.emplace_back(triple);
  }
  db.exec("CREATE TABLE plain_ids (v VARCHAR(8) CHARACTER SET ascii COLLATE ascii_bin)");
  std::string values;
  for (const std::string& text : texts) values += (values.empty() ? "('" : ",('") + text + "')";
  db.exec("INSERT INTO plain_ids VALUES " + values);
  ASSERT_EQ(mysql_query(db.connection(), "SELECT collation_name, character_set_name FROM information_schema.COLLATIONS"), 0);
  const StoredResult collations(mysql_store_result(db.connection()));
  ASSERT_NE(collations, nullptr);
  int accepted = 0;
  while (MYSQL_ROW row = mysql_fetch_row(collations.get())) {
    if (row[0] == nullptr || row[1] == nullptr) continue;  // collations that belong to no one character set
    const std::string collation = row[0], character_set = row[1];
    if (!report::compares_plain_ids_plainly(collation)) continue;
    ++accepted;
    SCOPED_TRACE(collation);
    EXPECT_EQ(db.value("SELECT COUNT(*) FROM (SELECT COUNT(DISTINCT LOWER(v)) AS d FROM plain_ids GROUP BY CONVERT(v USING " +
                       character_set + ") COLLATE " + collation + " HAVING d > 1) AS joined"),
              "0");
  }
  EXPECT_GT(accepted, 50);
  for (const char* refused : {"binary", "utf8mb4_hungarian_ci", "latin1_swedish_ci", "macce_general_ci", "utf8mb4_hu_0900_ai_ci",
                              "utf8mb4_uca1400_hungarian_ai_ci", "latin1_german1_ci"}) {
    EXPECT_FALSE(report::compares_plain_ids_plainly(refused)) << refused;
  }
  for (const char* known : {"gbk_chinese_ci", "gbk_bin", "utf8mb4_general_ci", "utf8mb4_unicode_ci", "latin1_bin"}) {
    EXPECT_TRUE(report::compares_plain_ids_plainly(known)) << known;
  }
}

}  // namespace
}  // namespace kq::test
