//! The C entry point of the core, and the only module of this crate with `unsafe` code.

use std::os::raw::c_int;
use std::ptr;
use std::slice;

// Must match the constants of src/ffi.h.
const KORVU_DERIVE_SERIALIZE: c_int = 0;
const KORVU_DERIVE_DESERIALIZE: c_int = 1;
const KORVU_OK: c_int = 0;
const KORVU_PANIC: c_int = 1;

extern "C" {
    fn korvu_expand(
        kind: c_int,
        input: *const u8,
        input_len: usize,
        out: *mut *mut u8,
        out_len: *mut usize,
    ) -> c_int;
    fn korvu_free(buf: *mut u8, len: usize);
}

/// Which derive the core expands.
#[derive(Clone, Copy)]
pub enum Derive {
    Serialize,
    Deserialize,
}

/// Runs one expansion in the core: the encoded input tokens in, the encoded output tokens out.
/// A panic of the core is raised here as a panic with the core's message, which the compiler
/// reports as the derive having failed with that text.
pub fn expand(derive: Derive, input: &[u8]) -> Vec<u8> {
    let kind = match derive {
        Derive::Serialize => KORVU_DERIVE_SERIALIZE,
        Derive::Deserialize => KORVU_DERIVE_DESERIALIZE,
    };
    let mut out: *mut u8 = ptr::null_mut();
    let mut out_len: usize = 0;
    // Sound: `input` is a live slice, read by the core only for the duration of the call and
    // only within `input.len()` bytes; `out` and `out_len` point to locals that outlive the
    // call. The core catches everything it throws, so no unwinding crosses the C boundary.
    let status = unsafe { korvu_expand(kind, input.as_ptr(), input.len(), &mut out, &mut out_len) };
    let bytes = if out.is_null() {
        Vec::new()
    } else {
        // Sound: on return the core has put in `out` a buffer of `out_len` initialised bytes that
        // it owns until `korvu_free`; we copy it before releasing it, exactly once, with the
        // pointer and length it gave us.
        unsafe {
            let copy = slice::from_raw_parts(out, out_len).to_vec();
            korvu_free(out, out_len);
            copy
        }
    };
    match status {
        KORVU_OK => bytes,
        KORVU_PANIC => {
            let message = String::from_utf8_lossy(&bytes).into_owned();
            panic!("{}", message)
        }
        other => panic!(
            "korvu_derive: the core returned the unknown status {}",
            other
        ),
    }
}
