// Commits one fault of the kind named on the command line, then says it got
// past it. A sanitizer build must stop at the fault with a report: a build
// that lets the program go on would let every such fault in the suite pass.
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

namespace {

int SignedOverflow() {
  volatile int big = INT_MAX;
  return big + 1;
}

int HeapOverflow() {
  auto bytes = std::make_unique<char[]>(8);
  volatile int index = 8;
  return bytes[index];
}

char* volatile lostBlock = nullptr;

int Leak() {
  lostBlock = new char[64];
  lostBlock = nullptr;
  return 0;
}

// Two threads write one counter with nothing ordering the writes. The
// sanitizer misses a single such race now and then (about one run in ten
// under clang's runtime), so the canary races on a fresh counter many times
// over: the first report ends the run.
int Race() {
  static int shared[64] = {};
  for (int& counter : shared) {
    std::thread other([&counter] { ++counter; });
    ++counter;
    other.join();
  }
  return shared[0];
}

struct Fault {
  const char* kind;
  int (*commit)();
};

constexpr Fault kFaults[] = {
    {"signed-overflow", &SignedOverflow},
    {"heap-overflow", &HeapOverflow},
    {"leak", &Leak},
    {"race", &Race},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  for (const Fault& fault : kFaults) {
    if (std::strcmp(argv[1], fault.kind) != 0) continue;
    const int result = fault.commit();
    std::printf("past the fault (%d)\n", result);
    return 0;
  }
  return 2;
}
