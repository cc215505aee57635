// Every exported routine with texts and datetimes from the input; the datetimes are raw bytes of
// the input, so NaN, infinities, huge and negative values come up. When KQ_FUZZ_SOCKET names a
// MariaDB Unix socket, a small attendance database is registered and the handle may name it, so
// that scoring runs and exemption checks reach real statements; otherwise handles are unknown.
//
// Input: a flags byte (bit 0: a null employee; bit 1: a null operator id; bit 2: the scoring
// run's operator id is its previous answer; bit 3: the dispatcher's operator id is its previous
// answer; bits 4-5: which handle), a byte choosing the dispatcher's service name, a raw 32-bit
// handle, the period start and end (8 bytes each), then the employee, the operator id, the menu
// and a service name of the input's own, each ended by a NUL; the rest is the argument block.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "data/datetime.h"
#include "tests/fuzz/answer_checks.h"
#include "tests/fuzz/argument_block.h"
#include "tests/fuzz/dispatched_services.h"
#include "tests/fuzz/fuzz_database.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/fuzz/loaded_module.h"

namespace {

using namespace kq::fuzz;

std::unique_ptr<FuzzDatabase> database;
std::string version_text;
std::string interface_text;

// Answers of earlier inputs, which the module keeps until the same routine is called again: a
// host may pass them back as arguments.
const char* previous_score = nullptr;
const char* previous_dispatch = nullptr;

// A scoring run walks its period a day at a time, with statements for every day: a period of more
// than about 400 days makes one input slow, not wrong, so such a run is left out.
constexpr int32_t longest_walk_in_days = 400;

bool walk_is_short(double start, double end) {
  return kq::calendar_dates_between(start, end) <= longest_walk_in_days;
}

// A dispatched scoring run converts its second and third items to the period.
bool dispatched_walk_is_short(const char* service, const kq::TextList& items) {
  const std::optional<DispatchedService> chosen = dispatched_service(service);
  if (!chosen || chosen->service != Service::score || items.size() < 3) return true;
  return walk_is_short(kq::text_to_datetime(items[1]), kq::text_to_datetime(items[2]));
}

// The registered database's handle, 0, the input's own bits, or a handle next to the registered
// one, which no connection has.
int32_t chosen_handle(std::uint8_t flags, int32_t raw) {
  const int32_t registered = database ? database->handle() : 0;
  switch ((flags >> 4) & 3) {
    case 0: return registered;
    case 1: return 0;
    case 2: return raw;
    default: return registered + 1;
  }
}

void open_database() {
  try {
    database = database_from_environment();
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "kq035 fuzz: %s\n", failure.what());
    std::exit(1);
  }
}

// The two self-description texts answer the same bytes on every call.
void check_self_descriptions(const char* version, const char* interface) {
  require(answered_text(version, "version information") == version_text, "the version information never changes");
  require(answered_text(interface, "interface information") == interface_text,
          "the interface information never changes");
}

// One input's arguments, read in the order of their declaration, which is the input's layout.
struct ExportsInput {
  explicit ExportsInput(FuzzInput input)
      : flags(input.byte()),
        service_choice(input.byte()),
        handle(chosen_handle(flags, input.integer())),
        start(input.datetime()),
        end(input.datetime()),
        employee(input.text()),
        operator_id(input.text()),
        menu(input.text()),
        own_service(input.text()),
        block(input.rest()) {}

  const char* employee_argument() const { return (flags & 1) != 0 ? nullptr : employee.c_str(); }
  const char* operator_argument() const { return (flags & 2) != 0 ? nullptr : operator_id.c_str(); }
  bool score_gets_its_answer() const { return (flags & 4) != 0; }
  bool dispatcher_gets_its_answer() const { return (flags & 8) != 0; }

  const std::uint8_t flags;
  const std::uint8_t service_choice;
  const int32_t handle;
  const double start;
  const double end;
  const std::string employee;
  const std::string operator_id;
  const std::string menu;
  const std::string own_service;
  const ArgumentBlock block;
};

void check_exemption(const kq::ModuleExports& module, const ExportsInput& in) {
  const int32_t exempt = module.is_exempt(in.employee_argument(), in.handle);
  require(exempt == 0 || exempt == 1, "an exemption is answered 1 or 0");
}

void score(const kq::ModuleExports& module, const ExportsInput& in) {
  if (!walk_is_short(in.start, in.end)) return;
  const char* operator_id = in.score_gets_its_answer() ? previous_score : in.operator_argument();
  previous_score = module.score(in.handle, in.employee_argument(), operator_id, in.start, in.end);
  check_score(previous_score);
}

void dispatch(const kq::ModuleExports& module, const ExportsInput& in) {
  const char* service = chosen_service_name(in.service_choice, in.own_service);
  if (!dispatched_walk_is_short(service, in.block.texts())) return;
  const char* operator_id = in.dispatcher_gets_its_answer() ? previous_dispatch : in.operator_argument();
  previous_dispatch =
      module.call(in.handle, operator_id, in.menu.c_str(), service, in.block.address(), in.block.count());
  check_dispatcher_answer(previous_dispatch, service, in.block.texts());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const kq::ModuleExports& module = loaded_module();
  open_database();
  version_text = answered_text(module.version_info(), "version information");
  interface_text = answered_text(module.interface_info(), "interface information");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const ExportsInput in{FuzzInput(data, size)};
  const kq::ModuleExports& module = loaded_module();
  const char* version = module.version_info();
  const char* interface = module.interface_info();
  check_self_descriptions(version, interface);
  check_date_key(module.date_key(in.start), in.start);
  check_date_key(module.date_key(in.end), in.end);
  check_exemption(module, in);
  score(module, in);
  dispatch(module, in);
  // The calls of the other routines left the texts of these two as they were.
  check_self_descriptions(version, interface);
  return 0;
}
