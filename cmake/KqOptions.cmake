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

# A target of this project: warnings, sanitizers and optionally the GBK execution charset.
function(kq_target name)
  cmake_parse_arguments(KQ "GBK" "" "" ${ARGN})
  target_link_libraries(${name} PRIVATE kq_warnings kq_sanitizers)
  if(KQ_GBK)
    target_link_libraries(${name} PRIVATE kq_gbk)
  endif()
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()
