#pragma once
#include <cstdint>

typedef struct _modbus modbus_t;
typedef struct _modbus_mapping_t modbus_mapping_t;

// Sends the board's answer to a query with its CRC spoilt, as noise on an
// RS-485 line leaves it: the master receives a whole frame that fails its
// check. libmodbus computes the CRC while it sends, so the answer is sent
// into a socket pair first and passed on with its last byte flipped.
bool SendWithSpoiltCrc(modbus_t* ctx, const std::uint8_t* query, int length,
                       modbus_mapping_t* mapping);
