// Demo data written into a database without ever destroying what kq035 did not make: only into
// a database that kq035 filled before (it holds the marker table kq035_demo) or an empty one,
// any other only with --replace and after naming the tables that go. The data is written into a
// staging database first and swapped in with one RENAME TABLE, so a run that fails or is
// interrupted leaves the old data whole, and readers never see half a demo.
#pragma once

#include <string>

#include "host/demo/demo_data.h"
#include "host/kq035/connection.h"

namespace kq::tool {

inline constexpr char demo_marker_table[] = "kq035_demo";

// What a database holds, as far as demo data may overwrite it.
enum class DemoFill { absent_or_empty, made_by_kq035, foreign };

// `database` is UTF-8.
DemoFill inspect_for_demo(const Connection& connection, const std::string& database);

// Fills `database` (created when missing) with demo data; throws a ToolError for a foreign
// database unless `replace`. The connection's current database is `database` afterwards.
void write_demo(const Connection& connection, const std::string& database, const demo::DemoOptions& options,
                bool replace);

}  // namespace kq::tool
