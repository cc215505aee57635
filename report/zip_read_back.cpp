/*
 * Checks a zip archive by reading it back from disk. The end record, searched for backwards from
 * the end of the file, leads to the central directory, whose entries become Part values. The
 * stored bytes of a part are then streamed through zlib into a fresh Unpacked, which keeps just a
 * size, a checksum and the two ends of the text. Those are compared with what the directory
 * recorded, so unpacking has to finish before the comparison means anything. The check stops at
 * the first part that fails.
 */
#include "report/zip_read_back.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string_view>
#include <vector>

namespace kq::report {
namespace {

constexpr uint32_t end_signature = 0x06054b50, entry_signature = 0x02014b50, local_signature = 0x04034b50;
// These are the fixed portions of the records; names, extra fields and comments of varying length
// follow them, with their lengths stored inside the fixed portion.
constexpr std::size_t end_size = 22, entry_size = 46, local_size = 30;
// The comment's length is a 16-bit field, so the end record starts within the last 22 + 65535 =
// 65557 bytes.
constexpr std::size_t longest_comment = 0xFFFF;
constexpr std::size_t kept_bytes = 256;  // of a part's beginning and end, for its first and last tags

// Takes the highest byte first: the bytes 50 4b 05 06 give 0x06054b50. The caller must have
// checked that `at + size` lies within `bytes`, and `size` may be 4 at most, or the high bytes are
// shifted out.
uint32_t little_endian(std::string_view bytes, std::size_t at, std::size_t size) {
  uint32_t value = 0;
  for (std::size_t i = size; i-- > 0;) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

class ReadOnlyFile {
 public:
  // A failed open or fstat leaves size_ at 0, which parts_of answers with nothing, so the
  // constructor reports no error itself.
  explicit ReadOnlyFile(const std::string& path) : file_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    struct stat status{};
    if (file_ >= 0 && fstat(file_, &status) == 0) size_ = static_cast<uint64_t>(status.st_size);
  }
  ~ReadOnlyFile() {
    if (file_ >= 0) close(file_);
  }
  // A copy would close the same descriptor a second time.
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  uint64_t size() const noexcept { return size_; }
  // `size` bytes from `offset`, or fewer where the file ends or cannot be read.
  std::string read(uint64_t offset, std::size_t size) const {
    std::string bytes(size, '\0');
    std::size_t got = 0;
    while (file_ >= 0 && got < size) {
      const ssize_t piece = pread(file_, bytes.data() + got, size - got, static_cast<off_t>(offset + got));
      // Interrupted reads are repeated and short ones continued, so a result shorter than asked
      // means end of file or an error; callers compare lengths to notice it.
      if (piece < 0 && errno == EINTR) continue;
      if (piece <= 0) break;
      got += static_cast<std::size_t>(piece);
    }
    bytes.resize(got);
    return bytes;
  }

 private:
  int file_;
  uint64_t size_ = 0;
};

struct Part {
  std::string name;
  // Taken from the central directory entry, not from the local header. local_offset is where the
  // local header starts; the data lies behind it.
  uint32_t method, checksum, packed_size, size, local_offset;
};

// The parts that the archive's central directory lists, or nothing when it cannot be read.
std::optional<std::vector<Part>> parts_of(const ReadOnlyFile& file) {
  const uint64_t tail_size = std::min<uint64_t>(file.size(), end_size + longest_comment);
  const std::string tail = file.read(file.size() - tail_size, static_cast<std::size_t>(tail_size));
  if (tail.size() != tail_size || tail_size < end_size) return std::nullopt;
  // Starts one past the last place where a whole record fits, because the loop steps back before
  // it tests. A 1000-byte file without a comment gives 979, so the first test is at 978, and the
  // record's 22 bytes reach exactly to the end.
  std::size_t end = tail_size - end_size + 1;
  do {
    --end;
  } while (end > 0 && little_endian(tail, end, 4) != end_signature);
  // The loop also stops at 0 without a match, so the signature is tested once more.
  if (little_endian(tail, end, 4) != end_signature) return std::nullopt;
  const uint32_t count = little_endian(tail, end + 10, 2), directory_size = little_endian(tail, end + 12, 4),
                 directory_offset = little_endian(tail, end + 16, 4);
  const std::string directory = file.read(directory_offset, directory_size);
  if (directory.size() != directory_size) return std::nullopt;
  std::vector<Part> parts;
  for (std::size_t at = 0; parts.size() < count; ) {
    // The fixed portion must fit before its fields are read. A directory with fewer entries than
    // `count` fails here too.
    if (at + entry_size > directory.size() || little_endian(directory, at, 4) != entry_signature) return std::nullopt;
    const std::size_t name_size = little_endian(directory, at + 28, 2);
    // With a 19-byte name and neither extra field nor comment, `rest` is 19 and the next entry
    // starts 46 + 19 = 65 bytes on.
    const std::size_t rest = name_size + little_endian(directory, at + 30, 2) + little_endian(directory, at + 32, 2);
    if (at + entry_size + rest > directory.size()) return std::nullopt;
    parts.push_back({directory.substr(at + entry_size, name_size), little_endian(directory, at + 10, 2),
                     little_endian(directory, at + 16, 4), little_endian(directory, at + 20, 4),
                     little_endian(directory, at + 24, 4), little_endian(directory, at + 42, 4)});
    at += entry_size + rest;
  }
  return parts;
}

// What a part inflates to: its size, its checksum, and its first and last bytes.
class Unpacked {
 public:
  void add(std::string_view bytes) {
    size_ += bytes.size();
    checksum_ = crc32(checksum_, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()));
    if (first_.size() < kept_bytes) first_ += bytes.substr(0, kept_bytes - first_.size());
    last_ += bytes;
    // Trims only past 512 bytes, so small pieces don't shift the text each time: 200 bytes held
    // plus 200 added stay 400, while 200 plus 400 are cut to the last 256.
    if (last_.size() > 2 * kept_bytes) last_.erase(0, last_.size() - kept_bytes);
  }
  bool matches(const Part& part) const { return size_ == part.size && checksum_ == part.checksum; }
  // An XML part ends with the end tag of its first element (after the declaration).
  bool ends_its_first_element() const {
    // Skips the declaration: in `<?xml version="1.0"?><sst count="3">` the second `<` is taken,
    // the name ends at the space, and the text must close with `</sst>`, trailing white space
    // aside.
    std::size_t at = first_.find('<');
    while (at != std::string::npos && first_.compare(at, 2, "<?") == 0) at = first_.find('<', at + 1);
    if (at == std::string::npos) return false;
    const std::size_t name_end = first_.find_first_of(" \t\r\n/>", at + 1);
    if (name_end == std::string::npos) return false;
    const std::string end_tag = "</" + first_.substr(at + 1, name_end - at - 1) + ">";
    const std::size_t last = last_.find_last_not_of(" \t\r\n");
    // The length test comes first because the subtraction below it is unsigned and would wrap.
    return last != std::string::npos && last + 1 >= end_tag.size() &&
           last_.compare(last + 1 - end_tag.size(), end_tag.size(), end_tag) == 0;
  }

