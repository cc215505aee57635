// The dispatcher export with any service name and an argument block of any texts and count. The
// block holds exactly the texts its count says, in an allocation of its own, so ASan catches a
// read past them. No connection is registered, so every handle is unknown and each service's
// answer is known exactly.
//
// Input: a byte choosing the service name, a mode byte (bit 0: a negative count with an empty
// block, bit 1: a null operator id, bit 2: a null menu), a byte for the negative count, a 32-bit
// handle, then the operator id, the menu and a service name of the input's own, each ended by a
// NUL; the rest of the input is the block's bytes.
#include <cstdint>
#include <string>
#include <string_view>

#include "data/datetime.h"
#include "tests/fuzz/answer_checks.h"
#include "tests/fuzz/argument_block.h"
#include "tests/fuzz/dispatched_services.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/fuzz/loaded_module.h"

namespace {

using namespace kq::fuzz;

ArgumentBlock block_of(std::uint8_t mode, std::uint8_t negative, std::string_view bytes) {
  if ((mode & 1) == 0) return ArgumentBlock(bytes);
  return ArgumentBlock::with_negative_count(negative == 0xFF ? INT32_MIN : -1 - int32_t{negative});
}

// The answer of a service that ran: on an unknown handle a scoring run is refused and nobody is
// exempt; the other services answer what their own exported routines answer.
void check_exact_answer(std::string_view answer, Service service, const kq::TextList& items) {
  const kq::ModuleExports& module = loaded_module();
  switch (service) {
    case Service::score: require(answer.empty(), "a scoring run on an unknown handle answers \"\""); break;
    case Service::exemption: require(answer == "假", "nobody is exempt on an unknown handle"); break;
    case Service::date_key:
      require(answer == answered_text(module.date_key(kq::text_to_datetime(items[0])), "date key"),
              "the dispatched date key is the date key of its item");
      break;
    case Service::version_info:
      require(answer == answered_text(module.version_info(), "version information"),
              "the dispatched version information is the exported routine's");
      break;
    case Service::interface_info:
      require(answer == answered_text(module.interface_info(), "interface information"),
              "the dispatched interface information is the exported routine's");
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  loaded_module();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  const std::uint8_t choice = input.byte();
  const std::uint8_t mode = input.byte();
  const std::uint8_t negative = input.byte();
  const int32_t handle = input.integer();
  const std::string operator_id = input.text();
  const std::string menu = input.text();
  const std::string own_service = input.text();
  const ArgumentBlock block = block_of(mode, negative, input.rest());
  const char* service = chosen_service_name(choice, own_service);

  const char* answer = loaded_module().call(handle, (mode & 2) != 0 ? nullptr : operator_id.c_str(),
                                            (mode & 4) != 0 ? nullptr : menu.c_str(), service, block.address(),
                                            block.count());
  check_dispatcher_answer(answer, service, block.texts());
  if (answer != nullptr) check_exact_answer(answer, dispatched_service(service)->service, block.texts());
  return 0;
}
