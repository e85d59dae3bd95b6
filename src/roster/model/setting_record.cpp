/*
 * Turns a flag, a text and a number into stream bytes and back, in one fixed field order.
 */
#include "roster/model/setting_record.h"

#include "tv/stream/stream.h"

SettingRecord::SettingRecord(std::uint8_t flag, std::string text, std::uint16_t value)
    : Flag(flag), Text(std::move(text)), Value(value) {
  // The stored text has a single length byte before it.
  if (Text.size() > kMaxStreamString) Text.resize(kMaxStreamString);
}

std::unique_ptr<SettingRecord> SettingRecord::Load(TStream& s) {
  // Separate statements keep the reads in Store's order; as call arguments they could run in any
  // order.
  std::uint8_t flag = s.Read8();
  std::string text = s.ReadString();
  std::uint16_t value = s.Read16();
  return std::make_unique<SettingRecord>(flag, std::move(text), value);
}

void SettingRecord::Store(TStream& s) const {
  s.Write8(Flag);
  s.WriteString(Text);
  s.Write16(Value);
}

void RegisterSettingRecord() { RegisterType<SettingRecord>(SettingRecord::kStreamType); }
