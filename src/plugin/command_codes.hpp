#pragma once

// Codes the host passes to DeviceIoControl; the two writes also tag their
// acknowledgement in tab_.
inline constexpr int kCodeWriteSingle = 206;
inline constexpr int kCodeWriteMultiple = 210;
inline constexpr int kCodeJsonCommand = 310;
inline constexpr int kCodeJsonSignalCommand = 320;
inline constexpr int kCodeViewText = 801;
inline constexpr int kCodeViewPointer = 803;

// Outcome of a register write, as writeResult_ and the host see it.
inline constexpr int kWriteNone = -1;
inline constexpr int kWriteMatched = 1;
inline constexpr int kWriteMismatched = 3;
