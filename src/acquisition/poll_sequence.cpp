/*
 * Chains a poll round: RefreshStatus requests the first block, and process_payload stores each
 * answer and requests the next until the last block completes the round. tab_ alone tells what an
 * answer belongs to, so it changes before each request goes out. Write acknowledgements take the
 * same path but leave the record alone.
 */
#include "acquisition/block_plan.hpp"
#include "plugin/command_codes.hpp"
#include "plugin/ventaro.hpp"

namespace {
// A multiple-register write is acknowledged with the function code in word 0.
constexpr std::int32_t kWriteMultipleFunction = 16;

void StoreBlock(ventaro_Data_t& record, const acquisition::BlockRow& block,
                const std::uint16_t* words) {
  std::memcpy(reinterpret_cast<unsigned char*>(&record) + block.offset, words,
              static_cast<std::size_t>(block.count) * sizeof(std::uint16_t));
}
}  // namespace

int ventaro::RefreshStatus() {
  QZNSPDevice::RefreshStatus();
  const acquisition::BlockRow& first = acquisition::kBlockPlan.front();
  tab_ = first.tag;
  modbus_read_registers(first.firstRegister, first.count);
  return 1;
}

int ventaro::process_payload(tab_type, unsigned int) {
  if (const acquisition::BlockRow* block = acquisition::BlockForTag(tab_)) {
    StoreBlock(data_, *block, &rxRegs_[0]);
    if (block->tag == acquisition::kLastBlockTag) {
      RoundDone();
      return 0;
    }
    // The last row has returned above, so block[1] stays inside the plan.
    const acquisition::BlockRow& next = block[1];
    tab_ = next.tag;
    modbus_read_registers(next.firstRegister, next.count);
    return 1;
  }
  // Acknowledged words are compared as unsigned 16-bit values.
  auto word = [this](int i) { return static_cast<std::int32_t>(rxRegs_[i]); };
  if (tab_ == acquisition::kWriteSingleAckTag) {
    writeResult_ = word(0) == expectedEcho_ ? kWriteMatched : kWriteMismatched;
    Reset();
    return 0;
  }
  if (tab_ == acquisition::kWriteMultipleAckTag) {
    // Both words must match: the right function code with another echo still counts as mismatched.
    const bool matched = word(0) == kWriteMultipleFunction && word(1) == expectedEcho_;
    writeResult_ = matched ? kWriteMatched : kWriteMismatched;
    Reset();
    return 0;
  }
  return 1;
}
