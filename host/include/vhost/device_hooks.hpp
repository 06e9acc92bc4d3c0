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
// host's. Every use takes the table's lock, so devices on many line threads
// use it at once. A device's entries go when the device is destroyed.

// Null: nobody is told.
void SetHostObserver(const QZNVDevice& device, HostObserver* observer);
HostObserver* HostObserverOf(const QZNVDevice& device);

// Null: OpenPort has no line to open and succeeds.
void SetLine(const QZNVDevice& device, ModbusTransport* line);
ModbusTransport* LineOf(const QZNVDevice& device);

// The master runs one request at a time: a later request replaces one not
// yet taken.
void QueueRequest(const QZNVDevice& device, ModbusRequest request);
std::optional<ModbusRequest> TakeRequest(const QZNVDevice& device);

// Called by the host classes' destructor.
void ForgetDevice(const QZNVDevice& device);

// The stand-in takes the id that Init is given as the device's data id, as
// the host does when it configures a device (before InitSetting).
void AssignDataId(QZNVDevice& device, std::uint32_t dataId);

}  // namespace vhost
