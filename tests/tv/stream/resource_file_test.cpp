/*
 * Checks a container that stores streamable objects under string keys. A container is written to
 * memory or to a file, sometimes changed byte by byte, and opened again. Opening verifies the
 * checksum and the layout and leaves the file empty with a stream error if either is wrong; Get
 * then finds an object by key and rebuilds it through the type registry. The damage tests depend
 * on the exact byte layout that SmallContainer produces, so a change to its keys or objects shifts
 * their offsets.
 */
#include "tv/stream/resource_file.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

#include "support/temp_dir.h"
#include "tv/stream/buf_stream.h"
#include "tv/stream/memory_stream.h"
#include "tv/stream/string_collection.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Names = std::vector<std::string>;

// Takes 4 bytes in a container: the 2-byte type number that Put writes and the 2-byte value.
struct Number : TStreamable {
  static constexpr TStreamType kStreamType = 9101;
  std::uint16_t value = 0;
  explicit Number(std::uint16_t v) : value(v) {}
  static std::unique_ptr<Number> Load(TStream& s) { return std::make_unique<Number>(s.Read16()); }
  void Store(TStream& s) const override { s.Write16(value); }
};

std::unique_ptr<TStringCollection> Strings(const Names& names) {
  auto list = std::make_unique<TStringCollection>(10, 5);
  for (const std::string& name : names) list->Insert(name);
  return list;
}

Names NamesOf(const TStreamable* object) {
  auto* list = dynamic_cast<const TStringCollection*>(object);
  return list == nullptr ? Names{"<not a string list>"} : Names(list->begin(), list->end());
}

int ValueOf(const TStreamable* object) {
  auto* number = dynamic_cast<const Number*>(object);
  return number == nullptr ? -1 : number->value;
}

// Stores anew the checksum of data that fill `bytes` whole, so that a test
// can reach the checks behind it with a deliberately inconsistent layout.
void Reseal(Bytes& bytes) {
  // Damaged data may be shorter than a checksum, or empty; there is then nothing to seal.
  if (bytes.size() < 4) return;
  const std::size_t n = bytes.size() - 4;
  const auto crc = static_cast<std::uint32_t>(crc32(0L, bytes.data(), static_cast<uInt>(n)));
  // The checksum is stored low byte first in the last four bytes and covers everything before
  // them.
  for (int i = 0; i < 4; ++i) bytes[n + i] = static_cast<std::uint8_t>(crc >> (8 * i));
}

Bytes FileContent(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

class ResourceFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Runs before each test, as both storing and loading need the types registered. Registering
    // the same pair again is allowed.
    RegisterObjects();
    RegisterType<Number>(Number::kStreamType);
  }

  // A container of two objects: "Menu" (a string list) and "Opts" (a Number).
  static Bytes SmallContainer() {
    auto memory = std::make_unique<TMemoryStream>();
    // The container takes ownership of the stream, so this pointer is valid only as long as file
    // lives. The return statement copies the bytes before file is destroyed.
    TMemoryStream* bytes = memory.get();
    TResourceFile file(std::move(memory), TResourceMode::Create);
    file.Put(*Strings({"~F~ile", "~H~elp"}), "Menu");
    file.Put(Number(1), "Opts");
    // The bytes are read while file is still open, so the index and trailer must be written out
    // first.
    file.Flush();
    return Bytes(bytes->Bytes().begin(), bytes->Bytes().end());
  }
};

