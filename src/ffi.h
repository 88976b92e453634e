// The C entry point the bridge crate calls. Nothing thrown inside the core crosses it: every
// exception becomes a panic message.
#pragma once

#include <stddef.h>
#include <stdint.h>

extern "C" {

enum { KORVU_DERIVE_SERIALIZE = 0, KORVU_DERIVE_DESERIALIZE = 1 };
enum { KORVU_OK = 0, KORVU_PANIC = 1 };

// Expands one derive. On KORVU_OK `*out` holds the encoded output tokens; on KORVU_PANIC it holds
// the panic message as UTF-8. The buffer is released with korvu_free.
int korvu_expand(int kind, const uint8_t* input, size_t input_len, uint8_t** out, size_t* out_len);
void korvu_free(uint8_t* buf, size_t len);
}
