/*
 * Reduces timed samples to one point per bucket: Add keeps running totals, and Points works out
 * the means from them.
 */
#include "downsample.hpp"

#include <cmath>

namespace console {

std::int64_t BucketCount(std::int64_t from, std::int64_t to, std::int64_t step) {
  // Both ends count, hence the extra one: 0 to 120 at step 60 has buckets at 0, 60 and 120.
  return to < from || step <= 0 ? 0 : (to - from) / step + 1;
}

Downsampler::Downsampler(std::int64_t from, std::int64_t to, std::int64_t step)
    : from_(from), to_(to), step_(step) {
  buckets_.resize(static_cast<std::size_t>(BucketCount(from, to, step)));
}

void Downsampler::Add(std::int64_t t, double value) {
  if (t < from_ || t > to_ || !std::isfinite(value)) return;
  Bucket& b = buckets_[static_cast<std::size_t>((t - from_) / step_)];
  if (b.count == 0) {
    // The first sample seeds both bounds; otherwise the initial 0 would remain as the least of
    // all-positive values.
    b.min = b.max = value;
  } else {
    b.min = std::fmin(b.min, value);
    b.max = std::fmax(b.max, value);
  }
  b.sum += value;
  ++b.count;
}

std::vector<TrendPoint> Downsampler::Points() const {
  std::vector<TrendPoint> points;
  for (std::size_t i = 0; i < buckets_.size(); ++i) {
    const Bucket& b = buckets_[i];
    if (b.count == 0) continue;
    points.push_back(TrendPoint{from_ + static_cast<std::int64_t>(i) * step_, b.sum / b.count,
                                b.min, b.max, b.count});
  }
  return points;
}

}  // namespace console
