/*
 * Carries a register write from its command text to the JSON line that reports it.
 * ParseRegisterWrite and OutsideSetPoints check the text and the registers, and
 * ExecuteRegisterWrite hands the write to the device, runs the exchange and asks for the outcome.
 * WritePlan queues writes and counts their results. SendPending reports raw writes and failures at
 * once but holds back a set-point that went out without a problem until ReadBack gets the next
 * view. UnsentLines closes whatever is left when no such view comes.
 */
#include "register_write.hpp"

#include <charconv>
#include <exception>
#include <string_view>

#include "json_text.hpp"
#include "plugin/command_codes.hpp"
#include "readable_view.hpp"
#include "set_points.hpp"
#include "vhost/exchange.hpp"

// The plug-in's member tables and decoding rules.
using namespace view;

namespace {

// A code the device does not handle itself: it puts the outcome of its last
// write into the output buffer before the host's handling.
constexpr int kCodeWriteOutcome = 0;
constexpr unsigned long kLargestRegisterNumber = 65535;

const char* OptionName(RegisterWrite::Kind kind) {
  return kind == RegisterWrite::Kind::Single ? "--write" : "--write-multi";
}

const char* KindWord(RegisterWrite::Kind kind) {
  return kind == RegisterWrite::Kind::Single ? "single" : "multiple";
}

// The whole text must be one number. from_chars takes no blanks, no plus and, for an unsigned
// type, no minus, and stop != end refuses a tail as in 12x. So 0x1F gives 31, while a bare 0x is
// too short for the prefix rule, is read as decimal and fails at the x.
std::optional<std::uint16_t> ParseWord(std::string_view text) {
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  unsigned long value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, status] = std::from_chars(text.data(), end, value, base);
  if (status != std::errc() || stop != end || value > kLargestRegisterNumber) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

// A negative value for a register the board reads as signed, in two's
// complement: -50 for register 104 goes out as 65486.
std::optional<std::uint16_t> ParseValue(std::string_view text, int reg) {
  if (text.empty() || text[0] != '-') return ParseWord(text);
  if (!IsSignedRegister(reg)) return std::nullopt;
  text.remove_prefix(1);
  const std::optional<std::uint16_t> magnitude = ParseWord(text);
  // ParseWord accepts hex, so -0x10 would come through as 16 without the prefix tests. 32768 is
  // the largest magnitude that a signed 16-bit register can hold.
  if (!magnitude || *magnitude > 32768 || text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0) {
    return std::nullopt;
  }
  // For -0 the difference is 65536, which the cast turns into 0.
  return static_cast<std::uint16_t>(65536 - *magnitude);
}

// Empty parts are kept, so 1,,2 gives three parts and ParseWord then refuses the middle one. The
// result has at least one part, and the parts point into the caller's text, which must outlive
// them.
std::vector<std::string_view> SplitAtCommas(std::string_view text) {
  std::vector<std::string_view> parts;
  for (std::size_t comma = text.find(','); comma != std::string_view::npos;
       comma = text.find(',')) {
    parts.push_back(text.substr(0, comma));
    text.remove_prefix(comma + 1);
  }
  parts.push_back(text);
  return parts;
}

std::string NotANumber(RegisterWrite::Kind kind, const std::string& text, std::string_view what,
                       std::string_view part) {
  return std::string(OptionName(kind)) + " " + text + ": " + std::string(what) + " '" +
         std::string(part) + "' is not a number 0..65535 (decimal or 0x hex)" +
         (part.substr(0, 1) == "-" ? ", and its register is not signed" : "");
}

// The device takes the address as the first word and the values after it: 265 for register 96 goes
// in as {96, 265}, four bytes.
std::vector<std::uint16_t> InputWords(const RegisterWrite& write) {
  std::vector<std::uint16_t> words{write.address};
  words.insert(words.end(), write.values.begin(), write.values.end());
  return words;
}

// Fills outcome step by step, so that what is known so far survives an early return or an
// exception.
void RunWrite(SPModbus& device, vhost::ModbusTransport& line, const RegisterWrite& write,
              WriteOutcome& outcome) {
  const std::vector<std::uint16_t> words = InputWords(write);
  const int code =
      write.kind == RegisterWrite::Kind::Single ? kCodeWriteSingle : kCodeWriteMultiple;
  int written = 0;
  const int issued = device.DeviceIoControl(
      code, words.data(), static_cast<int>(words.size() * sizeof(words[0])), nullptr, 0, written);
  if (issued != 0) {
    outcome.problem =
        "the plug-in refused command " + std::to_string(code) + " with " + std::to_string(issued);
    return;
  }
  // Set once the device has accepted the command, before the exchange: a write whose exchange
  // fails still counts as sent.
  outcome.sent = true;
  const vhost::ExchangeOutcome exchange = vhost::RunExchange(device, line);
  if (!exchange.failure.ok()) {
    outcome.problem =
        std::string(vhost::KindName(exchange.failure.kind)) + ": " + exchange.failure.detail;
  } else if (!exchange.completed) {
    outcome.problem = "the plug-in did not end the write exchange";
  }

  // The outcome is asked for even after a failed exchange, so a line can carry both a result and
  // an error. An earlier problem is kept, since it lies nearer to the cause.
  std::int32_t result = -1;
  written = 0;
  device.DeviceIoControl(kCodeWriteOutcome, nullptr, 0, &result, sizeof result, written);
  // The number of bytes written tells whether an outcome came back; the call's return value is not
  // looked at.
  if (written != static_cast<int>(sizeof result)) {
    if (outcome.problem.empty()) outcome.problem = "the plug-in reported no write outcome";
    return;
  }
  outcome.result = result;
}

}  // namespace

