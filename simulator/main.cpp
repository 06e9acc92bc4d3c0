// ventaro-sim: a fresh-air main board on a Modbus line, for the harness and
// the end-to-end tests.
#include <cstdio>
#include <string>

#include "board_image.hpp"
#include "board_server.hpp"
#include "sim_options.hpp"
#include "stop_signal.hpp"

namespace {

enum ExitCode { kExitOk = 0, kExitLineLost = 1, kExitBadOptions = 2, kExitLineNotOpened = 4 };

int Fail(int code, std::string reason) {
  for (char& c : reason) {
    if (c == '\n') c = ' ';
  }
  std::fprintf(stderr, "ventaro-sim: %s\n", reason.c_str());
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  const StopSignal stop;
  const ParsedSimOptions parsed = ParseSimOptions(argc, argv);
  if (parsed.status == ParsedSimOptions::Status::Help) {
    std::fputs(parsed.text.c_str(), stdout);
    return kExitOk;
  }
  if (parsed.status == ParsedSimOptions::Status::Error) return Fail(kExitBadOptions, parsed.text);
  const SimOptions& options = parsed.options;

  BoardImage board;
  std::string error;
  if (!options.scenarioPath.empty() && !board.LoadScenario(options.scenarioPath, error)) {
    return Fail(kExitBadOptions, error);
  }
  for (const std::string& setting : options.settings) {
    if (!board.ApplySetting(setting, error)) return Fail(kExitBadOptions, error);
  }

  BoardServer server(board, options.server);
  if (!server.Start(error)) return Fail(kExitLineNotOpened, error);
  std::printf("%s\n", server.Address().c_str());
  std::fflush(stdout);
  if (!server.Serve(stop, error)) return Fail(kExitLineLost, error);
  return kExitOk;
}
