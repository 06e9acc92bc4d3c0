#include "rtu_request.hpp"

#include <modbus.h>
#include <poll.h>
#include <unistd.h>

#include <boost/crc.hpp>
#include <cerrno>

namespace {

// A request's length by function code: unit and function, `fixed` bytes
// more, then, when `countAt` is not 0, as many bytes as the byte count at
// that offset of the frame says, then the CRC.
struct RequestShape {
  int function;
  int fixed;
  int countAt;
};

// A function not listed carries no data, as libmodbus reads it too: such a
// request still gets its illegal-function answer.
constexpr RequestShape kNoData{0, 0, 0};

constexpr RequestShape kRequestShapes[] = {
    {MODBUS_FC_READ_COILS, 4, 0},
    {MODBUS_FC_READ_DISCRETE_INPUTS, 4, 0},
    {MODBUS_FC_READ_HOLDING_REGISTERS, 4, 0},
    {MODBUS_FC_READ_INPUT_REGISTERS, 4, 0},
    {MODBUS_FC_WRITE_SINGLE_COIL, 4, 0},
    {MODBUS_FC_WRITE_SINGLE_REGISTER, 4, 0},
    {MODBUS_FC_WRITE_MULTIPLE_COILS, 5, 6},
    {MODBUS_FC_WRITE_MULTIPLE_REGISTERS, 5, 6},
    {MODBUS_FC_MASK_WRITE_REGISTER, 6, 0},
    {MODBUS_FC_WRITE_AND_READ_REGISTERS, 9, 10},
};

constexpr int kUnitAndFunction = 2;
constexpr int kCrcLength = 2;

const RequestShape& ShapeOf(int function) {
  for (const RequestShape& shape : kRequestShapes) {
    if (shape.function == function) return shape;
  }
  return kNoData;
}

bool CrcHolds(const std::uint8_t* frame, int length) {
  boost::crc_optimal<16, 0x8005, 0xFFFF, 0, true, true> crc;
  crc.process_bytes(frame, static_cast<std::size_t>(length - kCrcLength));
  const unsigned sent = frame[length - 2] | frame[length - 1] << 8;  // low byte first
  return crc.checksum() == sent;
}

}  // namespace

RtuRequestReader::Result RtuRequestReader::ReadBytes(int fd, std::uint8_t* into, int count) const {
  while (count > 0) {
    pollfd line{fd, POLLIN, 0};
    const int ready = poll(&line, 1, static_cast<int>(byteTimeout_.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return Result::Lost;
    if (ready == 0) {
      errno = ETIMEDOUT;
      return Result::Noise;
    }
    const ssize_t got = read(fd, into, static_cast<std::size_t>(count));
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) {
      if (got == 0) errno = ECONNRESET;
      return Result::Lost;
    }
    into += got;
    count -= static_cast<int>(got);
  }
  return Result::Frame;
}

RtuRequestReader::Result RtuRequestReader::Read(int fd, std::uint8_t* frame, int& length) const {
  length = 0;
  Result result = ReadBytes(fd, frame, kUnitAndFunction);
  if (result != Result::Frame) return result;
  const RequestShape& shape = ShapeOf(frame[1]);
  length = kUnitAndFunction + shape.fixed;
  result = ReadBytes(fd, frame + kUnitAndFunction, shape.fixed);
  if (result != Result::Frame) return result;
  const int data = shape.countAt != 0 ? frame[shape.countAt] : 0;
  if (length + data + kCrcLength > MODBUS_RTU_MAX_ADU_LENGTH) {
    errno = EMBBADDATA;
    return Result::Noise;
  }
  result = ReadBytes(fd, frame + length, data + kCrcLength);
  if (result != Result::Frame) return result;
  length += data + kCrcLength;
  if (!CrcHolds(frame, length)) {
    errno = EMBBADCRC;
    return Result::Noise;
  }
  return Result::Frame;
}
