#pragma once

// SettingRecord: the program's small stored record of a flag, a text and a
// number. It is the header of every roster file and holds the default print
// option among the resources.

#include <cstdint>
#include <memory>
#include <string>

#include "tv/stream/stream_registry.h"
#include "tv/stream/streamable.h"

// Stream form, behind the type number 502: Flag (1 byte), Text (a length byte
// L and L characters), Value (2 bytes, little-endian); 6 + L bytes in all,
// the type number included.
class SettingRecord : public TObject {
 public:
  static constexpr TStreamType kStreamType = 502;

  // A text longer than 255 characters is cut to its first 255.
  SettingRecord(std::uint8_t flag, std::string text, std::uint16_t value);

  // Reads Flag, Text and Value in that order. A stream that ends early leaves
  // its error status and zero fields.
  static std::unique_ptr<SettingRecord> Load(TStream& s);
  void Store(TStream& s) const override;

  std::uint8_t Flag;
  std::string Text;
  std::uint16_t Value;
};

// Registers SettingRecord as stream type 502. Safe to call more than once.
void RegisterSettingRecord();
