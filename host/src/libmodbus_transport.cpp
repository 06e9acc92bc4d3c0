/*
 * Carries Modbus requests over TCP or a serial line through libmodbus. Execute opens the line if
 * needed, waits out the required silence, runs the request and sorts a failure into a kind. That
 * kind decides what happens before the next request: nothing after an exception reply, a new
 * connection after a TCP fault, or a wait for quiet on a serial line. The flags reconnect_ and
 * settle_ carry this decision from one call to the next, and nothing here locks them, so calls on
 * one transport must not overlap.
 */
#include "vhost/libmodbus_transport.hpp"

#include <modbus.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <thread>

namespace vhost {
namespace {

using Kind = ExchangeResult::Kind;

struct ErrnoKind {
  int error;
  Kind kind;
};

// What a failed libmodbus call means for the exchange. Exception replies are
// a range of their own (see ClassifyModbusError).
constexpr ErrnoKind kErrnoKinds[] = {
    {ETIMEDOUT, Kind::Timeout},
    {EMBBADCRC, Kind::Crc},
    {ECONNRESET, Kind::Connection},
    {EPIPE, Kind::Connection},
    {ECONNREFUSED, Kind::Connection},
    {EBADF, Kind::Connection},
    {ENOTCONN, Kind::Connection},
    {ECONNABORTED, Kind::Connection},
    // A serial adapter that was unplugged, or a pseudo-terminal whose other
    // side went away.
    {EIO, Kind::Connection},
    {ENXIO, Kind::Connection},
    {ENODEV, Kind::Connection},
};

constexpr int kFunctionWriteSingle = 0x06;
constexpr int kExceptionFlag = 0x80;
constexpr int kDataBits = 8;

// Frames on an RTU line are told apart by silence: a master keeps 3.5
// characters of it between the end of a reply and its next request. Above
// 19200 baud the serial-line convention is a fixed 1.75 ms.
constexpr int kFastLineBaud = 19200;
constexpr std::chrono::microseconds kFastLineFrameGap{1750};

std::chrono::nanoseconds FrameGap(const LineSettings& settings) {
  // TCP frames carry their own length, so no gap is needed; a configured pause still applies.
  if (settings.kind != LineSettings::Kind::Rtu) return {};
  if (settings.baud > kFastLineBaud) return kFastLineFrameGap;
  // Bits of one character on the wire: start, data, parity if used, and stop. 8N1 makes 10, 8E1
  // makes 11.
  const int bits = 1 + kDataBits + (settings.parity == 'N' ? 0 : 1) + settings.stopBits;
  // 3.5 characters in nanoseconds. At 9600 8N1 this is 3.5e9 * 10 / 9600, about 3.65 ms. The
  // 64-bit constant matters: the product does not fit in 32 bits.
  return std::chrono::nanoseconds(std::int64_t{3'500'000'000} * bits / settings.baud);
}

std::string RequestText(const ModbusRequest& request) {
  const char* verb = request.kind == ModbusRequest::Kind::ReadHolding ? "read" : "write";
  return std::string(verb) + " " + std::to_string(request.address) + "+" +
         std::to_string(request.count);
}

}  // namespace

std::string Describe(const LineSettings& settings) {
  if (settings.kind == LineSettings::Kind::Tcp) {
    // A colon in the host can only be an IPv6 address; brackets keep it apart from the port, as in
    // "tcp [::1]:502".
    const bool ipv6 = settings.host.find(':') != std::string::npos;
    return "tcp " + (ipv6 ? "[" + settings.host + "]" : settings.host) + ":" + settings.port;
  }
  std::string text = "rtu " + settings.device + " " + std::to_string(settings.baud) + " 8" +
                     settings.parity + std::to_string(settings.stopBits);
  if (settings.rs485) text += " rs485";
  return text;
}

ExchangeResult ClassifyModbusError(int error, std::string detail) {
  // libmodbus reports exception replies as MODBUS_ENOBASE plus the code, so subtracting the base
  // gives the code back: base + 2 becomes exception 2. Its own errors, such as EMBBADCRC, lie
  // above EMBXGTAR and go to the table.
  if (error > MODBUS_ENOBASE && error <= EMBXGTAR) {
    return ExchangeResult::Failure(Kind::Exception, std::move(detail), error - MODBUS_ENOBASE);
  }
  const auto* row = std::find_if(std::begin(kErrnoKinds), std::end(kErrnoKinds),
                                 [error](const ErrnoKind& r) { return r.error == error; });
  const Kind kind = row != std::end(kErrnoKinds) ? row->kind : Kind::Other;
  return ExchangeResult::Failure(kind, std::move(detail));
}

// The longer of the frame gap and the configured pause wins. settings_ must stay declared before
// silence_, since silence_ is computed from it.
LibmodbusTransport::LibmodbusTransport(LineSettings settings)
    : settings_(std::move(settings)),
      silence_(std::max<Clock::duration>(FrameGap(settings_),
                                         std::chrono::milliseconds(settings_.pauseMs))) {}

LibmodbusTransport::~LibmodbusTransport() {
  Close();
}

bool LibmodbusTransport::Open() {
  // An existing context is taken as usable without a test; a connection lost meanwhile shows only
  // when a request fails.
  if (ctx_ != nullptr && !reconnect_) return true;
  Close();
  return Connect();
}

void LibmodbusTransport::SelectUnit(int unit) {
  if (unit == settings_.unit) return;
  settings_.unit = unit;
  // Without a context the stored id is enough: Connect applies it.
  if (ctx_ != nullptr) modbus_set_slave(ctx_, unit);
}

bool LibmodbusTransport::Connect() {
  const bool tcp = settings_.kind == LineSettings::Kind::Tcp;
  ctx_ = tcp ? modbus_new_tcp_pi(settings_.host.c_str(), settings_.port.c_str())
             : modbus_new_rtu(settings_.device.c_str(), settings_.baud, settings_.parity, kDataBits,
                              settings_.stopBits);
  if (ctx_ == nullptr) {
    openError_ = std::string("bad line settings: ") + modbus_strerror(errno);
    return false;
  }
  // libmodbus takes seconds and microseconds: 1500 ms becomes 1 and 500000. It refuses a timeout
  // of zero, which ends below as a failed "response timeout" step.
  const auto timeout = static_cast<std::uint32_t>(settings_.timeoutMs);
  const char* step = nullptr;
  // The first step that fails ends the chain, so errno still belongs to it. The RS-485 calls come
  // after modbus_connect because they act on the opened port.
  if (modbus_set_slave(ctx_, settings_.unit) == -1) {
    step = "unit id";
  } else if (modbus_set_response_timeout(ctx_, timeout / 1000, (timeout % 1000) * 1000) == -1) {
    step = "response timeout";
  } else if (modbus_connect(ctx_) == -1) {
    step = "connect";
  } else if (!tcp && settings_.rs485 && modbus_rtu_set_serial_mode(ctx_, MODBUS_RTU_RS485) == -1) {
    step = "RS-485 mode";
  } else if (!tcp && settings_.rs485 && modbus_rtu_set_rts(ctx_, MODBUS_RTU_RTS_UP) == -1) {
    step = "RTS control";
  }
  if (step != nullptr) {
    // The message is built before Close, whose calls may change errno.
    openError_ = std::string(step) + ": " + modbus_strerror(errno);
    Close();
    return false;
  }
  // Whatever sat in the buffers belongs to an earlier session.
  modbus_flush(ctx_);
  openError_.clear();
  return true;
}

void LibmodbusTransport::Close() {
  if (ctx_ != nullptr) {
    modbus_close(ctx_);
    modbus_free(ctx_);
    ctx_ = nullptr;
  }
  // Both flags describe the connection just closed; the next one starts with a flush in Connect.
  reconnect_ = false;
  settle_ = false;
}

ExchangeResult LibmodbusTransport::Execute(const ModbusRequest& request, std::uint16_t* regs) {
  if (!Open()) {
    // AfterFailure is not needed here: Connect has left no context behind, so the next call tries
    // again.
    lastExchange_ = Clock::now();
    return ExchangeResult::Failure(Kind::Connection, "line not open: " + openError_);
  }
  PrepareForRequest();
  ExchangeResult result = Run(request, regs);
  lastExchange_ = Clock::now();
  if (!result.ok()) {
    result.detail = RequestText(request) + ": " + result.detail;
    AfterFailure(result);
  }
  return result;
}

void LibmodbusTransport::PrepareForRequest() {
  if (settle_) SettleSerialLine();
  // Returns at once when the silence has already passed, so a slow caller loses no time.
  if (silence_ > Clock::duration::zero()) std::this_thread::sleep_until(lastExchange_ + silence_);
}

void LibmodbusTransport::SettleSerialLine() {
  const auto quiet = std::chrono::milliseconds(settings_.timeoutMs);
  // A line that never falls silent (noise, a babbling board) is flushed anyway.
  const Clock::time_point giveUp = failedAt_ + 4 * quiet;
  // With a timeout of 1000 ms the line must be quiet until 1 s after the failure. Bytes arriving
  // at 0.7 s move that to 1.7 s, but never beyond 4 s. If the next request comes later than that,
  // the loop is skipped and only the flush remains.
  Clock::time_point quietUntil = failedAt_ + quiet;
  const int fd = modbus_get_socket(ctx_);
  for (Clock::time_point now = Clock::now(); now < std::min(quietUntil, giveUp);
       now = Clock::now()) {
    // Rounded up, since a remainder below 1 ms would become a poll timeout of 0 and make the loop
    // spin.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(std::min(quietUntil, giveUp) - now);
    pollfd line{fd, POLLIN, 0};
    const int ready = poll(&line, 1, static_cast<int>(left.count()));
    // A signal only interrupts the wait, and the loop computes the time left anew; another error
    // ends the waiting.
    if (ready < 0 && errno != EINTR) break;
    if (ready > 0) {
      unsigned char late[256];
      if (read(fd, late, sizeof late) <= 0) break;
      quietUntil = Clock::now() + quiet;
    }
  }
  modbus_flush(ctx_);
  settle_ = false;
}

ExchangeResult LibmodbusTransport::Failed(const char* what) {
  // errno is saved first, because building the text may change it.
  const int error = errno;
  return ClassifyModbusError(error, std::string(what) + ": " + modbus_strerror(error));
}

ExchangeResult LibmodbusTransport::Run(const ModbusRequest& request, std::uint16_t* regs) {
  switch (request.kind) {
    case ModbusRequest::Kind::ReadHolding: {
      const int got = modbus_read_registers(ctx_, request.address, request.count, regs);
      if (got == -1) return Failed("function 03");
      if (got != request.count) {
        return ExchangeResult::Failure(Kind::Other,
                                       "reply holds " + std::to_string(got) + " registers");
      }
      return ExchangeResult::Success();
    }
    case ModbusRequest::Kind::WriteSingle: return WriteSingle(request, regs);
    case ModbusRequest::Kind::WriteMultiple: {
      // libmodbus refuses a reply whose count differs from the request.
      const int written =
          modbus_write_registers(ctx_, request.address, request.count, request.values.data());
      if (written == -1) return Failed("function 16");
      regs[0] = 16;
      regs[1] = static_cast<std::uint16_t>(written);
      return ExchangeResult::Success();
    }
  }
  return ExchangeResult::Failure(Kind::Other, "unknown request");
}

// libmodbus checks the frame of a single-write reply but keeps the echoed
// value to itself. The plug-in judges the acknowledgement by that echo, so the
// request goes out raw and the echo is taken from the checked reply.
ExchangeResult LibmodbusTransport::WriteSingle(const ModbusRequest& request, std::uint16_t* regs) {
  const auto address = static_cast<std::uint16_t>(request.address);
  // A request without a value throws here, before anything is sent.
  const std::uint16_t value = request.values.at(0);
  // Registers travel high byte first: value 300 goes out as 01 2C. libmodbus adds the TCP header
  // or the CRC itself.
  const std::uint8_t raw[] = {
      static_cast<std::uint8_t>(settings_.unit), kFunctionWriteSingle,
      static_cast<std::uint8_t>(address >> 8),   static_cast<std::uint8_t>(address & 0xFF),
      static_cast<std::uint8_t>(value >> 8),     static_cast<std::uint8_t>(value & 0xFF)};
  if (modbus_send_raw_request(ctx_, raw, sizeof raw) == -1) return Failed("function 06");
  std::uint8_t reply[MODBUS_MAX_ADU_LENGTH];
  const int length = modbus_receive_confirmation(ctx_, reply);
  if (length == -1) return Failed("function 06");
  // Offset of the function code in the reply: 1 on RTU, after the unit id, and 7 on TCP, after the
  // MBAP header.
  const int at = modbus_get_header_length(ctx_);
  // A refusal repeats the function code with the top bit set, 0x86 here, followed by the exception
  // code.
  if (length > at + 1 && reply[at] == (kFunctionWriteSingle | kExceptionFlag)) {
    const int code = reply[at + 1];
    return ExchangeResult::Failure(
        Kind::Exception, std::string("function 06: ") + modbus_strerror(MODBUS_ENOBASE + code),
        code);
  }
  // The echo needs five bytes from the function code on: the code, two of address and two of
  // value.
  const bool sameAddress = length >= at + 5 && reply[at + 1] == raw[2] && reply[at + 2] == raw[3];
  if (reply[at] != kFunctionWriteSingle || !sameAddress) {
    return ExchangeResult::Failure(Kind::Other, "function 06: reply does not match the request");
  }
  // The echoed value is not compared with the one sent; a difference is left for the device to
  // judge.
  regs[0] = static_cast<std::uint16_t>(reply[at + 3] << 8 | reply[at + 4]);
  return ExchangeResult::Success();
}

void LibmodbusTransport::AfterFailure(const ExchangeResult& failure) {
  switch (failure.kind) {
    case Kind::Ok:
    case Kind::Exception:
      // A complete reply: the line is in step.
      return;
    case Kind::Connection: Close(); return;
    case Kind::Timeout:
    case Kind::Crc:
    case Kind::Other:
      if (settings_.kind == LineSettings::Kind::Tcp) {
        // Only marked here; the next Open closes the old connection and makes the new one.
        reconnect_ = true;
      } else {
        settle_ = true;
        // SettleSerialLine measures the quiet time from this moment, so time the caller spends
        // before the next request counts towards it.
        failedAt_ = Clock::now();
      }
      return;
  }
}

}  // namespace vhost
