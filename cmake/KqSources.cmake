# The sources of the module and of the host stand-ins, relative to the project root. The main
# build's libraries and the fuzz build (tests/fuzz) are both made from these lists.
set(KQ_CLIENT_SOURCES data/client_api.cpp data/stored_result.cpp data/shared_library.cpp)
set(KQ_CLIENT_WIN32_SOURCES data/client_api_win32.cpp)
set(KQ_DATA_SOURCES
  data/text.cpp data/number.cpp data/datetime.cpp data/date_key.cpp data/query.cpp data/server_version.cpp
  data/host_services.cpp data/steady_clock.cpp data/text_hash.cpp)
set(KQ_SCORING_SOURCES
  scoring/scoring_run.cpp scoring/module_reads.cpp scoring/statements.cpp scoring/holiday_calendar.cpp
  scoring/exemption_check.cpp scoring/daily_walk.cpp scoring/late_early_counts.cpp scoring/score_rules.cpp
  scoring/rule_expression.cpp)
set(KQ_BOUNDARY_SOURCES boundary/slots.cpp boundary/dispatcher.cpp boundary/self_description.cpp)
set(KQ_EXPORT_SOURCES boundary/exports.cpp boundary/lifecycle.cpp)
# Everything the module is built from on Linux.
set(KQ_MODULE_SOURCES
  ${KQ_CLIENT_SOURCES} ${KQ_DATA_SOURCES} ${KQ_SCORING_SOURCES} ${KQ_BOUNDARY_SOURCES} ${KQ_EXPORT_SOURCES})

set(KQ_TEXT_ENCODING_SOURCES data/text_encoding.cpp)
set(KQ_HOST_TRACE_SOURCES host/trace.cpp)
set(KQ_HALVORN_SOURCES host/dll_Halvorn.cpp)
set(KQ_CASTREL_SOURCES host/dll_Castrel.cpp)
set(KQ_CASTREL_REGISTRY_SOURCES host/dll_Castrel_registry.cpp)

# The listed sources as paths in the source tree.
function(kq_sources out)
  list(TRANSFORM ARGN PREPEND ${KQ_SOURCE_ROOT}/ OUTPUT_VARIABLE paths)
  set(${out} ${paths} PARENT_SCOPE)
endfunction()
set(KQ_SOURCE_ROOT ${CMAKE_CURRENT_LIST_DIR}/..)
cmake_path(NORMAL_PATH KQ_SOURCE_ROOT)
