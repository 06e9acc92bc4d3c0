#pragma once
#include "plugin/host/sp_modbus.hpp"
#include "vhost/transport.hpp"

namespace vhost {

struct ExchangeOutcome {
  bool completed = false;  // process_payload ended the exchange with 0
  int requests = 0;        // requests run on the line
  ExchangeResult failure;  // set when a request failed
};

// Drives a device's queued requests on a transport, as the host's master
// does: each answer goes to process_payload until it returns 0; a failed
// request goes to on_error and ends the exchange.
ExchangeOutcome RunExchange(SPModbus& device, ModbusTransport& transport);

}  // namespace vhost
