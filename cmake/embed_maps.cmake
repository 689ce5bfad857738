# Writes the C++ source that holds the ready-made maps, byte for byte, so that
# the program can read one by its name. Runs at build time on the host, also
# for a cross build:
#   cmake -DMAPS_DIR=DIR -DOUTPUT=FILE [-DLEAVE_OUT=PREFIX] -P embed_maps.cmake
# Maps whose name begins with LEAVE_OUT are not built in.
file(GLOB maps RELATIVE "${MAPS_DIR}" "${MAPS_DIR}/*.map")
list(SORT maps)
string(REPEAT "0x..," 16 row_of_bytes)
set(arrays "")
set(table "")
set(index 0)
foreach(map IN LISTS maps)
  if(LEAVE_OUT AND map MATCHES "^${LEAVE_OUT}")
    continue()
  endif()
  string(REGEX REPLACE "\\.map$" "" name "${map}")
  # The name becomes a string literal.
  if(NOT name MATCHES "^[A-Za-z0-9._-]+$")
    message(FATAL_ERROR "embed_maps: a map name that cannot be built in: ${map}")
  endif()
  file(READ "${MAPS_DIR}/${map}" hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "(${row_of_bytes})" "\\1\n" bytes "${bytes}")
  # A closing 0 keeps an empty map from being an empty array.
  string(APPEND arrays "const unsigned char map_${index}[] = {\n${bytes}0};\n\n")
  string(APPEND table "    {\"${name}\", map_${index}, ${size}},\n")
  math(EXPR index "${index} + 1")
endforeach()
if(index EQUAL 0)
  message(FATAL_ERROR "embed_maps: no map in ${MAPS_DIR}")
endif()

string(CONCAT source "// Generated from the maps folder by cmake/embed_maps.cmake.\n"
  "#include \"mapping/builtin_maps.h\"\n\nnamespace {\n\n${arrays}}  // namespace\n\n"
  "const BuiltinMap builtin_maps[] = {\n${table}};\n"
  "const std::size_t builtin_map_count = sizeof builtin_maps / sizeof builtin_maps[0];\n")
file(WRITE "${OUTPUT}.new" "${source}")
# Left alone when nothing changed, so that nothing is compiled again.
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