TEST_F(ResourceFileTest, ObjectsComeBackByKeyAlsoBehindAnExecutableImage) {
  TempDir dir;
  std::string path = dir.File("forms.res");
  {
    TResourceFile file(std::make_unique<TBufStream>(path, stCreate), TResourceMode::Create);
    file.Put(Number(7), "UserPrintOption");
    file.Put(*Strings({"Exit", "Open"}), "MenuBar");
    file.Put(Number(2), "UserPrintOption");  // replaces the first
    // Keys differ by case, so this is a third object and not another replacement.
    file.Put(Number(3), "userprintoption");
    file.Flush();
    EXPECT_EQ(file.Stream().Status(), stOk);
  }
  Bytes image(5000);
  // A pattern and not zeros, so that the comparison at the end would notice a moved or overwritten
  // image.
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i * 7);
  Bytes resources = FileContent(path);
  std::string exe = dir.File("rollkit");
  {
    std::ofstream out(exe, std::ios::binary);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    out.write(reinterpret_cast<const char*>(resources.data()),
              static_cast<std::streamsize>(resources.size()));
  }

  // Both files hold the same container bytes, in one of them 5000 bytes further on. It must
  // therefore be found from the end of the file, and its offsets must count from its own start.
  for (const std::string& name : {path, exe}) {
    SCOPED_TRACE(name);
    TResourceFile file(std::make_unique<TBufStream>(name, stOpenRead));
    ASSERT_EQ(file.Stream().Status(), stOk);
    ASSERT_EQ(file.Count(), 3);
    EXPECT_EQ(file.KeyAt(0), "MenuBar");
    EXPECT_EQ(file.KeyAt(1), "UserPrintOption");
    EXPECT_EQ(file.KeyAt(2), "userprintoption");
    EXPECT_THROW(file.KeyAt(3), std::out_of_range);
    EXPECT_EQ(ValueOf(file.Get("UserPrintOption").get()), 2);
    EXPECT_EQ(ValueOf(file.Get("userprintoption").get()), 3);
    EXPECT_EQ(NamesOf(file.Get("MenuBar").get()), (Names{"Exit", "Open"}));
    // "Menu" is the beginning of a stored key, which does not count as a match.
    EXPECT_EQ(file.Get("Menu"), nullptr);
    EXPECT_EQ(file.Get(""), nullptr);
    EXPECT_EQ(file.Stream().Status(), stOk) << "a missing key is no error";
  }

  // An existing container takes more objects and stays readable.
  {
    TResourceFile file(std::make_unique<TBufStream>(exe, stOpen));
    // There is no Flush here: closing the container at the end of the block has to write the new
    // index and trailer.
    file.Put(Number(9), "Added");
  }
  TResourceFile file(std::make_unique<TBufStream>(exe, stOpenRead));
  EXPECT_EQ(file.Count(), 4);
  EXPECT_EQ(ValueOf(file.Get("Added").get()), 9);
  EXPECT_EQ(ValueOf(file.Get("UserPrintOption").get()), 2);
  Bytes after = FileContent(exe);
  EXPECT_EQ(Bytes(after.begin(), after.begin() + 5000), image) << "the image is left alone";
}

TEST_F(ResourceFileTest, AnyChangedByteIsCaughtByTheChecksum) {
  const Bytes good = SmallContainer();
  const std::size_t n = good.size();
  for (std::size_t at = 0; at < n; ++at) {
    // Flips the lowest and the highest bit of each byte in turn, one change per container.
    for (std::uint8_t flip : {std::uint8_t{0x01}, std::uint8_t{0x80}}) {
      Bytes bytes = good;
      bytes[at] ^= flip;
      TResourceFile file(std::make_unique<TMemoryStream>(bytes));
      ASSERT_EQ(file.Stream().Status(), stReadError) << "byte " << at << " ^ " << int{flip};
      EXPECT_EQ(file.Count(), 0);
      // A change in the trailer's signature or length fields may hide the
      // data altogether; any other shows as a checksum mismatch.
      if (at < n - 20 || (at >= n - 12 && at < n - 8) || at >= n - 4) {
        // With n = 85 these are bytes 0 to 64 (header, objects and index), 73 to 76 (index offset)
        // and 81 to 84 (the checksum itself).
        EXPECT_EQ(file.State(), TResourceState::ChecksumMismatch) << "byte " << at;
      }
    }
  }
  // The unchanged bytes must open, or the errors above would prove nothing.
  TResourceFile intact(std::make_unique<TMemoryStream>(good));
  EXPECT_EQ(intact.State(), TResourceState::Read);
}

