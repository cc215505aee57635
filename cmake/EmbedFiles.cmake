# Writes OUTPUT, a C++ file that defines kq::tool::embedded_web_assets from the files FILES (a
# ;-list of paths): each file's bytes, its base name and the content type told by its ending.
# Run as: cmake -DOUTPUT=… -DFILES=… -P EmbedFiles.cmake
set(types_html "text/html; charset=utf-8")
set(types_css "text/css; charset=utf-8")
set(types_js "text/javascript; charset=utf-8")
set(types_json "application/json")
set(types_png "image/png")
set(types_svg "image/svg+xml")

set(arrays "")
set(entries "")
set(index 0)
foreach(file IN LISTS FILES)
  get_filename_component(name "${file}" NAME)
  get_filename_component(ending "${file}" LAST_EXT)
  string(SUBSTRING "${ending}" 1 -1 ending)
  if(NOT DEFINED types_${ending})
    message(FATAL_ERROR "no content type for ${name}")
  endif()
  file(READ "${file}" hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  string(REGEX REPLACE "(('[^']+',){16})" "\\1\n" bytes "${bytes}")
  string(APPEND arrays "const char asset_${index}[] = {\n${bytes}0};\n")
  string(APPEND entries "  {\"${name}\", \"${types_${ending}}\", {asset_${index}, ${size}}},\n")
  math(EXPR index "${index} + 1")
endforeach()

file(WRITE "${OUTPUT}.new" "// Generated from web/ by cmake/EmbedFiles.cmake: do not edit.\n"
     "#include <cstddef>\n\n#include \"host/kq035/web_assets.h\"\n\nnamespace kq::tool {\nnamespace {\n\n"
     "${arrays}\n}  // namespace\n\nextern const WebAsset embedded_web_assets[] = {\n${entries}};\n"
     "extern const std::size_t embedded_web_asset_count = ${index};\n\n}  // namespace kq::tool\n")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
