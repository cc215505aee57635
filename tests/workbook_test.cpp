// A workbook reaches its path whole or not at all: a cell that the library refuses fails it, and
// a finished archive is read back, so that a part cut short is never taken for a workbook.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "report/xlsx_workbook.h"
#include "report/zip_read_back.h"

namespace {

using kq::report::part_not_whole;

// The lowest byte comes first: 0x04034b50 in 4 bytes gives 50 4B 03 04, the "PK" mark of a zip
// record. `bytes` must not exceed 4, or the shift would pass the width of the value.
std::string little_endian(uint32_t value, int bytes) {
  std::string text;
  for (int i = 0; i < bytes; ++i) text += static_cast<char>(value >> (8 * i) & 0xFF);
  return text;
}

struct StoredPart {
  std::string name, bytes;
  bool wrong_checksum = false;
};

// A zip archive of stored (uncompressed) parts, as any zip writer makes it.
std::string archive_of(const std::vector<StoredPart>& parts) {
  // Kept apart while the parts are added, because the directory follows the last part in the file.
  std::string archive, directory;
  for (const StoredPart& part : parts) {
    // Adding 1 spoils only the recorded checksum; the part's bytes stay as given. The cast keeps
    // 32 bits, so a checksum of 0xFFFFFFFF wraps to 0.
    const auto checksum = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(part.bytes.data()),
                                                      static_cast<uInt>(part.bytes.size())) +
                                                (part.wrong_checksum ? 1 : 0));
    // Both records of a part hold this same run of fields. Stored data has equal packed and
    // unpacked sizes, hence the size twice; the closing 0 says that no extra field follows the
    // name.
    const std::string sizes = little_endian(checksum, 4) + little_endian(static_cast<uint32_t>(part.bytes.size()), 4) +
                              little_endian(static_cast<uint32_t>(part.bytes.size()), 4) +
                              little_endian(static_cast<uint32_t>(part.name.size()), 2) + little_endian(0, 2);
    // Comes before the part is appended, while archive.size() is still the offset of its local
    // header. The first part gets 0; if it has a name of 8 bytes and 10 bytes of data, the second
    // gets 30 + 8 + 10 = 48.
    directory += little_endian(0x02014b50, 4) + little_endian(20, 2) + little_endian(20, 2) + little_endian(0, 2) +
                 little_endian(0, 2) + little_endian(0, 4) + sizes + little_endian(0, 2) + little_endian(0, 2) +
                 little_endian(0, 2) + little_endian(0, 4) + little_endian(static_cast<uint32_t>(archive.size()), 4) + part.name;
    archive += little_endian(0x04034b50, 4) + little_endian(20, 2) + little_endian(0, 2) + little_endian(0, 2) +
               little_endian(0, 4) + sizes + part.name + part.bytes;
  }
  const auto count = static_cast<uint32_t>(parts.size());
  // The end record gives the directory's size and its offset, which is the length of all the parts
  // before it.
  return archive + directory + little_endian(0x06054b50, 4) + little_endian(0, 4) + little_endian(count, 2) +
         little_endian(count, 2) + little_endian(static_cast<uint32_t>(directory.size()), 4) +
         little_endian(static_cast<uint32_t>(archive.size()), 4) + little_endian(0, 2);
}

class WorkbookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An array and not a pointer to a literal, because mkdtemp writes the chosen name over the Xs.
    // Each test gets its own folder, so the tests may count the files in it.
    char folder_template[] = "/tmp/kq035_workbook_XXXXXX";
    folder = mkdtemp(folder_template);
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  std::string written(const std::string& name, const std::string& bytes) const {
    const std::string path = (folder / name).string();
    // The temporary stream is closed at the end of this statement, so the bytes are in the file
    // before the path is returned. An existing file is replaced.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  std::filesystem::path folder;
};

