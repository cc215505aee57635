# Compiler settings shared by every target, as INTERFACE libraries linked PRIVATE.

add_library(kq_warnings INTERFACE)
target_compile_options(kq_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion)

# The module and the host libraries hold the host's GBK bytes in their text literals.
add_library(kq_gbk INTERFACE)
target_compile_options(kq_gbk INTERFACE -finput-charset=UTF-8 -fexec-charset=GBK)

option(KQ_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
add_library(kq_sanitizers INTERFACE)
if(KQ_SANITIZE)
  target_compile_options(kq_sanitizers INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                                 -fno-sanitize-recover=undefined)
  target_link_options(kq_sanitizers INTERFACE -fsanitize=address,undefined)
endif()

# Where the build puts the module and the host libraries (lib/) and the programs people run (bin/).
set(KQ_LIBRARY_DIR ${CMAKE_BINARY_DIR}/lib)
set(KQ_PROGRAM_DIR ${CMAKE_BINARY_DIR}/bin)

# Libraries and programs name the folders of their libraries in RUNPATH, after LD_LIBRARY_PATH.
if(NOT WIN32)
  add_link_options(-Wl,--enable-new-dtags)
endif()

# A shared library of this project (on Windows a DLL and its import library) in `directory`. On
# Linux it leaves no symbol undefined and exports nothing of the static libraries in it.
function(kq_shared_library name directory)
  set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${directory} RUNTIME_OUTPUT_DIRECTORY ${directory}
                                           ARCHIVE_OUTPUT_DIRECTORY ${directory})
  if(NOT WIN32)
    target_link_options(${name} PRIVATE -Wl,--no-undefined -Wl,--exclude-libs,ALL)
  endif()
endfunction()

# The include folder of one layer (data, scoring, boundary, host, tests, bench: the top folders of
# the tree). It holds nothing but a link named after the layer to its source folder, so that
# "data/text.h" is found there and only there. A target gets the folder of its own layer and, through
# the targets it links, those of the layers below: an include of a higher layer does not compile.
function(kq_layer_include_dir layer out)
  set(folder ${CMAKE_BINARY_DIR}/layers/${layer})
  if(NOT IS_SYMLINK ${folder}/${layer})
    file(MAKE_DIRECTORY ${folder})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${layer} ${folder}/${layer} SYMBOLIC)
  endif()
  set(${out} ${folder} PARENT_SCOPE)
endfunction()

# A target of this project: warnings, sanitizers, optionally the GBK execution charset, and the
# include scope of the layer whose folder defines it.
function(kq_target name)
  cmake_parse_arguments(KQ "GBK" "" "" ${ARGN})
  target_link_libraries(${name} PRIVATE kq_warnings kq_sanitizers)
  if(KQ_GBK)
    target_link_libraries(${name} PRIVATE kq_gbk)
  endif()
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  string(REGEX REPLACE "/.*" "" layer "${folder}")
  kq_layer_include_dir(${layer} include_dir)
  # The layer folders are the build tree's: no part of an installed target's interface.
  target_include_directories(${name} PUBLIC $<BUILD_INTERFACE:${include_dir}>)
endfunction()
