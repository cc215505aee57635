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

# The include root of one folder of the tree (data, report, host/support, host/kq035, host, tests,
# ...): a folder that holds the folder's path and in it a link to each of its files and subfolders,
# but not to a subfolder with a CMakeLists.txt of its own, whose targets have their own root. So
# "host/support/statements.h" is found in the root of host/support and only there, and the root of
# host/ reaches host/trace.h but not host/kq035/. A target gets the root of its own folder and,
# through the targets it links, those of what it links: an include of anything else does not compile.
function(kq_folder_include_root folder out)
  set(root ${CMAKE_BINARY_DIR}/include-roots/${folder})
  get_property(made GLOBAL PROPERTY KQ_INCLUDE_ROOT_${folder})
  if(NOT made)
    set_property(GLOBAL PROPERTY KQ_INCLUDE_ROOT_${folder} TRUE)
    set(source ${PROJECT_SOURCE_DIR}/${folder})
    file(GLOB entries CONFIGURE_DEPENDS LIST_DIRECTORIES true RELATIVE ${source} ${source}/*)
    set(wanted)
    foreach(entry ${entries})
      if(NOT EXISTS ${source}/${entry}/CMakeLists.txt OR NOT IS_DIRECTORY ${source}/${entry})
        list(APPEND wanted ${entry})
      endif()
    endforeach()
    file(MAKE_DIRECTORY ${root}/${folder})
    file(GLOB present LIST_DIRECTORIES true RELATIVE ${root}/${folder} ${root}/${folder}/*)
    foreach(entry ${present})
      if(NOT entry IN_LIST wanted)
        file(REMOVE ${root}/${folder}/${entry})
      endif()
    endforeach()
    foreach(entry ${wanted})
      if(NOT IS_SYMLINK ${root}/${folder}/${entry})
        file(CREATE_LINK ${source}/${entry} ${root}/${folder}/${entry} SYMBOLIC)
      endif()
    endforeach()
  endif()
  set(${out} ${root} PARENT_SCOPE)
endfunction()

# A target of this project: warnings, sanitizers, optionally the GBK execution charset, and the
# include root of the folder whose CMakeLists.txt defines it.
function(kq_target name)
  cmake_parse_arguments(KQ "GBK" "" "" ${ARGN})
  target_link_libraries(${name} PRIVATE kq_warnings kq_sanitizers)
  if(KQ_GBK)
    target_link_libraries(${name} PRIVATE kq_gbk)
  endif()
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  kq_folder_include_root(${folder} include_root)
  # The include roots are the build tree's: no part of an installed target's interface.
  target_include_directories(${name} PUBLIC $<BUILD_INTERFACE:${include_root}>)
endfunction()
