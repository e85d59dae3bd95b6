/*
 * Checks the stored form of a setting record by writing it to a memory stream and reading it back.
 * The expected bytes fix the layout: two leading bytes, the flag, a length byte, the text, and the
 * value with its low byte first. The last test sends a record through a resource file and finds
 * the same bytes inside it.
 */
#include "roster/model/setting_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tv/stream/memory_stream.h"
#include "tv/stream/resource_file.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

std::unique_ptr<SettingRecord> PutAndGet(const SettingRecord& record, Bytes* stored) {
  RegisterSettingRecord();
  TMemoryStream s;
  s.Put(record);
  *stored = Bytes(s.Bytes().begin(), s.Bytes().end());
  s.Seek(0);
  auto object = s.Get();
  EXPECT_EQ(s.Status(), stOk);
  // Reading must use up exactly the bytes that Put wrote; a remainder would shift whatever follows
  // in a longer stream.
  EXPECT_EQ(s.GetPos(), s.GetSize());
  return std::unique_ptr<SettingRecord>(dynamic_cast<SettingRecord*>(object.release()));
}

TEST(SettingRecordTest, AnEmptyTextTakesSixBytes) {
  Bytes stored;
  auto back = PutAndGet(SettingRecord(1, "", 1), &stored);
  EXPECT_EQ(stored, (Bytes{0xF6, 0x01, 0x01, 0x00, 0x01, 0x00}));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Flag, 1);
  EXPECT_EQ(back->Text, "");
  EXPECT_EQ(back->Value, 1);
}

TEST(SettingRecordTest, ALongTextIsCutTo255AndTakes261Bytes) {
  std::string text(300, 'x');
  // Marks the last character that fits, so a cut one place too early would lose the y. The size is
  // 2 + 1 + 1 + 255 + 2 = 261.
  text[254] = 'y';
  Bytes stored;
  auto back = PutAndGet(SettingRecord(0xFF, text, 0xBEEF), &stored);
  ASSERT_EQ(stored.size(), 261u);
  EXPECT_EQ(stored[3], 255);
  EXPECT_EQ(stored[259], 0xEF);
  EXPECT_EQ(stored[260], 0xBE);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Flag, 0xFF);
  EXPECT_EQ(back->Text, text.substr(0, 255));
  EXPECT_EQ(back->Value, 0xBEEF);
}

TEST(SettingRecordTest, TheDefaultPrintOptionTravelsInAResourceFile) {
  RegisterSettingRecord();
  auto memory = std::make_unique<TMemoryStream>();
  TMemoryStream* bytes = memory.get();
  Bytes stored;
  {
    TResourceFile file(std::move(memory), TResourceMode::Create);
    file.Put(SettingRecord(1, "", 1), "UserPrintOption");
    file.Flush();
    // Copied while file is alive, because file owns the stream that bytes points to.
    stored.assign(bytes->Bytes().begin(), bytes->Bytes().end());
  }
  const Bytes six = {0xF6, 0x01, 0x01, 0x00, 0x01, 0x00};
  EXPECT_TRUE(std::search(stored.begin(), stored.end(), six.begin(), six.end()) != stored.end());

  TResourceFile file(std::make_unique<TMemoryStream>(stored));
  auto object = file.Get("UserPrintOption");
  auto* record = dynamic_cast<SettingRecord*>(object.get());
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->Value, 1);
}

}  // namespace
