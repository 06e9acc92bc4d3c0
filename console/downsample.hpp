#pragma once
#include <cstdint>
#include <vector>

#include "model.hpp"

namespace console {

// Folds samples into buckets of step seconds from from on: each bucket
// keeps the mean, least and greatest value of the samples in it, so a
// week of rounds draws as a thousand points without losing a spike. Samples
// outside [from, to] and values that are not finite are left out; empty buckets give no
// point.
class Downsampler {
 public:
  Downsampler(std::int64_t from, std::int64_t to, std::int64_t step);
  void Add(std::int64_t t, double value);
  std::vector<TrendPoint> Points() const;

 private:
  struct Bucket {
    double sum = 0;
    double min = 0;
    double max = 0;
    int count = 0;
  };
  std::int64_t from_;
  std::int64_t to_;
  std::int64_t step_;
  std::vector<Bucket> buckets_;
};

// Buckets a span of to - from seconds takes at step seconds each.
std::int64_t BucketCount(std::int64_t from, std::int64_t to, std::int64_t step);

}  // namespace console
