#pragma once
#include "plugin/ventaro.hpp"

// What the host may rely on from one view request that returned result:
// 801 copies a whole JSON text that fits out and says its size in written,
// or copies nothing, returns -1 and says the size it needs; 803 hands out the
// address of the device's view. A broken promise is a finding.
void CheckViewResult(ventaro& device, int code, int result, const void* out, int outLen,
                     int written);

// Asks for the view as text the way the northbound side does: first for its
// size, then with a buffer that fits.
void FetchViewText(ventaro& device);

// A value query: it always throws one of the three status texts.
void CheckValueQuery(const ventaro& device);

// Whatever an input did, the host carries on polling: a stored record still
// completes a round, and the view is still handed out. A lock left held
// would hang here, which the fuzzer's time-out reports.
void CheckStillPolling(ventaro& device);
