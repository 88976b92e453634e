//! The test format, for both sides.
//!
//! **Writing** records every call a value makes, with its arguments, so that a test can assert
//! the exact sequence ([`calls`], [`listing`]); it writes nothing. It can be told to fail on one
//! call, to show how an error travels out of a half-written value. A field, element or entry
//! call is followed by the calls of its value; the name, index and length arguments are
//! recorded as given. [`to_value`] turns the calls of a value into a tree that reads back.
//!
//! **Reading** reads values from a self-describing tree, the runtime's own buffer
//! [`Content`], written in a compact text notation ([`from_text`], [`parse`]), and records the
//! hint of every call the value makes to read itself ([`from_text_with_hints`], [`Hint`]). The
//! hints are ignored otherwise: each node is read as what it is. Text written borrowed is
//! handed to the value borrowed, pointing into the input ([`points_into`]):
//!
//! ```text
//! let text = r#"{"name": "Ann", "age": 3}"#;
//! let (person, hints) = from_text_with_hints::<Person>(text);
//! assert_eq!(hints, [Hint::Struct("Person", &["name", "age"]), Hint::Identifier, Hint::Str,
//!                    Hint::Identifier, Hint::U8]);
//! assert!(points_into(text, person.unwrap().name.as_bytes()));
//! ```
//!
//! The notation, with white space allowed between tokens:
//!
//! ```text
//! value  = map | seq | string | bytes | char | number | "true" | "false"
//!        | "()" | "null" | "Some(" value ")"
//! map    = "{" [ value ":" value { "," value ":" value } [","] ] "}"
//! seq    = "[" [ value { "," value } [","] ] "]"
//! string = '"' text '"'         borrowed: a slice of the input, so no `"` or `\` in it
//!        | '~"' escaped '"'     owned
//! bytes  = 'b"' text '"'        borrowed: the bytes of the text between the quotes
//!        | '~b"' escaped '"'    owned; `\xNN` escapes too
//! char   = "'" escaped "'"      one character
//! number = ["-"] digits ["." digits] [("e" | "E") ["+" | "-"] digits] [suffix]
//! suffix = "u8" | "u16" | "u32" | "u64" | "i8" | "i16" | "i32" | "i64" | "f32" | "f64"
//! escape = \n \r \t \0 \\ \' \" \u{hex digits}
//! ```
//!
//! A map keeps its entries in order, repeated keys included, and takes keys of any kind. A
//! number without a suffix is a `U64`, an `I64` when negative, an `F64` with a point or an
//! exponent. `()` is the unit, `null` the absent option and `Some(v)` the present one; reading
//! an option, a unit also counts as absent and any other value as present.
//!
//! Enums are read from the shape each representation writes: an externally tagged one from a
//! map of one entry, the variant's key and its content (`{"V": [1, 2]}`), or from the key alone
//! for a unit variant (`"V"`, or any other value that is not a map or a sequence, such as a
//! numeric key); the other representations from maps and sequences. A sequence or map must be
//! read to its end: elements or entries a value leaves unread are an `invalid_length` error.

use std::fmt;

use crate::private::de::Content;
use crate::ser::{
    SerializeMap, SerializeStruct, SerializeStructVariant, SerializeTuple, SerializeTupleStruct,
    SerializeTupleVariant,
};
use crate::{Serialize, Serializer};

mod read;
mod text;

pub use read::{
    from_text, from_text_with_hints, from_value, from_value_with_hints, points_into, Hint,
};
pub use text::parse;

