#pragma once
#include <cstdint>
#include <optional>
#include <string>

typedef struct _modbus_mapping_t modbus_mapping_t;

// The simulated board's holding registers 0 to 4863, as libmodbus serves
// them: the defaults, then a scenario file, then single settings.
class BoardImage {
 public:
  BoardImage();
  ~BoardImage();
  BoardImage(const BoardImage&) = delete;
  BoardImage& operator=(const BoardImage&) = delete;

  // {"description": "...", "registers": {"17": 8192, "19": -50, "18": "0x0200"}}
  bool LoadScenario(const std::string& path, std::string& error);
  // REG=VALUE, as given to --set.
  bool ApplySetting(const std::string& text, std::string& error);

  std::uint16_t Get(int reg) const;
  modbus_mapping_t* Mapping() const { return mapping_; }

 private:
  bool Set(const std::string& reg, const std::string& value, std::string& error);
  modbus_mapping_t* mapping_;
};

// A register value as written in a scenario or on the command line: decimal,
// 0x hexadecimal, or negative for a signed register (-1 is 0xFFFF).
std::optional<std::uint16_t> ParseRegisterValue(const std::string& text);
