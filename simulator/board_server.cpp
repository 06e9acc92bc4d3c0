/*
 * Serves one or more simulated boards as Modbus units over TCP or a serial line, on the calling
 * thread. Start opens the line and must succeed before Serve, which waits for either a request or
 * the stop signal. Each request goes to Reply, which applies the timed steps now due, finds the
 * unit and asks its fault plan whether to answer properly or play a fault. The libmodbus context
 * is shared by all units, while registers and fault plans are kept per unit.
 */
#include "board_server.hpp"

#include <modbus.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <thread>

#include "rtu_request.hpp"
#include "spoilt_reply.hpp"

namespace {

// The function codes the main board implements.
constexpr int kServedFunctions[] = {
    MODBUS_FC_READ_HOLDING_REGISTERS,
    MODBUS_FC_WRITE_SINGLE_REGISTER,
    MODBUS_FC_WRITE_MULTIPLE_REGISTERS,
};

bool Served(int function) {
  return std::find(std::begin(kServedFunctions), std::end(kServedFunctions), function) !=
         std::end(kServedFunctions);
}

// How long a slave waits for the rest of a frame begun, as libmodbus does.
constexpr std::chrono::milliseconds kByteTimeout{500};

// Asks the socket rather than the settings, so a configured port 0 yields the port the system
// picked.
int BoundPort(int socket) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) return -1;
  if (address.ss_family == AF_INET6) {
    return ntohs(reinterpret_cast<const sockaddr_in6*>(&address)->sin6_port);
  }
  return ntohs(reinterpret_cast<const sockaddr_in*>(&address)->sin_port);
}

}  // namespace

// Each unit gets its own fault plan, made of the faults that name it and those that name no unit.
// The loop reads settings_ because the parameter has been moved from. The boards are held by
// pointer and must outlive the server.
BoardServer::BoardServer(const std::map<int, BoardImage*>& boards, ServerSettings settings)
    : settings_(std::move(settings)) {
  for (const auto& [id, board] : boards) {
    std::vector<Fault> faults;
    for (const UnitFault& f : settings_.faults) {
      if (!f.unit || *f.unit == id) faults.push_back(f.fault);
    }
    units_.emplace(id, Unit{board, FaultPlan(std::move(faults))});
  }
}

// Also cleans up after a Start that failed halfway. The listening socket belongs to the caller of
// modbus_tcp_pi_listen, so freeing the context does not close it.
BoardServer::~BoardServer() {
  if (ctx_ != nullptr) {
    modbus_close(ctx_);
    modbus_free(ctx_);
  }
  if (listener_ >= 0) close(listener_);
}

bool BoardServer::Start(std::string& error) {
  if (settings_.tcp) {
    ctx_ = modbus_new_tcp_pi(settings_.host.c_str(), settings_.port.c_str());
  } else {
    ctx_ = modbus_new_rtu(settings_.device.c_str(), settings_.baud, settings_.parity, 8, 1);
  }
  if (ctx_ == nullptr) {
    error = std::string("bad line settings: ") + modbus_strerror(errno);
    return false;
  }
  // Takes the first unit, so boards must not be empty. Replies carry the unit id found in the
  // request, which is why one id set here serves several units.
  if (modbus_set_slave(ctx_, units_.begin()->first) == -1) {
    error = std::string("unit id: ") + modbus_strerror(errno);
    return false;
  }
  if (settings_.tcp) {
    listener_ = modbus_tcp_pi_listen(ctx_, 1);
    if (listener_ < 0) {
      error = "cannot listen on " + settings_.host + ":" + settings_.port + ": " +
              modbus_strerror(errno);
      return false;
    }
    address_ = settings_.host + ":" + std::to_string(BoundPort(listener_));
    return true;
  }
  if (modbus_connect(ctx_) == -1) {
    error = "cannot open " + settings_.device + ": " + modbus_strerror(errno);
    return false;
  }
  if (settings_.pace) {
    pacing_ = std::make_unique<LinePacing>(settings_.baud, settings_.parity);
    if (!pacing_->Ready()) {
      error = std::string("cannot pace the line: ") + std::strerror(errno);
      return false;
    }
  }
  address_ = settings_.device;
  return true;
}

// Waits without a time limit. Stop wins when both descriptors are ready, and a poll error other
// than an interruption also counts as stop. A hang-up without data still gives Readable, so that
// the read that follows finds the loss.
BoardServer::Wake BoardServer::WaitFor(int fd, const StopSignal& stop) const {
  pollfd fds[2] = {{fd, POLLIN, 0}, {stop.Fd(), POLLIN, 0}};
  while (poll(fds, 2, -1) < 0) {
    if (errno != EINTR) return Wake::Stop;
  }
  return (fds[1].revents & POLLIN) != 0 ? Wake::Stop : Wake::Readable;
}

bool BoardServer::Serve(const StopSignal& stop, std::string& error) {
  return settings_.tcp ? ServeTcp(stop, error) : ServeRtu(stop, error);
}

// Clients are served one after another. modbus_close ends the client's connection and leaves the
// listener open for the next one.
bool BoardServer::ServeTcp(const StopSignal& stop, std::string& error) {
  while (WaitFor(listener_, stop) == Wake::Readable) {
    if (modbus_tcp_pi_accept(ctx_, &listener_) < 0) {
      // An interrupted accept, or a client gone before it was accepted, is no reason to stop
      // listening.
      if (errno == EINTR || errno == ECONNABORTED) continue;
      error = std::string("accept: ") + modbus_strerror(errno);
      return false;
    }
    const bool goOn = ServeClient(stop);
    modbus_close(ctx_);
    if (!goOn) break;
  }
  return true;
}

