#pragma once
#include <cstdint>
#include <optional>

#include "plugin/host/qzn_vdevice.hpp"
#include "vhost/modbus_request.hpp"

namespace vhost {

class HostObserver;
class ModbusTransport;

// What the stand-in host keeps for each device beside the host's own
// members: who sees the host calls the device makes, the line OpenPort
// opens, and the request its last read or write queued. Kept in a table of
// the stand-in keyed by the device, so the device's own layout stays the
// host's. Devices on different threads may use the table at once; one
// device's entries are used by one thread at a time, as the host calls it.
// A device's entries go when the device is destroyed.

// Null: nobody is told.
void SetHostObserver(const QZNVDevice& device, HostObserver* observer);
HostObserver* HostObserverOf(const QZNVDevice& device);

// Null: OpenPort has no line to open and succeeds.
void SetLine(const QZNVDevice& device, ModbusTransport* line);
ModbusTransport* LineOf(const QZNVDevice& device);

// A later request replaces one not yet taken, as the host's master runs only
// the last one asked for.
void QueueRequest(const QZNVDevice& device, ModbusRequest request);
std::optional<ModbusRequest> TakeRequest(const QZNVDevice& device);

// Called by the host classes' destructor.
void ForgetDevice(const QZNVDevice& device);

// The stand-in takes the id that Init is given as the device's data id, as
// the host does when it configures a device (before InitSetting).
void AssignDataId(QZNVDevice& device, std::uint32_t dataId);

}  // namespace vhost
