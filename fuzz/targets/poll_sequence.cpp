// The poll path as a flaky RS-485 line and a busy host drive it: any
// sequence of responses under any tag with any register words, failed
// exchanges, new rounds, commands, cache loads, queries and clock steps in
// between. Each step is one host call; a deliberate library error ends that
// call, and the host carries on with the next one.
//
// Input: the check set-up (see ConfigureChecks), then steps: one byte each
// naming the step (kSteps), followed by the step's operands.
#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "support/entry_guard.hpp"
#include "support/fuzz_device.hpp"
#include "support/view_checks.hpp"

namespace {

constexpr std::size_t kMaxSteps = 512;

// Tags of the poll blocks and write acknowledgements, their neighbours, and
// the codes of commands that also take over tab_.
constexpr std::array<int, 8> kEdgeTags{{10, 30, 206, 207, 210, 310, 320, 801}};

int PickTag(FuzzInput& input) {
  const std::uint8_t pick = input.Byte();
  if (pick < 19 * 8) return 11 + pick % 19;
  if (pick < 19 * 8 + kEdgeTags.size() * 8) return kEdgeTags[pick % kEdgeTags.size()];
  return input.Take<std::int16_t>();
}

// A response as the host hands it over: optionally under another tag than
// the one the device set (a late answer after a command took the line), with
// as many register words as the line delivered.
void Respond(ventaro& device, FuzzInput& input) {
  const std::uint8_t how = input.Byte();
  if ((how & 0x80) != 0) device.tab_ = PickTag(input);
  const std::size_t words = std::min<std::size_t>(how & 0x7F, std::size(device.rxRegs_));
  for (std::size_t i = 0; i < words; ++i) device.rxRegs_[i] = input.Take<std::uint16_t>();
  CallEntry([&] { device.process_payload(device.tab_, static_cast<unsigned>(2 * words)); });
}

void Command(ventaro& device, FuzzInput& input) {
  const int code = PickCommandCode(input);
  const std::string in = input.Text(input.Byte());
  std::vector<unsigned char> out(input.Byte());
  const int outLen = static_cast<int>(out.size());
  int written = 0;
  int result = 0;
  if (CallEntry([&] {
        result = device.DeviceIoControl(code, in.data(), static_cast<int>(in.size()), out.data(),
                                        outLen, written);
      })) {
    CheckViewResult(device, code, result, out.data(), outLen, written);
  }
}

void LoadStored(ventaro& device, FuzzInput& input) {
  const std::string stored = input.Text(sizeof(ventaro_Data_t));
  CallEntry([&] { device.LoadFromCache(stored); });
}

// Steps the clock by up to a day either way, or by any amount.
void StepClock(ventaro&, FuzzInput& input) {
  const std::uint8_t how = input.Byte();
  const std::int64_t step = (how & 1) != 0
                                ? input.Take<std::int64_t>() / 2
                                : static_cast<std::int64_t>(input.Take<std::int32_t>() % 86'400);
  std::time_t stepped;
  if (!__builtin_add_overflow(FuzzClock::now, step, &stepped)) FuzzClock::now = stepped;
}

void StartRound(ventaro& device, FuzzInput&) {
  CallEntry([&] { device.RefreshStatus(); });
}
void FailExchange(ventaro& device, FuzzInput&) {
  CallEntry([&] { device.on_error(); });
}
void Query(ventaro& device, FuzzInput&) {
  CheckValueQuery(device);
}

using Step = void (*)(ventaro&, FuzzInput&);
// Responses come most often, as on the line.
constexpr std::array<Step, 8> kSteps{
    {&Respond, &Respond, &StartRound, &FailExchange, &Command, &LoadStored, &Query, &StepClock}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  FuzzDevice fuzz;
  ventaro& device = fuzz.device;
  ConfigureChecks(device, input);
  for (std::size_t step = 0; step < kMaxSteps && !input.Empty(); ++step) {
    kSteps[input.Byte() % kSteps.size()](device, input);
  }
  CheckStillPolling(device);
  return 0;
}
