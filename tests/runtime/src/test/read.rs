//! The reading side of the test format: a deserializer over a tree that records the hint of
//! every call made to it.

use std::cell::RefCell;

use crate::de::{DeserializeSeed, EnumAccess, VariantAccess, Visitor};
use crate::private::de::{Content, ContentReader, EnumOf, VariantOf};
use crate::test::{parse, Error};
use crate::{Deserialize, Deserializer};

/// One call a value made to read itself, with the names and lengths it passed: the
/// `Deserializer` methods without their `deserialize_` (`Struct("S", &["a"])` for
/// `deserialize_struct("S", &["a"], ..)`), and the `VariantAccess` methods, which read the
/// content of the variant an enum named.
#[derive(Clone, Debug, PartialEq)]
pub enum Hint {
    Any,
    Bool,
    I8,
    I16,
    I32,
    I64,
    U8,
    U16,
    U32,
    U64,
    F32,
    F64,
    Char,
    Str,
    String,
    Bytes,
    ByteBuf,
    Option,
    Unit,
    UnitStruct(&'static str),
    NewtypeStruct(&'static str),
    Seq,
    Tuple(usize),
    TupleStruct(&'static str, usize),
    Map,
    Struct(&'static str, &'static [&'static str]),
    Enum(&'static str, &'static [&'static str]),
    Identifier,
    IgnoredAny,
    UnitVariant,
    /// `newtype_variant_seed`, which `newtype_variant` calls.
    NewtypeVariant,
    TupleVariant(usize),
    StructVariant(&'static [&'static str]),
}

/// Reads a `T` from the text; see the module doc for the notation.
pub fn from_text<'de, T: Deserialize<'de>>(text: &'de str) -> Result<T, Error> {
    from_text_with_hints(text).0
}

/// Reads a `T` from the text: the result, and the hints of the calls made until it was known
/// (none when the text does not parse).
pub fn from_text_with_hints<'de, T: Deserialize<'de>>(
    text: &'de str,
) -> (Result<T, Error>, Vec<Hint>) {
    match parse(text) {
        Ok(tree) => from_value_with_hints(&tree),
        Err(e) => (Err(e), Vec::new()),
    }
}

/// Reads a `T` from a tree; it may borrow what the tree borrows.
pub fn from_value<'de, T: Deserialize<'de>>(tree: &Content<'de>) -> Result<T, Error> {
    from_value_with_hints(tree).0
}

/// Reads a `T` from a tree: the result, and the hints of the calls made until it was known.
pub fn from_value_with_hints<'de, T: Deserialize<'de>>(
    tree: &Content<'de>,
) -> (Result<T, Error>, Vec<Hint>) {
    let log = RefCell::new(Vec::new());
    let result = T::deserialize(Reader {
        content: tree,
        log: &log,
    });
    (result, log.into_inner())
}

/// Whether `part` lies inside `text`: a value read with borrowing points into its input.
pub fn points_into(text: &str, part: &[u8]) -> bool {
    let text = text.as_bytes().as_ptr_range();
    let part = part.as_ptr_range();
    text.start <= part.start && part.end <= text.end
}

type Log = RefCell<Vec<Hint>>;

/// A node of the tree being read, and the log that every reader of the same tree shares.
#[derive(Clone, Copy)]
struct Reader<'a, 'de> {
    content: &'a Content<'de>,
    log: &'a Log,
}

impl<'a, 'de> ContentReader<'a, 'de> for Reader<'a, 'de> {
    fn content(&self) -> &'a Content<'de> {
        self.content
    }
    fn child(&self, content: &'a Content<'de>) -> Self {
        Reader {
            content,
            log: self.log,
        }
    }
}

fn record(log: &Log, hint: Hint) {
    log.borrow_mut().push(hint);
}

/// The methods of the format: each records its hint, then reads the node by `read` (a method
/// of `ContentReader`, or the recording enum reader).
macro_rules! recorded {
    ($($method:ident($($arg:ident: $ty:ty),*) => $hint:expr, $read:ident;)*) => {$(
        fn $method<V: Visitor<'de>>(self, $($arg: $ty,)* visitor: V) -> Result<V::Value, Error> {
            record(self.log, $hint);
            self.$read(visitor)
        }
    )*};
}

impl<'a, 'de> Deserializer<'de> for Reader<'a, 'de> {
    type Error = Error;

    recorded! {
        deserialize_any() => Hint::Any, read_any;
        deserialize_bool() => Hint::Bool, read_any;
        deserialize_i8() => Hint::I8, read_any;
        deserialize_i16() => Hint::I16, read_any;
        deserialize_i32() => Hint::I32, read_any;
        deserialize_i64() => Hint::I64, read_any;
        deserialize_u8() => Hint::U8, read_any;
        deserialize_u16() => Hint::U16, read_any;
        deserialize_u32() => Hint::U32, read_any;
        deserialize_u64() => Hint::U64, read_any;
        deserialize_f32() => Hint::F32, read_any;
        deserialize_f64() => Hint::F64, read_any;
        deserialize_char() => Hint::Char, read_any;
        deserialize_str() => Hint::Str, read_any;
        deserialize_string() => Hint::String, read_any;
        deserialize_bytes() => Hint::Bytes, read_any;
        deserialize_byte_buf() => Hint::ByteBuf, read_any;
        deserialize_option() => Hint::Option, read_option;
        deserialize_unit() => Hint::Unit, read_any;
        deserialize_unit_struct(name: &'static str) => Hint::UnitStruct(name), read_unit_struct;
        deserialize_newtype_struct(name: &'static str) => Hint::NewtypeStruct(name), read_newtype;
        deserialize_seq() => Hint::Seq, read_any;
        deserialize_tuple(len: usize) => Hint::Tuple(len), read_any;
        deserialize_tuple_struct(name: &'static str, len: usize)
            => Hint::TupleStruct(name, len), read_any;
        deserialize_map() => Hint::Map, read_any;
        deserialize_struct(name: &'static str, fields: &'static [&'static str])
            => Hint::Struct(name, fields), read_any;
        deserialize_enum(name: &'static str, variants: &'static [&'static str])
            => Hint::Enum(name, variants), read_recorded_enum;
        deserialize_identifier() => Hint::Identifier, read_any;
        deserialize_ignored_any() => Hint::IgnoredAny, read_any;
    }
}

impl<'a, 'de> Reader<'a, 'de> {
    fn read_recorded_enum<V: Visitor<'de>>(self, visitor: V) -> Result<V::Value, Error> {
        let log = self.log;
        let inner = self.enum_access(&visitor)?;
        visitor.visit_enum(Recorded { inner, log })
    }
}

/// The enum access of the format, and the variant access it gives, which records the hint of
/// each call made to it.
struct Recorded<'a, T> {
    inner: T,
    log: &'a Log,
}

impl<'a, 'de> EnumAccess<'de> for Recorded<'a, EnumOf<Reader<'a, 'de>>> {
    type Error = Error;
    type Variant = Recorded<'a, VariantOf<Reader<'a, 'de>>>;
    fn variant_seed<V: DeserializeSeed<'de>>(
        self,
        seed: V,
    ) -> Result<(V::Value, Self::Variant), Error> {
        let log = self.log;
        let (key, inner) = self.inner.variant_seed(seed)?;
        Ok((key, Recorded { inner, log }))
    }
}

impl<'a, 'de> VariantAccess<'de> for Recorded<'a, VariantOf<Reader<'a, 'de>>> {
    type Error = Error;
    fn unit_variant(self) -> Result<(), Error> {
        record(self.log, Hint::UnitVariant);
        self.inner.unit_variant()
    }
    fn newtype_variant_seed<T: DeserializeSeed<'de>>(self, seed: T) -> Result<T::Value, Error> {
        record(self.log, Hint::NewtypeVariant);
        self.inner.newtype_variant_seed(seed)
    }
    fn tuple_variant<V: Visitor<'de>>(self, len: usize, visitor: V) -> Result<V::Value, Error> {
        record(self.log, Hint::TupleVariant(len));
        self.inner.tuple_variant(len, visitor)
    }
    fn struct_variant<V: Visitor<'de>>(
        self,
        fields: &'static [&'static str],
        visitor: V,
    ) -> Result<V::Value, Error> {
        record(self.log, Hint::StructVariant(fields));
        self.inner.struct_variant(fields, visitor)
    }
}
