#pragma once
#include <chrono>
#include <cstdint>
#include <functional>

typedef struct _modbus modbus_t;

// The board's replies at the speed of its serial line. A pseudo-terminal
// passes bytes as fast as they are written, whatever baud rate was set, so a
// board on one takes the line's time itself: a character is a start bit, 8
// data bits, the parity bit if any and a stop bit.
//
// Both directions are paced. The master writes a request in one piece, and on
// the line its last character arrives one character time per byte later; the
// board knows the frame has ended after 3.5 characters of silence. Only then
// does the reply start, and each of its characters is written when the line
// would have sent it. The silence a master keeps after the reply is the
// master's to keep.
class LinePacing {
 public:
  LinePacing(int baud, char parity);
  ~LinePacing();
  LinePacing(const LinePacing&) = delete;
  LinePacing& operator=(const LinePacing&) = delete;

  // False when the pipe that takes the replies could not be made.
  bool Ready() const { return captureRead_ >= 0; }

  // A request of length bytes has just been read whole.
  void RequestRead(int length);
  // Runs reply, which has libmodbus answer on ctx, and puts the frame on the
  // line one character at a time. libmodbus writes a frame in one piece to
  // its context's descriptor, so for the reply the context writes into a
  // pipe instead. A line that takes no more characters gets the rest of the
  // frame dropped; the next read tells the server the line is gone.
  void Send(modbus_t* ctx, const std::function<void()>& reply);

 private:
  using Clock = std::chrono::steady_clock;

  std::chrono::nanoseconds character_;
  Clock::time_point replyStart_;
  int captureRead_ = -1;
  int captureWrite_ = -1;
};
