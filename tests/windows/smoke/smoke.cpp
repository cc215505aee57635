// Proof program for the 32-bit Windows build: loads libmariadb.dll at run
// time, connects over TCP with the gbk client character set, runs a few
// queries, then calls a GBK-named export of gbk_export.dll.
//   smoke.exe PORT [HOST] [USER] [PASSWORD]
#include <windows.h>
#include <mysql.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Each pointer takes its type, calling convention included, from the declaration in mysql.h.
// decltype does not evaluate its operand, so naming the functions here creates no link-time need
// for the library.
struct MariaDbApi {
    decltype(&mysql_init) init = nullptr;
    decltype(&mysql_options) options = nullptr;
    decltype(&mysql_real_connect) real_connect = nullptr;
    decltype(&mysql_query) query = nullptr;
    decltype(&mysql_store_result) store_result = nullptr;
    decltype(&mysql_fetch_row) fetch_row = nullptr;
    decltype(&mysql_free_result) free_result = nullptr;
    decltype(&mysql_close) close = nullptr;
    decltype(&mysql_error) error = nullptr;
};

// F is deduced from the member passed as `out`, so the address is cast to the very type that later
// calls use.
template <typename F>
bool resolve(HMODULE lib, const char* name, F& out) {
    // The step through void* avoids a direct cast between unrelated function types, which
    // compilers may warn about.
    out = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(lib, name)));
    if (!out) std::printf("FAIL GetProcAddress(%s) error %lu\n", name, GetLastError());
    return out != nullptr;
}

// Runs a one-row query and copies its first column into buf.
bool query_value(const MariaDbApi& api, MYSQL* db, const char* sql, char* buf, size_t size) {
    if (api.query(db, sql) != 0) {
        std::printf("FAIL query [%s]: %s\n", sql, api.error(db));
        return false;
    }
    // Takes the whole result from the server, which leaves the connection free for the next query.
    // Null can also mean a statement that has no result set.
    MYSQL_RES* res = api.store_result(db);
    if (!res) {
        std::printf("FAIL store_result [%s]: %s\n", sql, api.error(db));
        return false;
    }
    MYSQL_ROW row = api.fetch_row(res);
    // An empty result gives a null row, and an SQL NULL gives a null column; both count as
    // failure.
    bool ok = row && row[0];
    // The copy must come before free_result, which releases the row's memory. A longer value is
    // cut to size - 1 bytes.
    if (ok) std::snprintf(buf, size, "%s", row[0]);
    else std::printf("FAIL no row for [%s]\n", sql);
    api.free_result(res);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::printf("usage: smoke.exe PORT [HOST] [USER] [PASSWORD]\n");
        return 2;
    }
    const unsigned port = static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10));
    const char* host = argc > 2 ? argv[2] : "127.0.0.1";
    const char* user = argc > 3 ? argv[3] : "root";
    const char* password = argc > 4 ? argv[4] : "";

    HMODULE lib = LoadLibraryA("libmariadb.dll");
    if (!lib) {
        std::printf("FAIL LoadLibraryA(libmariadb.dll) error %lu\n", GetLastError());
        return 1;
    }
    MariaDbApi api;
    // The chain stops at the first name that is not found, so one missing function is reported,
    // and nothing is called through a null pointer.
    bool ok = resolve(lib, "mysql_init", api.init) && resolve(lib, "mysql_options", api.options) &&
              resolve(lib, "mysql_real_connect", api.real_connect) &&
              resolve(lib, "mysql_query", api.query) &&
              resolve(lib, "mysql_store_result", api.store_result) &&
              resolve(lib, "mysql_fetch_row", api.fetch_row) &&
              resolve(lib, "mysql_free_result", api.free_result) &&
              resolve(lib, "mysql_close", api.close) && resolve(lib, "mysql_error", api.error);
    if (!ok) return 1;

    MYSQL* db = api.init(nullptr);
    if (!db) {
        std::printf("FAIL mysql_init\n");
        return 1;
    }
    // Must come before the connection is made, since the character set is agreed on while
    // connecting.
    if (api.options(db, MYSQL_SET_CHARSET_NAME, "gbk") != 0) {
        std::printf("FAIL mysql_options(MYSQL_SET_CHARSET_NAME, gbk)\n");
        return 1;
    }
    if (!api.real_connect(db, host, user, password, nullptr, port, nullptr, 0)) {
        // The error text belongs to the handle, so it is printed before the handle is closed.
        std::printf("FAIL connect %s@%s:%u: %s\n", user, host, port, api.error(db));
        api.close(db);
        return 1;
    }

    char value[256];
    // A failed query only sets this, so that the later checks still run and report.
    int rc = 0;
    if (query_value(api, db, "SELECT 1", value, sizeof value)) std::printf("select1=%s\n", value);
    else rc = 1;
    if (query_value(api, db, "SELECT @@character_set_client", value, sizeof value))
        std::printf("charset=%s\n", value);
    else rc = 1;
    // GBK bytes of U+65B9 U+6CD5 sent as a literal; the server must read them
    // as gbk and return the UTF-8 hex E696B9E6B395.
    if (query_value(api, db, "SELECT HEX(CONVERT('\xB7\xBD\xB7\xA8' USING utf8mb4))", value,
                    sizeof value))
        std::printf("utf8hex=%s\n", value);
    else rc = 1;
    // Closing runs code inside the library, so it must precede FreeLibrary; after that the
    // pointers in `api` lead nowhere.
    api.close(db);
    FreeLibrary(lib);

    // GBK export name: "方法_取格式年月日" in GBK.
    static const char kGbkName[] =
        "\xB7\xBD\xB7\xA8_\xC8\xA1\xB8\xF1\xCA\xBD\xC4\xEA\xD4\xC2\xC8\xD5";
    HMODULE dll = LoadLibraryA("gbk_export.dll");
    if (!dll) {
        std::printf("FAIL LoadLibraryA(gbk_export.dll) error %lu\n", GetLastError());
        return 1;
    }
    using DateKeyFn = int(__stdcall*)(int, int);
    // In a 32-bit build a __stdcall function removes its own arguments from the stack, so the
    // pointer's convention must match the export's.
    DateKeyFn date_key = nullptr;
    if (!resolve(dll, kGbkName, date_key)) return 1;
    // Prints 202512, from 2025 * 100 + 12.
    std::printf("gbk_export=%d\n", date_key(2025, 12));
    FreeLibrary(dll);

    if (rc == 0) std::printf("OK\n");
    return rc;
}
