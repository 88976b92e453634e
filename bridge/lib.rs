//! Derive macros `Serialize` and `Deserialize` for the korvu serialization framework.
//!
//! The expansion is done by a C++ core linked into this crate. This crate only hands the
//! compiler's tokens to it and rebuilds the tokens it returns, spans included. The generated code
//! names the runtime library as `korvu`, so a crate that uses these derives depends on it too.
//!
//! ```ignore
//! #[derive(korvu_derive::Serialize, korvu_derive::Deserialize)]
//! struct Point {
//!     x: i32,
//!     #[korvu(rename = "why")]
//!     y: i32,
//! }
//! ```

extern crate proc_macro;

mod ffi;
mod tokens;

use proc_macro::TokenStream;

#[proc_macro_derive(Serialize, attributes(korvu))]
pub fn derive_serialize(input: TokenStream) -> TokenStream {
    expand(ffi::Derive::Serialize, input)
}

#[proc_macro_derive(Deserialize, attributes(korvu))]
pub fn derive_deserialize(input: TokenStream) -> TokenStream {
    expand(ffi::Derive::Deserialize, input)
}

fn expand(derive: ffi::Derive, input: TokenStream) -> TokenStream {
    let flat = tokens::flatten(input);
    let output = ffi::expand(derive, &flat.bytes);
    tokens::rebuild(&output, &flat.spans)
}
