#pragma once
#include <json/value.h>

#include "acquisition/data_record.hpp"

namespace view {

// Writes every member of the data view from the record, each as a new value,
// in the board's register order. Members the view holds under other labels
// are left alone. The keys and the fixed texts point at the library's own
// read-only texts, so a copy of the view holds good while the library is
// loaded.
void WriteDataView(const ventaro_Data_t& record, Json::Value& view);

}  // namespace view
