# The seven contact lines of the version-information text are build settings.

set(KQ_CONTACT_AUTHOR   "考勤模块开发组"            CACHE STRING "作者姓名 (author)")
set(KQ_CONTACT_POSTCODE "100000"                    CACHE STRING "邮政编码 (postal code)")
set(KQ_CONTACT_ADDRESS  "北京市海淀区人事办公大厦"  CACHE STRING "通信地址 (postal address)")
set(KQ_CONTACT_PHONE    "010-00000000"              CACHE STRING "电话号码 (telephone)")
set(KQ_CONTACT_FAX      "010-00000001"              CACHE STRING "传真号码 (fax)")
set(KQ_CONTACT_EMAIL    "kq035@example.org"         CACHE STRING "电子信箱 (e-mail)")
set(KQ_CONTACT_HOMEPAGE "https://example.org/kq035" CACHE STRING "主页地址 (homepage)")

foreach(setting AUTHOR POSTCODE ADDRESS PHONE FAX EMAIL HOMEPAGE)
  set(value "${KQ_CONTACT_${setting}}")
  if(value MATCHES "[\r\n]")
    message(FATAL_ERROR "KQ_CONTACT_${setting} must be a single line: it holds CR or LF")
  endif()
  # Written into a C string literal: escape what the literal would otherwise read.
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\"" "\\\"" value "${value}")
  set(KQ_CONTACT_${setting}_LITERAL "${value}")
endforeach()

configure_file(${CMAKE_CURRENT_LIST_DIR}/contact_settings.h.in
               ${CMAKE_BINARY_DIR}/generated/boundary/contact_settings.h @ONLY)
