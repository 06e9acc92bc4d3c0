#pragma once
#include <filesystem>

#include "scratch_dir.hpp"

// A scratch directory of the target's own, removed at exit. The device
// looks for its definition files under ./ini/ of the host's working
// directory; a target makes this one the working directory only while it
// runs an input (InDirectory), so libFuzzer's own paths stay relative to
// where it was started.
std::filesystem::path WorkDirectory();

// libFuzzer calls this once before the first input; the replay tool too.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
