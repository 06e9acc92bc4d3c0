# Writes OUTPUT, a C++ source that holds the page's files as byte arrays and
# defines console::FindAsset. ASSETS is a comma-separated list of
# NAME|MEDIA_TYPE|PATH, each a UTF-8 text file.
# Run at build time (cmake -P), so the chart library comes from the
# installed Debian package, never from a copy in the repository.
set(body "// Generated from the files below by embed_assets.cmake; do not edit.\n")
string(APPEND body "#include <cstring>\n#include \"assets.hpp\"\nnamespace console {\nnamespace {\n")
set(table "")
set(index 0)
string(REPLACE "," ";" ASSETS "${ASSETS}")
foreach(entry ${ASSETS})
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 name)
  list(GET parts 1 type)
  list(GET parts 2 path)
  file(READ "${path}" hex HEX)
  string(LENGTH "${hex}" hexLength)
  math(EXPR size "${hexLength} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND body "// ${path}\nconst unsigned char kData${index}[] = {${bytes}0};\n")
  string(APPEND table "    {\"${name}\", \"${type}; charset=utf-8\", kData${index}, ${size}},\n")
  math(EXPR index "${index} + 1")
endforeach()
string(APPEND body "const Asset kAssets[] = {\n${table}};\n}  // namespace\n\n")
string(APPEND body "const Asset* FindAsset(const std::string& name) {\n")
string(APPEND body "  for (const Asset& asset : kAssets) {\n")
string(APPEND body "    if (name == asset.name) return &asset;\n  }\n  return nullptr;\n}\n\n}  // namespace console\n")
file(WRITE "${OUTPUT}" "${body}")
