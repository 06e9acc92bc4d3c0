#pragma once
#include <filesystem>

// A scratch directory of the target's own, removed at exit.
const std::filesystem::path& WorkDirectory();

// The device looks for its definition files under ./ini/ of the host's
// working directory; while one of these lives, that is the scratch
// directory. libFuzzer's own paths stay relative to where it was started.
class InWorkDirectory {
 public:
  InWorkDirectory();
  ~InWorkDirectory();
  InWorkDirectory(const InWorkDirectory&) = delete;
  InWorkDirectory& operator=(const InWorkDirectory&) = delete;

 private:
  std::filesystem::path previous_;
};

// libFuzzer calls this once before the first input; the replay tool too.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
