#include <cstdint>
#include <stdexcept>

#include "plugin/device_clock.hpp"
#include "plugin/host_member.hpp"
#include "plugin/ventaro.hpp"

namespace {
// Data older than this counts as timed out. Both times fall on whole seconds,
// so a round 60 seconds back is still fresh and one 61 seconds back is not.
constexpr std::int64_t kFreshMicroseconds = 60'999'999;
}  // namespace

// The board offers no single-variable queries; the answer only tells the host
// how fresh the data is. Queries come from any host thread while a round may
// be completing on another: with the host's members atomic, each is read
// whole, the flag first.
std::string ventaro::Get_Value(unsigned int, const std::string&) const {
  if (!LoadHostMember(dataValid_)) throw std::out_of_range("数据未就绪");
  const boost::posix_time::ptime now = device_clock::LocalNow();
  const boost::posix_time::ptime last = LoadHostMember(roundTime_);
  if (last.is_special()) {
    if (last.is_pos_infinity()) throw std::out_of_range("不支持变量");
    throw std::out_of_range("数据已超时");
  }
  const std::int64_t elapsed = (now - last).total_microseconds();
  if (elapsed > kFreshMicroseconds) throw std::out_of_range("数据已超时");
  throw std::out_of_range("不支持变量");
}
