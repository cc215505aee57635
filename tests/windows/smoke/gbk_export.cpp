// Tiny DLL whose exports are defined only by the generated .def file
// (no __declspec(dllexport): that would add decorated duplicates).
extern "C" {

// Exported as "kq_smoke_version" (ordinal 1).
int __stdcall kq_smoke_version() { return 1; }

// Exported under a GBK byte-string name (ordinal 2); internal symbol
// _kq_date_key@8. Returns year * 100 + month.
int __stdcall kq_date_key(int year, int month) { return year * 100 + month; }

}