// True means wait for the next client, false means stop was signalled.
bool BoardServer::ServeClient(const StopSignal& stop) {
  std::uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
  while (WaitFor(modbus_get_socket(ctx_), stop) == Wake::Readable) {
    const int length = modbus_receive(ctx_, query);
    if (length < 0) return true;  // the client left or broke the stream
    if (length > 0 && !Reply(query, length)) return true;
  }
  return false;
}

bool BoardServer::ServeRtu(const StopSignal& stop, std::string& error) {
  const RtuRequestReader reader(kByteTimeout);
  std::uint8_t query[MODBUS_RTU_MAX_ADU_LENGTH];
  int length = 0;
  while (WaitFor(modbus_get_socket(ctx_), stop) == Wake::Readable) {
    // The result of Reply is ignored here: a serial line has no connection to drop, so a Drop
    // fault just leaves the request unanswered.
    switch (reader.Read(modbus_get_socket(ctx_), query, length)) {
      case RtuRequestReader::Result::Frame: Reply(query, length); break;
      // Damage on a serial line costs one request, not the line.
      case RtuRequestReader::Result::Noise: modbus_flush(ctx_); break;
      case RtuRequestReader::Result::Lost:
        error = "serial line " + settings_.device + ": " + modbus_strerror(errno);
        return false;
    }
  }
  return true;
}

// Runs when a request arrives, not on a timer. With steps at 5 and 10 seconds and the next request
// at 12, both are applied in list order before the answer. The loop stops at the first step not
// yet due, so the list must be sorted by time.
void BoardServer::TakeDueSteps() {
  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
  while (stepsTaken_ < settings_.steps.size() &&
         settings_.steps[stepsTaken_].afterSeconds <= elapsed) {
    const TimedStep& step = settings_.steps[stepsTaken_++];
    for (auto& [id, unit] : units_) {
      std::string error;
      // The options checked every step's setting before the board started.
      if (step.unit.value_or(id) == id) unit.board->ApplySetting(step.setting, error);
    }
    std::fprintf(stderr, "ventaro-sim: step: %s%s\n",
                 step.unit ? (std::to_string(*step.unit) + ":").c_str() : "", step.setting.c_str());
  }
}

bool BoardServer::Reply(const std::uint8_t* query, int length) {
  if (pacing_ != nullptr) pacing_->RequestRead(length);
  TakeDueSteps();
  const int header = modbus_get_header_length(ctx_);
  // The unit id is the last header byte and the function code follows it. The header is 7 bytes on
  // TCP, so they are query[6] and query[7]; on a serial line it is 1 byte, so query[0] and
  // query[1].
  const int id = query[header - 1];
  // On a serial line a broadcast is every board's, and libmodbus executes it
  // without a reply.
  if (!settings_.tcp && id == MODBUS_BROADCAST_ADDRESS) {
    for (const auto& [ignored, unit] : units_) Answer(*unit.board, query, length);
    return true;
  }
  const auto unit = units_.find(id);
  // A gateway answers for the units behind it only; on a serial line a frame
  // for another unit is that unit's to answer.
  if (unit == units_.end()) {
    if (settings_.tcp) {
      Send([&] { modbus_reply_exception(ctx_, query, MODBUS_EXCEPTION_GATEWAY_TARGET); });
    }
    return true;
  }
  // Joins the two address bytes, high one first: 0x01 and 0x02 give 258. A frame too short to hold
  // them gives -1.
  const int firstRegister = length > header + 2 ? query[header + 1] << 8 | query[header + 2] : -1;
  if (const Fault* fault = unit->second.faults.Next(firstRegister)) {
    return Suffer(unit->second, id, *fault, firstRegister, query, length);
  }
  Send([&] { Answer(*unit->second.board, query, length); });
  return true;
}

// The callers' lambdas capture by reference, so the reply has to run before this returns.
void BoardServer::Send(const std::function<void()>& reply) {
  if (pacing_ == nullptr) return reply();
  pacing_->Send(ctx_, reply);
}

// Returns false for Drop alone, which makes ServeClient give up the connection.
bool BoardServer::Suffer(const Unit& unit, int id, const Fault& fault, int firstRegister,
                         const std::uint8_t* query, int length) {
  // A bus of several boards tells which one plays the fault.
  const std::string which = units_.size() > 1 ? "unit " + std::to_string(id) + ", " : "";
  const std::string told = "ventaro-sim: " + which + "request " +
                           std::to_string(unit.faults.Requests()) + ", register " +
                           std::to_string(firstRegister) + ": " + FaultAction(fault) + "\n";
  std::fputs(told.c_str(), stderr);
  switch (fault.kind) {
    case Fault::Kind::Silent: return true;
    case Fault::Kind::Crc:
      Send([&] { SendWithSpoiltCrc(ctx_, query, length, unit.board->Mapping()); });
      return true;
    case Fault::Kind::Exception:
      Send([&] { modbus_reply_exception(ctx_, query, fault.argument); });
      return true;
    case Fault::Kind::Delay:
      // Blocks the serving thread, so further requests and the stop signal wait until the delay is
      // over.
      std::this_thread::sleep_for(std::chrono::milliseconds(fault.argument));
      Send([&] { Answer(*unit.board, query, length); });
      return true;
    case Fault::Kind::Drop: return false;
  }
  return true;
}

// Functions the board lacks are refused here because modbus_reply knows more of them. It would
// answer a coil read with an illegal address, as the mapping has no coils, instead of an illegal
// function.
void BoardServer::Answer(const BoardImage& board, const std::uint8_t* query, int length) {
  const int header = modbus_get_header_length(ctx_);
  if (!Served(query[header])) {
    modbus_reply_exception(ctx_, query, MODBUS_EXCEPTION_ILLEGAL_FUNCTION);
    return;
  }
  modbus_reply(ctx_, query, length, board.Mapping());
}
