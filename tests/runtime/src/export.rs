//! The standard names the derived code uses, reached through the runtime so that a user's own
//! items called `Ok`, `Option` or `Clone` cannot shadow them.

pub use std::clone::Clone;
pub use std::convert::Into;
pub use std::default::Default;
pub use std::marker::PhantomData;
pub use std::option::Option::{self, None, Some};
pub use std::result::Result::{self, Err, Ok};