TEST_F(ResourceFileTest, AMissingOrDamagedContainerIsAStreamError) {
  const Bytes good = SmallContainer();
  const std::size_t n = good.size();
  // Layout of the small container: header 8 bytes; "Menu" list at 8 (2 + 6 +
  // 7 + 7 + 1 = 23 bytes); "Opts" at 31 (4 bytes); the index at 35; the
  // trailer's 20 bytes last.
  ASSERT_EQ(n, 35u + 4 + (5 + 8) + (5 + 8) + 20);
  auto put32 = [](Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  // The index begins with a 4-byte key count, so its first entry is at 39. An entry is a length
  // byte, the 4 letters of the key, a 4-byte offset and a 4-byte size, 13 bytes in all, which puts
  // the second at 52. In an entry the offset is thus at + 5 and the size at + 9.
  const std::size_t index = 35, first_entry = 39, second_entry = first_entry + 13;

  struct Case {
    const char* what;
    std::function<void(Bytes&)> damage;
  };
  // The numbers sit just beyond a limit where they can. Size 5 makes "Opts" end at 31 + 5 = 36,
  // one byte into the index at 35; a data length of n + 1 is one more than the file has; 20 leaves
  // room for the trailer alone. 'Z' turns "Menu" into "Zenu", which sorts after "Opts".
  const Case cases[] = {
      {"empty", [](Bytes& b) { b.clear(); }},
      {"no trailer", [](Bytes& b) { b.erase(b.end() - 20, b.end()); }},
      {"trailer signature", [n](Bytes& b) { b[n - 20] ^= 1; }},
      {"header signature", [](Bytes& b) { b[0] ^= 1; }},
      {"cut at the start", [](Bytes& b) { b.erase(b.begin()); }},
      {"data longer than the file", [&](Bytes& b) { put32(b, n - 8, static_cast<std::uint32_t>(n + 1)); }},
      {"data too short", [&](Bytes& b) { put32(b, n - 8, 20); }},
      {"index offset inside the header", [&](Bytes& b) { put32(b, n - 12, 4); }},
      {"index offset past the index", [&](Bytes& b) { put32(b, n - 12, static_cast<std::uint32_t>(n)); }},
      {"index offset off by one", [&](Bytes& b) { put32(b, n - 12, index + 1); }},
      {"huge key count", [&](Bytes& b) { put32(b, index, 0xFFFFFFFF); }},
      {"key count one too many", [&](Bytes& b) { put32(b, index, 3); }},
      {"key count one too few", [&](Bytes& b) { put32(b, index, 1); }},
      {"object inside the header", [&](Bytes& b) { put32(b, first_entry + 5, 2); }},
      {"object runs into the index", [&](Bytes& b) { put32(b, second_entry + 9, 5); }},
      {"object size overflows", [&](Bytes& b) { put32(b, second_entry + 9, 0xFFFFFFFF); }},
      {"keys out of order", [&](Bytes& b) { b[first_entry + 1] = 'Z'; }},
      {"key twice",
       [&](Bytes& b) {
         // Copies the four key letters alone. Both keys are four long, so the length bytes agree
         // and the layout stays valid apart from the repeated key.
         std::copy(b.begin() + second_entry + 1, b.begin() + second_entry + 5, b.begin() + first_entry + 1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes bytes = good;
    c.damage(bytes);
    // With the checksum made to match, each case meets the check it is about.
    Reseal(bytes);
    TResourceFile file(std::make_unique<TMemoryStream>(bytes));
    EXPECT_EQ(file.Stream().Status(), stReadError);
    EXPECT_EQ(file.Count(), 0);
    EXPECT_EQ(file.Get("Menu"), nullptr);
  }

  TResourceFile intact(std::make_unique<TMemoryStream>(good));
  EXPECT_EQ(intact.Stream().Status(), stOk);
  EXPECT_EQ(ValueOf(intact.Get("Opts").get()), 1);

  TResourceFile absent(std::make_unique<TBufStream>("/nonexistent/rollkit", stOpenRead));
  // The error from opening the file is kept and not replaced by a read error.
  EXPECT_EQ(absent.Stream().Status(), stInitError);
  EXPECT_EQ(absent.Count(), 0);
}

TEST_F(ResourceFileTest, AnObjectMustFillExactlyItsStoredSize) {
  const Bytes good = SmallContainer();
  const std::size_t first_entry = 39;
  // The list really takes 23 bytes. With 22 or 24 it ends at 30 or 32, still before the index at
  // 35, so the container opens and the mismatch shows only when Get loads the object.
  for (std::uint32_t size : {22u, 24u}) {
    Bytes bytes = good;
    // Changing the low byte is enough, as the other three bytes of the size are zero.
    bytes[first_entry + 9] = static_cast<std::uint8_t>(size);
    Reseal(bytes);
    TResourceFile file(std::make_unique<TMemoryStream>(bytes));
    ASSERT_EQ(file.Stream().Status(), stOk);
    EXPECT_EQ(file.Get("Menu"), nullptr) << "size " << size;
    EXPECT_EQ(file.Stream().Status(), stReadError);
  }
}

}  // namespace
