/*
 * Routes a control call from the host to one handler. The arguments are bundled into an IoRequest,
 * the code is looked up in kCommands, and the handler's return value goes back unchanged. Result
 * sizes reach the host because IoRequest holds written by reference.
 */
#include <algorithm>
#include <array>

#include "control/command_handlers.hpp"
#include "plugin/diagnostic_line.hpp"

namespace control {
namespace {

struct CommandRow {
  int code;
  CommandHandler handler;
};

// Codes the driver answers itself; every other code reaches the host's
// handling through ReportWriteOutcome.
constexpr std::array<CommandRow, 6> kCommands{{
    {kCodeWriteSingle, &WriteSingleRegister},
    {kCodeWriteMultiple, &WriteMultipleRegisters},
    {kCodeJsonCommand, &CheckJsonCommand},
    {kCodeJsonSignalCommand, &CheckSignalCommand},
    {kCodeViewText, &CopyViewText},
    {kCodeViewPointer, &CopyViewPointer},
}};

// Compares each pair once at compile time. HandlerFor takes the first match, so a repeated code
// would leave its later row unreachable.
constexpr bool CodesAreDistinct() {
  for (std::size_t i = 0; i < kCommands.size(); ++i) {
    for (std::size_t j = i + 1; j < kCommands.size(); ++j) {
      if (kCommands[i].code == kCommands[j].code) return false;
    }
  }
  return true;
}
static_assert(CodesAreDistinct(), "each command code has one handler");

// Never returns null, so the caller can invoke the result directly.
CommandHandler HandlerFor(int code) {
  const auto row = std::find_if(kCommands.begin(), kCommands.end(),
                                [code](const CommandRow& r) { return r.code == code; });
  return row != kCommands.end() ? row->handler : &ReportWriteOutcome;
}

}  // namespace
}  // namespace control

int ventaro::DeviceIoControl(int code, const void* in, int inLen, void* out, int outLen,
                             int& written) {
  WriteDiagnosticLine("ventaro::DeviceIoControl ", code);
  return control::HandlerFor(code)(*this,
                                   control::IoRequest{code, in, inLen, out, outLen, written});
}
