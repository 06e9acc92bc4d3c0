// ventaro-sim: a fresh-air main board on a Modbus line, for the harness and
// the end-to-end tests.
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "board_image.hpp"
#include "board_server.hpp"
#include "one_line.hpp"
#include "sim_options.hpp"
#include "stop_signal.hpp"

namespace {

enum ExitCode { kExitOk = 0, kExitLineLost = 1, kExitBadOptions = 2, kExitLineNotOpened = 4 };

int Fail(int code, std::string reason) {
  std::fprintf(stderr, "ventaro-sim: %s\n", OneLine(std::move(reason)).c_str());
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

  // One register image per unit: defaults, the scenarios, then the settings,
  // each in command-line order, those for every unit with those for this one.
  std::map<int, std::unique_ptr<BoardImage>> images;
  std::map<int, BoardImage*> boards;
  std::string error;
  for (const int unit : options.units) {
    auto& board = images[unit] = std::make_unique<BoardImage>();
    boards[unit] = board.get();
    for (const UnitText& scenario : options.scenarios) {
      if (scenario.unit.value_or(unit) == unit && !board->LoadScenario(scenario.text, error)) {
        return Fail(kExitBadOptions, error);
      }
    }
    for (const UnitText& setting : options.settings) {
      if (setting.unit.value_or(unit) == unit && !board->ApplySetting(setting.text, error)) {
        return Fail(kExitBadOptions, error);
      }
    }
  }

  BoardServer server(boards, options.server);
  if (!server.Start(error)) return Fail(kExitLineNotOpened, error);
  std::printf("%s\n", server.Address().c_str());
  std::fflush(stdout);
  if (!server.Serve(stop, error)) return Fail(kExitLineLost, error);
  return kExitOk;
}
