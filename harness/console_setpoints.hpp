#pragma once
#include "console_host.hpp"

// The set-points the console offers: the board's setting members, with the
// values their registers hold.
SetpointCodec ConsoleSetpoints();
