/*
 * Borrows the context's socket for one reply and puts the real line back before writing the
 * altered frame to it.
 */
#include "spoilt_reply.hpp"

#include <modbus.h>
#include <sys/socket.h>
#include <unistd.h>

bool SendWithSpoiltCrc(modbus_t* ctx, const std::uint8_t* query, int length,
                       modbus_mapping_t* mapping) {
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return false;
  const int line = modbus_get_socket(ctx);
  modbus_set_socket(ctx, pair[0]);
  const int sent = modbus_reply(ctx, query, length, mapping);
  modbus_set_socket(ctx, line);
  std::uint8_t frame[MODBUS_RTU_MAX_ADU_LENGTH];
  // A failed reply skips the read, and size -1 then returns false with nothing written to the
  // line.
  const ssize_t size = sent > 0 ? recv(pair[1], frame, sizeof frame, MSG_DONTWAIT) : -1;
  close(pair[0]);
  close(pair[1]);
  if (size <= 0) return false;
  frame[size - 1] ^= 0xFF;
  return write(line, frame, static_cast<std::size_t>(size)) == size;
}
