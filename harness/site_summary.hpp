#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "site.hpp"

// The summary of a site run on standard error: per board its rounds, round
// times and errors; per line the share of the run it was busy; for the
// site the rounds completed against those planned and how late rounds
// started behind their schedule; for the process its CPU time and peak
// resident memory. Read after the site has ended.
std::string SiteSummaryText(const Site& site);

// The quantile q (0 to 1) in seconds of lags counted per tenth of a
// millisecond.
double Quantile(const std::map<std::int64_t, std::int64_t>& lags, double q);

// The lag quantile q (0 to 1) in seconds over every board's round starts.
double LagQuantile(const Site& site, double q);
