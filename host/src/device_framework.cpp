// Bodies of the host's device classes, as the stand-in host provides them.
#include <json/writer.h>

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "plugin/host/provider.hpp"
#include "record.hpp"
#include "vhost/device_hooks.hpp"
#include "vhost/transport.hpp"

using vhost::BytesOf;
using vhost::HostObserverOf;
using vhost::Record;
namespace call_name = vhost::call_name;

namespace {

// Built member by member: the order of rule_value's members is the host's.
rule_value Rule(int level, const std::string& signalId, const std::string& alarmId,
                const std::string& valueText, const std::string& message, bool alarm) {
  rule_value rule;
  rule.level = level;
  rule.signalId = signalId;
  rule.alarmId = alarmId;
  rule.valueText = valueText;
  rule.message = message;
  rule.alarm = alarm;
  return rule;
}

}  // namespace

VDeviceInterface::~VDeviceInterface() = default;

QZNVDevice::QZNVDevice() = default;
// Every device of the stand-in is a QZNVDevice: its entries in the stand-in's
// table go with it.
QZNVDevice::~QZNVDevice() {
  // This runs after the destructors of the derived classes, so host calls made while they run
  // still find their observer. The table is keyed by address: an entry left behind would pass to
  // the next device built at the same place.
  vhost::ForgetDevice(*this);
}

std::string QZNVDevice::Get_Value(unsigned int, const std::string&) const {
  // The base class holds no values, so a lookup that reaches it ends in an exception, unlike
  // Get_SP_Value, which answers with an empty text.
  throw std::out_of_range("数据未就绪");
}

int QZNVDevice::DeviceIoControl(int code, const void* in, int inLen, void*, int outLen, int&) {
  // A negative inLen is recorded as given but yields an empty buffer; cast straight to size_t it
  // would become a huge length.
  Record(HostObserverOf(*this), call_name::kDeviceIoControl, code,
         BytesOf(in, inLen > 0 ? static_cast<std::size_t>(inLen) : 0), inLen, outLen);
  return 0;
}

void QZNVDevice::Reset() {}
bool QZNVDevice::InitV(QZNVDevice*, unsigned int, const Json::Value&) {
  return true;
}
bool QZNVDevice::Init(std::weak_ptr<QZNController>, unsigned int id, const Json::Value&) {
  // The id is the one thing kept here. AssignDataId counts on that: it passes an empty controller
  // and a null JSON value.
  dataId_ = id;
  return true;
}
bool QZNVDevice::InitSetting(const Json::Value&) {
  return true;
}
bool QZNVDevice::IsSupportDevice(const std::string& model) const {
  return model == model_;
}

void QZNVDevice::SendSP(int number, const unsigned char* bytes, unsigned int length, bool urgent) {
  // The call is recorded and goes no further; the line carries only what QueueRequest holds.
  Record(HostObserverOf(*this), call_name::kSendSP, number, BytesOf(bytes, length), length, urgent);
}

void QZNVDevice::SendDelayData(int) {}
void QZNVDevice::SendDoData(int, char) {}
int QZNVDevice::ReadDi(int) {
  return 0;
}
float QZNVDevice::ReadAi(int) {
  return 0;
}
std::string QZNVDevice::Get_SP_Value(unsigned int, const std::string&) {
  return {};
}
int QZNVDevice::RefreshStatus() {
  return 0;
}

bool QZNVDevice::CheckThreshold(const std::string& signalId, const std::string& signalName,
                                const float& value, int kind) {
  // Recorded before the rule is queued, so an observer sees the value that was checked; the rule
  // itself does not carry it.
  Record(HostObserverOf(*this), call_name::kCheckThreshold, signalId, signalName, value, kind);
  // The stand-in host has no limits of its own for analog signals: the check
  // is queued for the batch evaluation as a rule that is not in alarm.
  ruleValues_.push_back(Rule(0, signalId, signalName, {}, {}, false));
  return false;
}

bool QZNVDevice::CheckThresholdBool(int level, const std::string& signalId,
                                    const std::string& alarmId, const std::string& valueText,
                                    const std::string& message, bool alarm, unsigned short seq) {
  // seq reaches the trace but not the rule. The alarm flag is the caller's own verdict, handed
  // back unchanged, and a rule is queued for a signal that is not in alarm too.
  Record(HostObserverOf(*this), call_name::kCheckThresholdBool, level, signalId, alarmId, valueText,
         message, alarm, static_cast<int>(seq));
  ruleValues_.push_back(Rule(level, signalId, alarmId, valueText, message, alarm));
  return alarm;
}

