// DeviceIoControl with any command code, input bytes and output buffer, as
// the host's northbound side or a commissioning tool may send them.
//
// Input: code pick (see PickCommandCode), interface mode, buffer flags
// (bit 0: no output buffer, bit 1: no input buffer when the input is empty,
// bit 2: a negative input length), output length (signed 16-bit), then the
// command's input bytes.
#include <cstdint>
#include <vector>

#include "support/entry_guard.hpp"
#include "support/fuzz_device.hpp"
#include "support/view_checks.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  FuzzDevice fuzz;
  ventaro& device = fuzz.device;
  const int code = PickCommandCode(input);
  device.b_mode_ = static_cast<std::int8_t>(input.Byte());
  const std::uint8_t flags = input.Byte();
  const int outLen = input.Take<std::int16_t>();
  const std::string in = input.Rest();

  // Sized exactly, so a write past the length the host gave is caught.
  std::vector<unsigned char> out(outLen > 0 ? static_cast<std::size_t>(outLen) : 0);
  void* outBuffer = (flags & 1) != 0 ? nullptr : out.data();
  const void* inBuffer = in.empty() && (flags & 2) != 0 ? nullptr : in.data();
  const int inLen =
      (flags & 4) != 0 ? -1 - static_cast<int>(in.size()) : static_cast<int>(in.size());

  int written = 0;
  int result = 0;
  if (!CallEntry([&] {
        result = device.DeviceIoControl(code, inBuffer, inLen, outBuffer, outLen, written);
      })) {
    return 0;
  }
  CheckViewResult(device, code, result, outBuffer, outLen, written);
  return 0;
}
