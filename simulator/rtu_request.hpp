#pragma once
#include <chrono>
#include <cstdint>

// Reads request frames off a serial line as a slave on an RS-485 bus must:
// every frame whole, whichever unit it is for. The function code tells how
// long a request is; the CRC closes it.
//
// libmodbus's own receive drops a frame for another unit and then takes the
// next frame on the line for that unit's reply, and drops it too. When that
// unit is not on the line, or does not answer, the frame dropped is the next
// request, often one for this board.
class RtuRequestReader {
 public:
  enum class Result {
    Frame,  // a whole request with a good CRC, for any unit
    Noise,  // a frame cut short, too long or with a bad CRC; errno tells which
    Lost,   // the line is gone; errno tells why
  };

  // byteTimeout: the longest wait for the next byte of a frame begun.
  explicit RtuRequestReader(std::chrono::milliseconds byteTimeout) : byteTimeout_(byteTimeout) {}

  // Reads the frame whose first byte is waiting on fd, into frame (room for
  // a whole RTU frame); length holds its size with the CRC.
  Result Read(int fd, std::uint8_t* frame, int& length) const;

 private:
  Result ReadBytes(int fd, std::uint8_t* into, int count) const;

  std::chrono::milliseconds byteTimeout_;
};
