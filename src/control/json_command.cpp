#include <json/reader.h>

#include "control/command_handlers.hpp"
#include "plugin/interface_mode.hpp"

namespace control {

namespace {
// Commands are JSON objects; a text that parses to anything else is refused
// like one that does not parse, before the host's member access meets it.
bool ParseCommandObject(const IoRequest& request, Json::Value& command) {
  const char* text = static_cast<const char*>(request.in);
  Json::Reader reader;
  return reader.parse(text, text + request.inLen, command, true) && command.isObject();
}
}  // namespace

int CheckJsonCommand(ventaro& device, const IoRequest& request) {
  if (!InputIsText(request)) return kRequestRefused;
  BeginCommand(device, request.code);
  Json::Value command;
  if (!ParseCommandObject(request, command)) return kRequestRefused;
  return PassOn(device, request);
}

// Sites of mode 1 hand signal commands to the host unread, so whatever
// buffer came goes on with the command.
int CheckSignalCommand(ventaro& device, const IoRequest& request) {
  const bool readsText = device.b_mode_ != kModeDefinitionFile;
  if (readsText && !InputIsText(request)) return kRequestRefused;
  BeginCommand(device, request.code);
  if (!readsText) return PassOn(device, request);
  Json::Value command;
  if (!ParseCommandObject(request, command)) return kRequestRefused;
  // The signal id is taken as text; an object or array has no text form.
  if (!command.get("signal_id", Json::Value()).isConvertibleTo(Json::stringValue)) {
    return kRequestRefused;
  }
  return PassOn(device, request);
}

}  // namespace control
