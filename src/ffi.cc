#include "src/ffi.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <string_view>

#include "src/lib.h"
#include "syntax/panic.h"
#include "syntax/wire.h"

namespace {

// Handed out when even the buffer for a message cannot be allocated; korvu_free knows not to
// release it.
constexpr char kOutOfMemory[] = "korvu_derive: out of memory";

uint8_t* static_message() { return reinterpret_cast<uint8_t*>(const_cast<char*>(kOutOfMemory)); }

int out_of_memory(uint8_t** out, size_t* out_len) {
  *out = static_message();
  *out_len = sizeof(kOutOfMemory) - 1;
  return KORVU_PANIC;
}

// Copies `bytes` into a malloc'd buffer the bridge owns until it calls korvu_free.
int hand_out(int status, std::string_view bytes, uint8_t** out, size_t* out_len) {
  void* buf = std::malloc(bytes.empty() ? 1 : bytes.size());
  if (buf == nullptr) return out_of_memory(out, out_len);
  if (!bytes.empty()) std::memcpy(buf, bytes.data(), bytes.size());
  *out = static_cast<uint8_t*>(buf);
  *out_len = bytes.size();
  return status;
}

syntax::TokenStream expand_tokens(int kind, std::string_view input) {
  syntax::Result<syntax::TokenStream> tokens = syntax::wire::decode(input);
  if (!tokens) syntax::panic("korvu_derive: " + tokens.error().to_string());
  switch (kind) {
    case KORVU_DERIVE_SERIALIZE:
      return korvu::derive_serialize(*tokens);
    case KORVU_DERIVE_DESERIALIZE:
      return korvu::derive_deserialize(*tokens);
    default:
      syntax::panic("korvu_derive: unknown derive kind " + std::to_string(kind));
  }
}

// The encoded output goes out in the buffer it was written to.
int expand(int kind, std::string_view input, uint8_t** out, size_t* out_len) {
  syntax::wire::MallocBytes bytes = syntax::wire::encode_output_malloc(expand_tokens(kind, input));
  *out_len = bytes.size;
  *out = reinterpret_cast<uint8_t*>(bytes.data.release());
  return KORVU_OK;
}

}  // namespace

extern "C" int korvu_expand(int kind, const uint8_t* input, size_t input_len, uint8_t** out,
                            size_t* out_len) {
  // Nothing may leave this function by an exception: the caller is Rust, and unwinding into it
  // is undefined. hand_out itself cannot throw; building a message can (bad_alloc).
  try {
    std::string_view bytes(reinterpret_cast<const char*>(input), input == nullptr ? 0 : input_len);
    return expand(kind, bytes, out, out_len);
  } catch (const syntax::Panic& p) {
    return hand_out(KORVU_PANIC, p.what(), out, out_len);
  } catch (const std::bad_alloc&) {
    return out_of_memory(out, out_len);
  } catch (const std::exception& e) {
    try {
      return hand_out(KORVU_PANIC,
                      std::string("korvu_derive: unexpected C++ exception: ") + e.what(), out,
                      out_len);
    } catch (...) {
      return out_of_memory(out, out_len);
    }
  } catch (...) {
    return hand_out(KORVU_PANIC, "korvu_derive: unexpected C++ exception of unknown type", out,
                    out_len);
  }
}

extern "C" void korvu_free(uint8_t* buf, size_t /*len*/) {
  if (buf != static_message()) std::free(buf);
}