bool QZNVDevice::CheckAOReport(const std::string& signalId, float value) {
  Record(HostObserverOf(*this), call_name::kCheckAOReport, signalId, value);
  return true;
}

bool QZNVDevice::DoBatchCheckThreshold(const std::vector<rule_value>& rules) {
  // The trace gets the number of rules, not their contents.
  Record(HostObserverOf(*this), call_name::kDoBatchCheckThreshold, rules.size());
  // One rule in alarm is enough for true; an empty list gives false.
  return std::any_of(rules.begin(), rules.end(), [](const rule_value& r) { return r.alarm; });
}

bool QZNVDevice::SaveDeviceHistory(const unsigned char* bytes, unsigned int length) {
  Record(HostObserverOf(*this), call_name::kSaveDeviceHistory, BytesOf(bytes, length), length);
  return true;
}

QZNSPDevice::QZNSPDevice() = default;
QZNSPDevice::~QZNSPDevice() = default;

void QZNSPDevice::Reset() {
  // Recorded from this class on; the Reset of QZNVDevice leaves no trace.
  Record(HostObserverOf(*this), call_name::kReset);
}
bool QZNSPDevice::Init(std::weak_ptr<QZNController> controller, unsigned int id,
                       const Json::Value& settings) {
  return QZNVDevice::Init(std::move(controller), id, settings);
}
int QZNSPDevice::RefreshStatus() {
  Record(HostObserverOf(*this), call_name::kRefreshStatus);
  return 0;
}
int QZNSPDevice::process(unsigned char*, unsigned int) {
  return 0;
}
bool QZNSPDevice::IsProcessing() {
  return false;
}
bool QZNSPDevice::IsStalled() {
  return false;
}
int QZNSPDevice::SendData(const unsigned char*, unsigned int) {
  return 0;
}
int QZNSPDevice::SendParityData(const unsigned char*, unsigned int, EnumParity) {
  return 0;
}

bool QZNSPDevice::OpenPort() {
  // Recorded before the line is tried, so an attempt that fails shows in the trace as well.
  Record(HostObserverOf(*this), call_name::kOpenPort);
  vhost::ModbusTransport* line = vhost::LineOf(*this);
  return line == nullptr || line->Open();
}

void QZNSPDevice::ClosePort() {}

SPModbus::SPModbus() = default;
SPModbus::~SPModbus() = default;

int SPModbus::process(unsigned char*, unsigned int) {
  return 0;
}

bool SPModbus::InitSetting(const Json::Value& settings) {
  // The settings are turned into text only when somebody listens; without an observer that work is
  // skipped.
  if (vhost::HostObserver* observer = HostObserverOf(*this)) {
    Json::StreamWriterBuilder compact;
    compact["indentation"] = "";
    Record(observer, call_name::kInitSetting, Json::writeString(compact, settings));
  }
  return true;
}

// Returning 0 means the request is queued, not answered. RunExchange takes it later, and the
// answer arrives through process_payload. A second call before then replaces the first request.
int SPModbus::modbus_read_registers(int address, int count) {
  Record(HostObserverOf(*this), call_name::kReadRegisters, address, count);
  vhost::QueueRequest(*this, {vhost::ModbusRequest::Kind::ReadHolding, address, count, {}});
  return 0;
}

int SPModbus::modbus_write_register(int address, int value) {
  Record(HostObserverOf(*this), call_name::kWriteRegister, address, value);
  // The request keeps the low 16 bits, while the trace shows the int as passed: -1 goes out as
  // 65535 and 65536 as 0. The count of 1 makes RunExchange report an answer of 2 bytes.
  vhost::QueueRequest(
      *this,
      {vhost::ModbusRequest::Kind::WriteSingle, address, 1, {static_cast<std::uint16_t>(value)}});
  return 0;
}

int SPModbus::modbus_write_registers(int address, int count, const unsigned short* values) {
  // A count of zero or less copies nothing from values, though the trace and the request still
  // carry the count as given. For a count of 3, n is 3 and the trace takes 6 bytes.
  const std::size_t n = count > 0 ? static_cast<std::size_t>(count) : 0;
  Record(HostObserverOf(*this), call_name::kWriteRegisters, address, count,
         BytesOf(values, n * sizeof(unsigned short)));
  // The registers are copied into the request, so the caller's array may go as soon as this
  // returns.
  vhost::QueueRequest(*this, {vhost::ModbusRequest::Kind::WriteMultiple, address, count,
                              std::vector<std::uint16_t>(values, values + n)});
  return 0;
}

Provider::~Provider() = default;
QZNSPDeviceProvider::~QZNSPDeviceProvider() = default;
