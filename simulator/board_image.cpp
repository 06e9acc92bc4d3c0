/*
 * Holds the register table of one simulated board in a libmodbus mapping and fills it from text.
 * Scenario files and single settings both end in Set, which parses register and value and writes
 * only when both are good. Each step that fails puts its own context in front of the error text it
 * got from below.
 */
#include "board_image.hpp"

#include <json/reader.h>
#include <modbus.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>

#include "board_defaults.hpp"

namespace {

// strtol reports overflow through errno alone and leaves it as it was on success, hence the reset.
// The test of the end pointer refuses trailing characters, as in "12a".
std::optional<long> ParseNumber(const std::string& text, int base) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const long number = std::strtol(text.c_str(), &end, base);
  if (errno != 0 || *end != '\0') return std::nullopt;
  return number;
}

std::optional<int> ParseRegister(const std::string& text) {
  const std::optional<long> reg = ParseNumber(text, 10);
  if (!reg || *reg < 0 || *reg >= kBoardRegisters) return std::nullopt;
  return static_cast<int>(*reg);
}

}  // namespace

// The base is chosen after a leading minus, and "010" stays decimal 10. Negative values become
// two's complement: -50 is stored as 0xFFCE, or 65486.
std::optional<std::uint16_t> ParseRegisterValue(const std::string& text) {
  const std::size_t digits = text.rfind('-', 0) == 0 ? 1 : 0;
  const bool hex = text.compare(digits, 2, "0x") == 0 || text.compare(digits, 2, "0X") == 0;
  const std::optional<long> value = ParseNumber(text, hex ? 16 : 10);
  if (!value || *value < -32768 || *value > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(*value & 0xFFFF);
}

// Only holding registers are allocated, and libmodbus zeroes them. The static_assert on the
// defaults keeps the writes below inside the table.
BoardImage::BoardImage() : mapping_(modbus_mapping_new(0, 0, kBoardRegisters, 0)) {
  if (mapping_ == nullptr) throw std::bad_alloc();
  for (const DefaultRegister& row : kDefaultRegisters) {
    mapping_->tab_registers[row.reg] = row.value;
  }
}

BoardImage::~BoardImage() {
  modbus_mapping_free(mapping_);
}

// Does no range check: reg must be 0 to 4863.
std::uint16_t BoardImage::Get(int reg) const {
  return mapping_->tab_registers[reg];
}

bool BoardImage::Set(const std::string& reg, const std::string& value, std::string& error) {
  const std::optional<int> address = ParseRegister(reg);
  if (!address) {
    error = "register '" + reg + "' is not one of 0 to " + std::to_string(kBoardRegisters - 1);
    return false;
  }
  const std::optional<std::uint16_t> word = ParseRegisterValue(value);
  if (!word) {
    error = "register " + reg + ": value '" + value + "' is not a 16-bit number";
    return false;
  }
  mapping_->tab_registers[*address] = *word;
  return true;
}

// Splits at the first '=', so in "17=1=2" the value is "1=2", which Set refuses.
bool BoardImage::ApplySetting(const std::string& text, std::string& error) {
  const std::size_t eq = text.find('=');
  if (eq == std::string::npos) {
    error = "--set " + text + ": expected REG=VALUE";
    return false;
  }
  if (!Set(text.substr(0, eq), text.substr(eq + 1), error)) {
    error = "--set " + text + ": " + error;
    return false;
  }
  return true;
}

bool BoardImage::LoadScenario(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read scenario " + path + ": " + std::strerror(errno);
    return false;
  }
  Json::CharReaderBuilder builder;
  Json::Value scenario;
  std::string problems;
  if (!Json::parseFromStream(builder, in, &scenario, &problems)) {
    error = "scenario " + path + " is not valid JSON: " + problems;
    return false;
  }
  if (!scenario.isObject()) {
    error = "scenario " + path + ": expected a JSON object";
    return false;
  }
  for (const std::string& key : scenario.getMemberNames()) {
    if (key != "description" && key != "registers") {
      error = "scenario " + path + ": unknown member '" + key + "'";
      return false;
    }
  }
  // A missing "registers" member reads as null, which has no member names, so the loop below sets
  // nothing and the load succeeds.
  const Json::Value& registers = scenario["registers"];
  if (!registers.isNull() && !registers.isObject()) {
    error = "scenario " + path + ": \"registers\" must be an object";
    return false;
  }
  for (const std::string& reg : registers.getMemberNames()) {
    const Json::Value& value = registers[reg];
    const bool number = value.isIntegral();
    if (!number && !value.isString()) {
      error = "scenario " + path + ": register " + reg + " must be a number";
      return false;
    }
    // Numbers go through text to meet the same range check as strings: 70000 is refused either
    // way.
    const std::string text = number ? std::to_string(value.asInt64()) : value.asString();
    if (!Set(reg, text, error)) {
      error = "scenario " + path + ": " + error;
      return false;
    }
  }
  return true;
}
