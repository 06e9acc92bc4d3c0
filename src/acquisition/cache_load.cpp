#include <cstring>

#include "plugin/ventaro_base.hpp"

// Takes a record the host stored earlier as if a round had just delivered it.
template <class Data, class Protocol, int SpNumber>
bool UniDataDevice<Data, Protocol, SpNumber>::LoadFromCache(const unsigned char* bytes,
                                                            int length) {
  if (bytes == nullptr || length != static_cast<int>(kRecordSize)) return false;
  std::memcpy(&data_, bytes, kRecordSize);
  // RoundDone marks the data valid once the round's time is in place.
  RoundDone();
  return true;
}

template bool UniDataDevice<ventaro_Data_t, SPModbus, kVentaroSpNumber>::LoadFromCache(
    const unsigned char*, int);