 private:
  uint64_t size_ = 0;
  uLong checksum_ = crc32(0, Z_NULL, 0);
  std::string first_, last_;
};

// Inflates (method 8) or copies (method 0) the part's stored bytes; false when they do not
// decompress to their end.
bool unpack(const ReadOnlyFile& file, const Part& part, Unpacked& unpacked) {
  const std::string local = file.read(part.local_offset, local_size);
  if (local.size() != local_size || little_endian(local, 0, 4) != local_signature) return false;
  // The local header's own name and extra lengths count here, as its extra field may differ from
  // the directory's. A header at 100 with a 19-byte name and no extra field puts the data at 149.
  uint64_t offset = part.local_offset + local_size + little_endian(local, 26, 2) + little_endian(local, 28, 2);
  const uint64_t end = offset + part.packed_size;
  constexpr std::size_t piece_size = 1 << 16;
  if (part.method == 0) {
    for (; offset < end; offset += piece_size) {
      const std::string piece = file.read(offset, static_cast<std::size_t>(std::min<uint64_t>(piece_size, end - offset)));
      // Reading nothing fails at once; a last piece cut short is caught afterwards by the size in
      // matches().
      if (piece.empty()) return false;
      unpacked.add(piece);
    }
    return true;
  }
  if (part.method != 8) return false;
  z_stream stream{};
  // Zip entries hold a raw deflate stream; the negative window size tells zlib to expect no header
  // or trailer of its own.
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return false;
  std::string out(piece_size, '\0');
  int result = Z_OK;
  while (result != Z_STREAM_END) {
    const std::string piece = file.read(offset, static_cast<std::size_t>(std::min<uint64_t>(piece_size, end - offset)));
    if (piece.empty()) break;  // the stored bytes end before the stream does
    offset += piece.size();
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
    stream.avail_in = static_cast<uInt>(piece.size());
    // One input piece can inflate to many output pieces, so this repeats while input is left. A
    // completely filled buffer also calls for another round, since zlib may still hold output
    // after taking in all the input.
    do {
      stream.next_out = reinterpret_cast<Bytef*>(out.data());
      stream.avail_out = static_cast<uInt>(out.size());
      result = inflate(&stream, Z_NO_FLUSH);
      if (result == Z_BUF_ERROR) result = Z_OK;  // no progress without more input
      if (result != Z_OK && result != Z_STREAM_END) break;
      unpacked.add(std::string_view(out).substr(0, out.size() - stream.avail_out));
    } while (result == Z_OK && (stream.avail_in > 0 || stream.avail_out == 0));
    if (result != Z_OK && result != Z_STREAM_END) break;
  }
  // Every exit from the loops above passes here, so zlib's state is released on failure as well.
  inflateEnd(&stream);
  return result == Z_STREAM_END;
}

bool is_xml(const std::string& name) {
  return name.ends_with(".xml") || name.ends_with(".rels");
}

}  // namespace

std::optional<std::string> part_not_whole(const std::string& path) {
  const ReadOnlyFile file(path);
  const std::optional<std::vector<Part>> parts = parts_of(file);
  if (!parts || parts->empty()) return "";
  for (const Part& part : *parts) {
    Unpacked unpacked;
    // The order matters: unpack fills `unpacked`, and the two later tests read what it gathered.
    if (!unpack(file, part, unpacked) || !unpacked.matches(part) || (is_xml(part.name) && !unpacked.ends_its_first_element())) {
      return part.name;
    }
  }
  return std::nullopt;
}

}  // namespace kq::report
