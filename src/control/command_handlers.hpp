#pragma once
#include "control/io_request.hpp"

namespace control {

using CommandHandler = int (*)(ventaro& device, const IoRequest& request);

// 206: word 0 register address, word 1 value.
int WriteSingleRegister(ventaro& device, const IoRequest& request);
// 210: word 0 first register address, the following words the values.
int WriteMultipleRegisters(ventaro& device, const IoRequest& request);
// 310: a JSON object for the host's own handling.
int CheckJsonCommand(ventaro& device, const IoRequest& request);
// 320: a JSON object naming a signal, for the host's own handling.
int CheckSignalCommand(ventaro& device, const IoRequest& request);
// 801: the data view as compact JSON text.
int CopyViewText(ventaro& device, const IoRequest& request);
// 803: the address of the data view.
int CopyViewPointer(ventaro& device, const IoRequest& request);
// Every other code: the outcome of the last write, then the host's handling.
int ReportWriteOutcome(ventaro& device, const IoRequest& request);

}  // namespace control