std::optional<RegisterWrite> ParseRegisterWrite(RegisterWrite::Kind kind, const std::string& text,
                                                std::string& error) {
  const char* form = kind == RegisterWrite::Kind::Single ? "ADDR=VALUE" : "ADDR=V1,V2,...";
  const std::size_t equals = text.find('=');
  if (equals == std::string::npos) {
    error = std::string(OptionName(kind)) + ": expected " + form + ", got '" + text + "'";
    return std::nullopt;
  }
  std::string_view whole(text);
  std::optional<std::uint32_t> dataId;
  // Only a colon before the equals sign separates a data id: 101:96=265 gives id 101 and leaves
  // 96=265.
  if (const std::size_t colon = whole.substr(0, equals).find(':'); colon != std::string::npos) {
    const std::string_view idText = whole.substr(0, colon);
    std::uint32_t id = 0;
    const auto [stop, status] = std::from_chars(idText.data(), idText.data() + idText.size(), id);
    if (status != std::errc() || stop != idText.data() + idText.size()) {
      error = std::string(OptionName(kind)) + " " + text + ": data id '" + std::string(idText) +
              "' is not a number";
      return std::nullopt;
    }
    dataId = id;
    whole.remove_prefix(colon + 1);
  }
  // Searched anew because removing the id has shifted the positions: in 101:96=265 the sign moves
  // from 6 to 2.
  const std::size_t assign = whole.find('=');
  const std::string_view addressText = whole.substr(0, assign);
  const std::optional<std::uint16_t> address = ParseWord(addressText);
  if (!address) {
    error = NotANumber(kind, text, "address", addressText);
    return std::nullopt;
  }
  // A single write keeps its tail in one piece, so --write 96=1,2 fails as a bad number instead of
  // dropping a value.
  const std::vector<std::string_view> valueTexts = kind == RegisterWrite::Kind::Single
                                                       ? std::vector{whole.substr(assign + 1)}
                                                       : SplitAtCommas(whole.substr(assign + 1));
  if (valueTexts.size() > kMostRegistersPerWrite) {
    error = std::string(OptionName(kind)) + " " + text + ": at most " +
            std::to_string(kMostRegistersPerWrite) + " values, got " +
            std::to_string(valueTexts.size());
    return std::nullopt;
  }
  RegisterWrite write;
  write.kind = kind;
  write.dataId = dataId;
  write.address = *address;
  for (const std::string_view valueText : valueTexts) {
    // The values parsed so far give the offset, so each value is judged by the sign rule of its
    // own register.
    const int reg = write.address + static_cast<int>(write.values.size());
    const std::optional<std::uint16_t> value = ParseValue(valueText, reg);
    if (!value) {
      error = NotANumber(kind, text, "value", valueText);
      return std::nullopt;
    }
    write.values.push_back(*value);
  }
  // There is at least one value here, so the subtraction cannot wrap. Address 65535 passes with
  // one value, and with two the last register would be 65536.
  if (write.address + write.values.size() - 1 > kLargestRegisterNumber) {
    error = std::string(OptionName(kind)) + " " + text + ": the registers run past 65535";
    return std::nullopt;
  }
  return write;
}

// Names the first register outside the range and returns an empty string when there is none.
std::string OutsideSetPoints(const RegisterWrite& write) {
  for (std::size_t i = 0; i < write.values.size(); ++i) {
    const int reg = write.address + static_cast<int>(i);
    if (!InSetPointRange(reg)) {
      return std::string(OptionName(write.kind)) + ": register " + std::to_string(reg) +
             " is not a set-point (" + std::to_string(FirstSetPointRegister()) + " to " +
             std::to_string(LastSetPointRegister()) + "); add --force to write it anyway";
    }
  }
  return {};
}