TEST_F(WorkbookTest, ReadBackFindsThePartThatIsNotWhole) {
  const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
  const StoredPart types{"[Content_Types].xml", declaration + "<Types xmlns=\"t\"><Default Extension=\"xml\"/></Types>\n"};
  const StoredPart core{"docProps/core.xml", declaration + "<cp:coreProperties xmlns:cp=\"c\"><dc:title>t</dc:title></cp:coreProperties>"};
  const StoredPart picture{"xl/media/image1.png", "\x89PNG\r\n\x1a\n no tags here"};
  const std::string sheet = declaration + "<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData></worksheet>";
  const std::string whole = archive_of({types, core, picture});
  // No value in `part` means that the archive is whole; an empty text means that the archive
  // itself cannot be read, so there is no part to name.
  struct Case {
    const char* what;
    std::string bytes;
    std::optional<std::string> part;
  };
  // The 12 bytes cut from the sheet are exactly its last tag, </worksheet>. The checksum is taken
  // of the cut bytes and therefore matches, so only the missing end tag gives the part away. Half
  // an archive has lost its end record, which a reader needs to find the directory.
  const std::vector<Case> cases{
      {"whole parts, a namespaced root and a part that is no XML", whole, std::nullopt},
      {"a sheet cut short before its end tag", archive_of({types, {"xl/worksheets/sheet1.xml", sheet.substr(0, sheet.size() - 12)}}),
       "xl/worksheets/sheet1.xml"},
      {"a part whose checksum differs", archive_of({types, {"xl/worksheets/sheet1.xml", sheet, true}}), "xl/worksheets/sheet1.xml"},
      {"an archive cut before its directory", whole.substr(0, whole.size() / 2), ""},
      {"an empty file", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(part_not_whole(written("case.zip", c.bytes)), c.part);
  }
}

TEST_F(WorkbookTest, AWholeWorkbookReadsBackWhole) {
  const std::string path = (folder / "whole.xlsx").string();
  kq::report::Workbook workbook(path);
  kq::report::Sheet sheet = workbook.add_sheet("rows");
  for (lxw_row_t row = 0; row < 2000; ++row) {
    sheet.text(row, 0, "employee " + std::to_string(row));
    sheet.number(row, 1, row);
  }
  workbook.finish();
  EXPECT_EQ(part_not_whole(path), std::nullopt);
  // One entry in the folder: the workbook itself, with no temporary file left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
}

// The library refuses the write and leaves the cell out; the workbook must not pass for whole.
TEST_F(WorkbookTest, ACellTheLibraryRefusesFailsTheWorkbook) {
  struct Case {
    const char* what;
    std::function<void(kq::report::Sheet&)> write;
  };
  // Columns count from 0, so LXW_COL_MAX is the first one out of range. In the second case row 3
  // comes after row 5, though rows must be written in rising order.
  const std::vector<Case> cases{
      {"a column past the last", [](kq::report::Sheet& sheet) { sheet.number(0, LXW_COL_MAX, 1); }},
      {"a row before one already written",
       [](kq::report::Sheet& sheet) {
         sheet.text(5, 0, "later");
         sheet.text(3, 0, "earlier");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The path already holds a file, so the test can tell whether a failed workbook touches it.
    const std::string path = written("earlier.xlsx", "the earlier workbook");
    {
      kq::report::Workbook workbook(path);
      kq::report::Sheet sheet = workbook.add_sheet("rows");
      sheet.text(0, 0, "head");
      // Stands outside the try block: the refused write itself must not throw, and the error is
      // expected from finish().
      c.write(sheet);
      try {
        workbook.finish();
        ADD_FAILURE() << "the workbook was taken for whole";
      } catch (const std::runtime_error& error) {
        // Searching backwards from position 0 can match only at the start, so this checks the
        // prefix and leaves the library's reason open.
        EXPECT_EQ(std::string(error.what()).rfind("cannot write " + path + ": ", 0), 0u) << error.what();
      }
    }
    // Read after the inner block has ended, so the workbook's destructor has run too and what it
    // leaves behind is included in these checks.
    std::ifstream file(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "the earlier workbook");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
  }
}

}  // namespace
