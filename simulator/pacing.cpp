#include "pacing.hpp"

#include <fcntl.h>
#include <modbus.h>
#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace {

constexpr int kFrameBits = 10;  // start, 8 data, stop
// In tenths of a character, the silence that ends an RTU frame.
constexpr int kFrameEndTenths = 35;

std::chrono::nanoseconds CharacterTimeAt(int baud, char parity) {
  const int bits = kFrameBits + (parity == 'N' ? 0 : 1);
  return std::chrono::nanoseconds(std::int64_t{1'000'000'000} * bits / baud);
}

// The line's descriptor does not block; a character that finds the line's
// buffer full waits for room, a while at most.
bool WriteCharacter(int line, std::uint8_t character) {
  constexpr int kRoomWaitMs = 1000;
  for (;;) {
    const ssize_t written = write(line, &character, 1);
    if (written == 1) return true;
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && errno == EAGAIN) {
      pollfd room{line, POLLOUT, 0};
      if (poll(&room, 1, kRoomWaitMs) > 0) continue;
    }
    return false;
  }
}

}  // namespace

LinePacing::LinePacing(int baud, char parity)
    : character_(CharacterTimeAt(baud, parity)), replyStart_(Clock::now()) {
  // A character is sent when it is due, not up to the default 50 us later
  // that the kernel may add to a sleep to bundle wake-ups.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  int ends[2];
  if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;
  captureRead_ = ends[0];
  captureWrite_ = ends[1];
}

LinePacing::~LinePacing() {
  if (captureRead_ >= 0) close(captureRead_);
  if (captureWrite_ >= 0) close(captureWrite_);
}

void LinePacing::RequestRead(int length) {
  replyStart_ = Clock::now() + character_ * length + character_ * kFrameEndTenths / 10;
}

void LinePacing::Send(modbus_t* ctx, const std::function<void()>& reply) {
  const int line = modbus_get_socket(ctx);
  modbus_set_socket(ctx, captureWrite_);
  reply();
  modbus_set_socket(ctx, line);

  std::uint8_t frame[MODBUS_RTU_MAX_ADU_LENGTH];
  const ssize_t length = read(captureRead_, frame, sizeof frame);
  for (ssize_t i = 0; i < length; ++i) {
    std::this_thread::sleep_until(replyStart_ + character_ * (i + 1));
    if (!WriteCharacter(line, frame[i])) return;
  }
}
