#pragma once
#include <string>
#include <string_view>
#include <vector>

// The data view's members as the board groups them, taken from the
// plug-in's member tables: the screen of --watch, the checks of a site's
// definition file and the columns of an export all use this one list.

struct ViewGroup {
  std::string title;
  std::vector<std::string> labels;  // in the board's register order
};

// General status and measurements, the site block, the five fresh-air units,
// the three meters and the settings. Alarm flags are left out: they are the
// alarm list.
const std::vector<ViewGroup>& ViewGroups();

// Every top-level member of the view, in the board's register order.
const std::vector<std::string>& ViewLabels();
bool IsViewLabel(std::string_view label);

// The labels of the built-in alarms, in the order the plug-in reports them.
bool IsBuiltInAlarmLabel(std::string_view label);
