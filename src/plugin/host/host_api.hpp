#pragma once
// The host framework's symbols come from the process that loads the plug-in.
// The plug-in is built with hidden visibility, so every host declaration must
// say explicitly that it is resolved from outside.
#define HOST_API __attribute__((visibility("default")))
