// Heap held per configured device: every allocation of the process is
// counted while devices are made, configured and polled once.
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "bench_device.hpp"
#include "plugin/command_codes.hpp"

namespace {

// Live bytes through operator new, as the allocator sized the blocks.
std::size_t liveNewBytes = 0;

void* Allocate(std::size_t size) {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  liveNewBytes += malloc_usable_size(block);
  return block;
}

void Release(void* block) noexcept {
  if (block == nullptr) return;
  liveNewBytes -= malloc_usable_size(block);
  std::free(block);
}

}  // namespace

void* operator new(std::size_t size) {
  return Allocate(size);
}
void* operator new[](std::size_t size) {
  return Allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void operator delete(void* block) noexcept {
  Release(block);
}
void operator delete[](void* block) noexcept {
  Release(block);
}
void operator delete(void* block, std::size_t) noexcept {
  Release(block);
}
void operator delete[](void* block, std::size_t) noexcept {
  Release(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
  Release(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
  Release(block);
}

namespace {

// Both counts at one moment. The allocator's in-use figure also holds what
// the JSON library takes with malloc (its string values and member keys it
// copies) and the allocator's own chunk headers.
struct HeapUse {
  std::size_t newBytes;
  std::size_t mallocBytes;

  HeapUse operator-(const HeapUse& earlier) const {
    return {newBytes - earlier.newBytes, mallocBytes - earlier.mallocBytes};
  }
  HeapUse& operator+=(const HeapUse& more) {
    newBytes += more.newBytes;
    mallocBytes += more.mallocBytes;
    return *this;
  }
};

HeapUse Now() {
  const struct mallinfo2 info = mallinfo2();
  return {liveNewBytes, info.uordblks + info.hblkhd};
}

using DeviceMaker = std::unique_ptr<ventaro> (*)();

// The fewest signals a realistic site configures.
std::unique_ptr<ventaro> Mode1With30Signals() {
  return bench::MakeMode1Device(30);
}

std::unique_ptr<ventaro> Mode1WithReportRules() {
  auto device = bench::MakeMode1Device();
  bench::AddHostReportRules(*device);
  return device;
}

struct Scenario {
  const char* name;
  DeviceMaker make;
};

constexpr Scenario kScenarios[] = {
    {"mode1", &bench::MakeMode1Device},
    {"mode1_30", &Mode1With30Signals},
    {"mode1_report_rules", &Mode1WithReportRules},
    {"mode5", &bench::MakeMode5Device},
};

// Devices measured together; one made before them takes the process's
// one-time costs (library statics, stream buffers).
constexpr std::size_t kDevices = 16;

std::string Measure(const Scenario& scenario, const std::vector<std::uint16_t>& board) {
  std::vector<std::unique_ptr<ventaro>> devices;
  devices.reserve(kDevices + 1);
  const HeapUse start = Now();
  devices.push_back(scenario.make());
  bench::RunRound(*devices.back(), board);
  const HeapUse first = Now() - start;
  HeapUse configured{};
  HeapUse polled{};
  HeapUse viewText{};
  std::vector<char> out(64 * 1024);
  for (std::size_t i = 0; i < kDevices; ++i) {
    const HeapUse before = Now();
    devices.push_back(scenario.make());
    const HeapUse made = Now();
    bench::RunRound(*devices.back(), board);
    configured += made - before;
    const HeapUse round = Now();
    polled += round - made;
    // The text a data request keeps until the next build.
    int written = 0;
    devices.back()->DeviceIoControl(kCodeViewText, nullptr, 0, out.data(),
                                    static_cast<int>(out.size()), written);
    viewText += Now() - round;
  }
  const std::string prefix = std::string(scenario.name) + "_";
  std::string figures;
  const auto put = [&](const char* name, std::size_t value) {
    figures += prefix + name + " " + std::to_string(value) + "\n";
  };
  put("first_device_new_bytes", first.newBytes);
  put("device_new_bytes", (configured.newBytes + polled.newBytes) / kDevices);
  put("device_malloc_bytes", (configured.mallocBytes + polled.mallocBytes) / kDevices);
  put("configured_new_bytes", configured.newBytes / kDevices);
  put("first_round_new_bytes", polled.newBytes / kDevices);
  put("view_text_new_bytes", viewText.newBytes / kDevices);
  put("signals", devices.back()->aiSignalMap_.size());
  return figures;
}

}  // namespace

// Prints "name value" lines once the devices are gone; the plug-in's
// diagnostic lines are swallowed while they live.
int main() {
  const std::vector<std::uint16_t> board = bench::BoardRegisters();
  std::string figures = "sizeof_device " + std::to_string(sizeof(ventaro)) + "\n";
  {
    const bench::QuietStdout quiet;
    for (const Scenario& scenario : kScenarios) figures += Measure(scenario, board);
  }
  std::fputs(figures.c_str(), stdout);
  return 0;
}