WriteOutcome ExecuteRegisterWrite(SPModbus& device, vhost::ModbusTransport& line,
                                  const RegisterWrite& write) {
  WriteOutcome outcome;
  try {
    RunWrite(device, line, write, outcome);
  } catch (const std::exception& e) {
    // outcome was passed by reference, so sent still tells whether the command had been accepted
    // before the exception.
    outcome.problem = std::string("the plug-in threw: ") + e.what();
  }
  return outcome;
}

std::string FormatWriteLine(const RegisterWrite& write, const WriteOutcome& outcome,
                            const std::string& readBack) {
  std::string line = "{";
  if (write.setPoint != nullptr) {
    // A set-point write needs at least one value, because front() is read here.
    line += "\"set\":" + JsonString(write.setPoint->label) +
            ",\"value\":" + SetPointValueJson(*write.setPoint, write.values.front()) + ",";
  } else {
    line += std::string("\"write\":\"") + KindWord(write.kind) + "\",";
  }
  line += "\"address\":" + std::to_string(write.address) + ",\"values\":[";
  for (std::size_t i = 0; i < write.values.size(); ++i) {
    if (i > 0) line += ',';
    line += std::to_string(write.values[i]);
  }
  line += "],\"result\":" + std::to_string(outcome.result);
  // read_back is left out for a set-point that never went out, where there is nothing to compare.
  if (write.setPoint != nullptr && outcome.sent) line += ",\"read_back\":" + readBack;
  if (!outcome.problem.empty()) line += ",\"error\":" + JsonString(outcome.problem);
  return line + "}";
}

WritePlan::WritePlan(std::vector<RegisterWrite> writes) {
  for (RegisterWrite& write : writes) Add(std::move(write));
}

void WritePlan::Add(RegisterWrite write) {
  pending_.push_back(std::move(write));
}

std::vector<std::string> WritePlan::SendPending(SPModbus& device, vhost::ModbusTransport& line) {
  std::vector<std::string> lines;
  for (RegisterWrite& write : pending_) {
    const WriteOutcome outcome = ExecuteRegisterWrite(device, line, write);
    // Each write is counted here once; ReadBack only reports it later and must not count it again.
    ++(outcome.AcknowledgedAsExpected() ? acknowledged_ : notAcknowledged_);
    // A set-point's line waits for the next round, which reads the value back.
    if (write.setPoint != nullptr && outcome.sent && outcome.problem.empty()) {
      // The write is moved out of pending_, which is cleared after the loop, so nothing may use
      // the entry again.
      awaitingReadBack_.push_back({std::move(write), outcome});
    } else {
      lines.push_back(FormatWriteLine(write, outcome));
    }
  }
  pending_.clear();
  return lines;
}

std::vector<std::string> WritePlan::ReadBack(const Json::Value& view) {
  std::vector<std::string> lines;
  for (const Sent& sent : awaitingReadBack_) {
    // Json::Value::find takes the start and end of the key. A view that is no object, or one
    // without the label, yields null as the value read back.
    const Json::Value* shown =
        view.isObject() ? view.find(sent.write.setPoint->label,
                                    sent.write.setPoint->label +
                                        std::char_traits<char>::length(sent.write.setPoint->label))
                        : nullptr;
    lines.push_back(FormatWriteLine(sent.write, sent.outcome,
                                    shown == nullptr ? "null" : ReadableJson(*shown)));
  }
  awaitingReadBack_.clear();
  return lines;
}

std::vector<std::string> WritePlan::UnsentLines() {
  std::vector<std::string> lines;
  // These writes went out and were counted by SendPending, so only their lines are added. Those
  // still pending were never sent and count as not acknowledged below.
  for (const Sent& sent : awaitingReadBack_)
    lines.push_back(FormatWriteLine(sent.write, sent.outcome));
  awaitingReadBack_.clear();
  WriteOutcome unsent;
  unsent.problem = "not sent: no poll round completed";
  for (const RegisterWrite& write : pending_) {
    lines.push_back(FormatWriteLine(write, unsent));
    ++notAcknowledged_;
  }
  pending_.clear();
  return lines;
}

std::string WritePlan::SummaryLine() const {
  if (acknowledged_ + notAcknowledged_ == 0) return {};
  return "ventaro-host: writes: " + std::to_string(acknowledged_) + " acknowledged, " +
         std::to_string(notAcknowledged_) + " not acknowledged as expected";
}

bool WritePlan::AllAcknowledged() const {
  // A write still waiting counts against success, while a plan without writes is true.
  return notAcknowledged_ == 0 && pending_.empty();
}
