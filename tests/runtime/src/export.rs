//! The standard names the derived code uses, reached through the runtime so that a user's own
//! items called `Ok`, `Option` or `Clone` cannot shadow them.

pub use std::clone::Clone;
pub use std::convert::{From, Into, TryFrom};
pub use std::default::Default;
pub use std::fmt::{self, Formatter};
pub use std::marker::PhantomData;
pub use std::option::Option::{self, None, Some};
pub use std::result::Result::{self, Err, Ok};
pub use std::string::ToString;
pub use std::vec::Vec;

/// The text of a byte name for an error message, with invalid UTF-8 replaced.
pub fn from_utf8_lossy(bytes: &[u8]) -> std::borrow::Cow<'_, str> {
    String::from_utf8_lossy(bytes)
}