#[derive(Clone, Debug, PartialEq)]
pub enum Call {
    Bool(bool),
    I8(i8),
    I16(i16),
    I32(i32),
    I64(i64),
    U8(u8),
    U16(u16),
    U32(u32),
    U64(u64),
    F64(f64),
    Char(char),
    Str(String),
    None,
    Some,
    Unit,
    UnitStruct(&'static str),
    /// Type name, variant index, variant name.
    UnitVariant(&'static str, u32, &'static str),
    NewtypeStruct(&'static str),
    NewtypeVariant(&'static str, u32, &'static str),
    /// Length.
    Tuple(usize),
    TupleStruct(&'static str, usize),
    TupleVariant(&'static str, u32, &'static str, usize),
    Map(Option<usize>),
    Struct(&'static str, usize),
    StructVariant(&'static str, u32, &'static str, usize),
    /// A value of a tuple, tuple struct or tuple variant.
    Element,
    /// A field of a struct or struct variant, by key.
    Field(&'static str),
    SkipField(&'static str),
    /// A map entry, by key (the format takes only keys written as strings).
    Entry(String),
    End,
}

/// What the format fails with.
#[derive(Clone, Debug, PartialEq)]
pub struct Error(pub String);

impl fmt::Display for Error {
    fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result {
        f.write_str(&self.0)
    }
}

impl std::error::Error for Error {}

impl crate::ser::Error for Error {
    fn custom<T: fmt::Display>(msg: T) -> Self {
        Error(msg.to_string())
    }
}

impl crate::de::Error for Error {
    fn custom<T: fmt::Display>(msg: T) -> Self {
        Error(msg.to_string())
    }
}

/// The calls `value` makes, or the first error.
pub fn calls<T: ?Sized + Serialize>(value: &T) -> Result<Vec<Call>, Error> {
    let mut recorder = Recorder::default();
    value.serialize(&mut recorder)?;
    Ok(recorder.calls)
}

/// The tree that reads `value` back: a struct or map as a map (keys borrowed for field names,
/// owned for map keys), a tuple of any kind as a sequence, a newtype as its value, a unit
/// struct as a unit, and a variant as the test format reads an externally tagged enum. Strings
/// are owned, as the calls hold them.
pub fn to_value<T: ?Sized + Serialize>(value: &T) -> Result<Content<'static>, Error> {
    Ok(tree(&mut calls(value)?.into_iter()))
}

fn tree(calls: &mut std::vec::IntoIter<Call>) -> Content<'static> {
    let variant = |name: &'static str, content| Content::Map(vec![(Content::Str(name), content)]);
    match calls.next().expect("a value") {
        Call::Bool(v) => Content::Bool(v),
        Call::I8(v) => Content::I8(v),
        Call::I16(v) => Content::I16(v),
        Call::I32(v) => Content::I32(v),
        Call::I64(v) => Content::I64(v),
        Call::U8(v) => Content::U8(v),
        Call::U16(v) => Content::U16(v),
        Call::U32(v) => Content::U32(v),
        Call::U64(v) => Content::U64(v),
        Call::F64(v) => Content::F64(v),
        Call::Char(v) => Content::Char(v),
        Call::Str(v) => Content::String(v),
        Call::None => Content::None,
        Call::Some => Content::Some(Box::new(tree(calls))),
        Call::Unit | Call::UnitStruct(_) => Content::Unit,
        Call::UnitVariant(_, _, name) => Content::Str(name),
        Call::NewtypeStruct(_) => tree(calls),
        Call::NewtypeVariant(_, _, name) => variant(name, tree(calls)),
        Call::Tuple(_) | Call::TupleStruct(..) => elements(calls),
        Call::TupleVariant(_, _, name, _) => variant(name, elements(calls)),
        Call::Map(_) | Call::Struct(..) => entries(calls),
        Call::StructVariant(_, _, name, _) => variant(name, entries(calls)),
        part => panic!("{} where a value was expected", part),
    }
}

fn elements(calls: &mut std::vec::IntoIter<Call>) -> Content<'static> {
    let mut items = Vec::new();
    while let Some(Call::Element) = calls.next() {
        items.push(tree(calls));
    }
    Content::Seq(items)
}

fn entries(calls: &mut std::vec::IntoIter<Call>) -> Content<'static> {
    let mut entries = Vec::new();
    loop {
        let key = match calls.next() {
            Some(Call::Field(key)) => Content::Str(key),
            Some(Call::Entry(key)) => Content::String(key),
            Some(Call::SkipField(_)) => continue,
            _ => return Content::Map(entries),
        };
        entries.push((key, tree(calls)));
    }
}

/// Serializes `value` with a format that fails on the first call equal to `fail_on`: the calls
/// made before it, and the result.
pub fn calls_failing_on<T: ?Sized + Serialize>(
    value: &T,
    fail_on: Call,
) -> (Vec<Call>, Result<(), Error>) {
    let mut recorder = Recorder {
        calls: Vec::new(),
        fail_on: Some(fail_on),
    };
    let result = value.serialize(&mut recorder);
    (recorder.calls, result)
}

#[derive(Default)]
pub struct Recorder {
    calls: Vec<Call>,
    fail_on: Option<Call>,
}

impl Recorder {
    fn record(&mut self, call: Call) -> Result<(), Error> {
        if self.fail_on.as_ref() == Some(&call) {
            return Err(Error(format!("told to fail on {}", call)));
        }
        self.calls.push(call);
        Ok(())
    }

    fn part<T: ?Sized + Serialize>(&mut self, call: Call, value: &T) -> Result<(), Error> {
        self.record(call)?;
        value.serialize(self)
    }
}

/// The value methods of the format whose argument the call records as given.
macro_rules! values {
    ($($method:ident($ty:ty) => $call:ident,)*) => {
        $(fn $method(self, v: $ty) -> Result<(), Error> {
            self.record(Call::$call(v))
        })*
    };
}

/// The methods that open a compound value: each records its call with the arguments as given
/// and hands the recorder back as the state.
macro_rules! compounds {
    ($($method:ident($($arg:ident: $ty:ty),*) => $call:ident,)*) => {
        $(fn $method(self, $($arg: $ty),*) -> Result<Self, Error> {
            self.record(Call::$call($($arg),*))?;
            Ok(self)
        })*
    };
}

impl<'a> Serializer for &'a mut Recorder {
    type Ok = ();
    type Error = Error;
    type SerializeTuple = Self;
    type SerializeTupleStruct = Self;
    type SerializeTupleVariant = Self;
    type SerializeMap = Self;
    type SerializeStruct = Self;
    type SerializeStructVariant = Self;

    values! {
        serialize_bool(bool) => Bool,
        serialize_i8(i8) => I8,
        serialize_i16(i16) => I16,
        serialize_i32(i32) => I32,
        serialize_i64(i64) => I64,
        serialize_u8(u8) => U8,
        serialize_u16(u16) => U16,
        serialize_u32(u32) => U32,
        serialize_u64(u64) => U64,
        serialize_f64(f64) => F64,
        serialize_char(char) => Char,
    }

    compounds! {
        serialize_tuple(len: usize) => Tuple,
        serialize_tuple_struct(name: &'static str, len: usize) => TupleStruct,
        serialize_tuple_variant(
            name: &'static str,
            index: u32,
            variant: &'static str,
            len: usize
        ) => TupleVariant,
        serialize_map(len: Option<usize>) => Map,
        serialize_struct(name: &'static str, len: usize) => Struct,
        serialize_struct_variant(
            name: &'static str,
            index: u32,
            variant: &'static str,
            len: usize
        ) => StructVariant,
    }

    fn serialize_str(self, v: &str) -> Result<(), Error> {
        self.record(Call::Str(v.to_owned()))
    }
    fn serialize_none(self) -> Result<(), Error> {
        self.record(Call::None)
    }
    fn serialize_some<T: ?Sized + Serialize>(self, value: &T) -> Result<(), Error> {
        self.part(Call::Some, value)
    }
    fn serialize_unit(self) -> Result<(), Error> {
        self.record(Call::Unit)
    }
    fn serialize_unit_struct(self, name: &'static str) -> Result<(), Error> {
        self.record(Call::UnitStruct(name))
    }
    fn serialize_unit_variant(
        self,
        name: &'static str,
        index: u32,
        variant: &'static str,
    ) -> Result<(), Error> {
        self.record(Call::UnitVariant(name, index, variant))
    }
    fn serialize_newtype_struct<T: ?Sized + Serialize>(
        self,
        name: &'static str,
        value: &T,
    ) -> Result<(), Error> {
        self.part(Call::NewtypeStruct(name), value)
    }
    fn serialize_newtype_variant<T: ?Sized + Serialize>(
        self,
        name: &'static str,
        index: u32,
        variant: &'static str,
        value: &T,
    ) -> Result<(), Error> {
        self.part(Call::NewtypeVariant(name, index, variant), value)
    }
}

/// The four tuple-like states: each value is an `Element`.
macro_rules! elements {
    ($($trait:ident :: $method:ident,)*) => {
        $(impl<'a> $trait for &'a mut Recorder {
            type Ok = ();
            type Error = Error;
            fn $method<T: ?Sized + Serialize>(&mut self, value: &T) -> Result<(), Error> {
                self.part(Call::Element, value)
            }
            fn end(self) -> Result<(), Error> {
                self.record(Call::End)
            }
        })*
    };
}

elements! {
    SerializeTuple::serialize_element,
    SerializeTupleStruct::serialize_field,
    SerializeTupleVariant::serialize_field,
}

/// The two struct-like states: each value is a `Field` by key, a skipped one a `SkipField`.
macro_rules! fields {
    ($($trait:ident,)*) => {
        $(impl<'a> $trait for &'a mut Recorder {
            type Ok = ();
            type Error = Error;
            fn serialize_field<T: ?Sized + Serialize>(
                &mut self,
                key: &'static str,
                value: &T,
            ) -> Result<(), Error> {
                self.part(Call::Field(key), value)
            }
            fn skip_field(&mut self, key: &'static str) -> Result<(), Error> {
                self.record(Call::SkipField(key))
            }
            fn end(self) -> Result<(), Error> {
                self.record(Call::End)
            }
        })*
    };
}

fields! {
    SerializeStruct,
    SerializeStructVariant,
}

impl<'a> SerializeMap for &'a mut Recorder {
    type Ok = ();
    type Error = Error;
    fn serialize_entry<K: ?Sized + Serialize, V: ?Sized + Serialize>(
        &mut self,
        key: &K,
        value: &V,
    ) -> Result<(), Error> {
        match calls(key)?.as_slice() {
            [Call::Str(key)] => self.part(Call::Entry(key.clone()), value),
            other => Err(Error(format!(
                "the test format takes only string keys, not {:?}",
                other
            ))),
        }
    }
    fn end(self) -> Result<(), Error> {
        self.record(Call::End)
    }
}

impl fmt::Display for Call {
    /// The call as written in Rust, without the `serialize_` of its method: `struct("S", 2)`.
    fn fmt(&self, f: &mut fmt::Formatter) -> fmt::Result {
        match self {
            Call::Bool(v) => write!(f, "bool({})", v),
            Call::I8(v) => write!(f, "i8({})", v),
            Call::I16(v) => write!(f, "i16({})", v),
            Call::I32(v) => write!(f, "i32({})", v),
            Call::I64(v) => write!(f, "i64({})", v),
            Call::U8(v) => write!(f, "u8({})", v),
            Call::U16(v) => write!(f, "u16({})", v),
            Call::U32(v) => write!(f, "u32({})", v),
            Call::U64(v) => write!(f, "u64({})", v),
            Call::F64(v) => write!(f, "f64({:?})", v),
            Call::Char(v) => write!(f, "char({:?})", v),
            Call::Str(v) => write!(f, "str({:?})", v),
            Call::None => f.write_str("none"),
            Call::Some => f.write_str("some"),
            Call::Unit => f.write_str("unit"),
            Call::UnitStruct(n) => write!(f, "unit_struct({:?})", n),
            Call::UnitVariant(n, i, v) => write!(f, "unit_variant({:?}, {}, {:?})", n, i, v),
            Call::NewtypeStruct(n) => write!(f, "newtype_struct({:?})", n),
            Call::NewtypeVariant(n, i, v) => write!(f, "newtype_variant({:?}, {}, {:?})", n, i, v),
            Call::Tuple(len) => write!(f, "tuple({})", len),
            Call::TupleStruct(n, len) => write!(f, "tuple_struct({:?}, {})", n, len),
            Call::TupleVariant(n, i, v, len) => {
                write!(f, "tuple_variant({:?}, {}, {:?}, {})", n, i, v, len)
            }
            Call::Map(len) => write!(f, "map({:?})", len),
            Call::Struct(n, len) => write!(f, "struct({:?}, {})", n, len),
            Call::StructVariant(n, i, v, len) => {
                write!(f, "struct_variant({:?}, {}, {:?}, {})", n, i, v, len)
            }
            Call::Element => f.write_str("element"),
            Call::Field(k) => write!(f, "field({:?})", k),
            Call::SkipField(k) => write!(f, "skip_field({:?})", k),
            Call::Entry(k) => write!(f, "entry({:?})", k),
            Call::End => f.write_str("end"),
        }
    }
}

/// The calls as an indented listing: one part per line, its value after it on the same line,
/// the parts of a compound value indented under its opening call.
pub fn listing(calls: &[Call]) -> String {
    let mut out = String::new();
    let mut depth = 0usize;
    let mut after_part = false;
    for call in calls {
        if let Call::End = call {
            depth = depth.saturating_sub(1);
        }
        if after_part {
            out.push(' ');
        } else {
            if !out.is_empty() {
                out.push('\n');
            }
            out.push_str(&"    ".repeat(depth));
        }
        out.push_str(&call.to_string());
        after_part = matches!(
            call,
            Call::Element
                | Call::Field(_)
                | Call::Entry(_)
                | Call::Some
                | Call::NewtypeStruct(_)
                | Call::NewtypeVariant(..)
        );
        if let Call::Tuple(_)
        | Call::TupleStruct(..)
        | Call::TupleVariant(..)
        | Call::Map(_)
        | Call::Struct(..)
        | Call::StructVariant(..) = call
        {
            depth += 1;
        }
    }
    out
}
