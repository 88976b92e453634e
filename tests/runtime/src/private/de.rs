//! The reading helpers of the derived code: the buffer `Content` that the enum forms and
//! flattening read ahead into, the deserializers over it, the tag and key visitors, and the small
//! functions that stand for a missing field or read a borrowed `Cow`.

use std::borrow::Cow;
use std::fmt;
use std::marker::PhantomData;

use crate::de::{
    DeserializeSeed, EnumAccess, Error, Expected, IgnoredAny, MapAccess, OneOf, SeqAccess,
    Unexpected, VariantAccess, Visitor,
};
use crate::{Deserialize, Deserializer};

/// A self-describing value read ahead, so that it can be read again once the reader knows what
/// it is. Text and bytes are kept borrowed (`Str`, `Bytes`) where the data lent them for `'de`.
#[derive(Clone, Debug, PartialEq)]
pub enum Content<'de> {
    Bool(bool),
    I8(i8),
    I16(i16),
    I32(i32),
    I64(i64),
    U8(u8),
    U16(u16),
    U32(u32),
    U64(u64),
    F32(f32),
    F64(f64),
    Char(char),
    String(String),
    Str(&'de str),
    ByteBuf(Vec<u8>),
    Bytes(&'de [u8]),
    Unit,
    None,
    Some(Box<Content<'de>>),
    Newtype(Box<Content<'de>>),
    Seq(Vec<Content<'de>>),
    /// Entries in the order read; keys of any kind, repeated keys kept.
    Map(Vec<(Content<'de>, Content<'de>)>),
}

impl<'de> Content<'de> {
    /// The text of a string, borrowed or owned.
    pub fn as_str(&self) -> Option<&str> {
        match *self {
            Content::Str(s) => Some(s),
            Content::String(ref s) => Some(s),
            _ => None,
        }
    }

    pub(crate) fn unexpected(&self) -> Unexpected<'_> {
        match *self {
            Content::Bool(v) => Unexpected::Bool(v),
            Content::I8(v) => Unexpected::Signed(v.into()),
            Content::I16(v) => Unexpected::Signed(v.into()),
            Content::I32(v) => Unexpected::Signed(v.into()),
            Content::I64(v) => Unexpected::Signed(v),
            Content::U8(v) => Unexpected::Unsigned(v.into()),
            Content::U16(v) => Unexpected::Unsigned(v.into()),
            Content::U32(v) => Unexpected::Unsigned(v.into()),
            Content::U64(v) => Unexpected::Unsigned(v),
            Content::F32(v) => Unexpected::Float(v.into()),
            Content::F64(v) => Unexpected::Float(v),
            Content::Char(v) => Unexpected::Char(v),
            Content::String(ref v) => Unexpected::Str(v),
            Content::Str(v) => Unexpected::Str(v),
            Content::ByteBuf(ref v) => Unexpected::Bytes(v),
            Content::Bytes(v) => Unexpected::Bytes(v),
            Content::Unit => Unexpected::Unit,
            Content::None | Content::Some(_) => Unexpected::Option,
            Content::Newtype(_) => Unexpected::NewtypeStruct,
            Content::Seq(_) => Unexpected::Seq,
            Content::Map(_) => Unexpected::Map,
        }
    }
}

/// The visitor methods of the buffer that keep the value in the case of the same name.
macro_rules! capture {
    ($($method:ident($ty:ty) => $case:ident,)*) => {$(
        fn $method<E: Error>(self, v: $ty) -> Result<Content<'de>, E> {
            Ok(Content::$case(v))
        }
    )*};
}

struct ContentVisitor;

impl<'de> Visitor<'de> for ContentVisitor {
    type Value = Content<'de>;

    fn expecting(&self, f: &mut fmt::Formatter) -> fmt::Result {
        f.write_str("any value")
    }

    capture! {
        visit_bool(bool) => Bool,
        visit_i8(i8) => I8,
        visit_i16(i16) => I16,
        visit_i32(i32) => I32,
        visit_i64(i64) => I64,
        visit_u8(u8) => U8,
        visit_u16(u16) => U16,
        visit_u32(u32) => U32,
        visit_u64(u64) => U64,
        visit_f32(f32) => F32,
        visit_f64(f64) => F64,
        visit_char(char) => Char,
        visit_string(String) => String,
        visit_borrowed_str(&'de str) => Str,
        visit_byte_buf(Vec<u8>) => ByteBuf,
        visit_borrowed_bytes(&'de [u8]) => Bytes,
    }

    fn visit_str<E: Error>(self, v: &str) -> Result<Content<'de>, E> {
        Ok(Content::String(v.to_owned()))
    }
    fn visit_bytes<E: Error>(self, v: &[u8]) -> Result<Content<'de>, E> {
        Ok(Content::ByteBuf(v.to_vec()))
    }
    fn visit_unit<E: Error>(self) -> Result<Content<'de>, E> {
        Ok(Content::Unit)
    }
    fn visit_none<E: Error>(self) -> Result<Content<'de>, E> {
        Ok(Content::None)
    }
    fn visit_some<D: Deserializer<'de>>(self, d: D) -> Result<Content<'de>, D::Error> {
        Content::deserialize(d).map(|v| Content::Some(Box::new(v)))
    }
    fn visit_newtype_struct<D: Deserializer<'de>>(self, d: D) -> Result<Content<'de>, D::Error> {
        Content::deserialize(d).map(|v| Content::Newtype(Box::new(v)))
    }
    fn visit_seq<A: SeqAccess<'de>>(self, mut seq: A) -> Result<Content<'de>, A::Error> {
        let mut items = Vec::new();
        while let Some(item) = seq.next_element()? {
            items.push(item);
        }
        Ok(Content::Seq(items))
    }
    fn visit_map<A: MapAccess<'de>>(self, mut map: A) -> Result<Content<'de>, A::Error> {
        let mut entries = Vec::new();
        while let Some(key) = map.next_key()? {
            entries.push((key, map.next_value()?));
        }
        Ok(Content::Map(entries))
    }
}

impl<'de> Deserialize<'de> for Content<'de> {
    fn deserialize<D: Deserializer<'de>>(deserializer: D) -> Result<Self, D::Error> {
        deserializer.deserialize_any(ContentVisitor)
    }
}

/// A deserializer over a borrowed tree of `Content`: how a node drives a visitor, shared by
/// `ContentRefDeserializer` and the test format, which differ only in the deserializer they make
/// for the nodes inside a node (the test format's also records the hints it is given).
pub(crate) trait ContentReader<'a, 'de: 'a>: Deserializer<'de> {
    fn content(&self) -> &'a Content<'de>;
    fn child(&self, content: &'a Content<'de>) -> Self;

    /// Reads the node as what it is. A sequence or map must be read to its end.
    fn read_any<V: Visitor<'de>>(self, visitor: V) -> Result<V::Value, Self::Error> {
        let content: &'a Content<'de> = self.content();
        match *content {
            Content::Bool(v) => visitor.visit_bool(v),
            Content::I8(v) => visitor.visit_i8(v),
            Content::I16(v) => visitor.visit_i16(v),
            Content::I32(v) => visitor.visit_i32(v),
            Content::I64(v) => visitor.visit_i64(v),
            Content::U8(v) => visitor.visit_u8(v),
            Content::U16(v) => visitor.visit_u16(v),
            Content::U32(v) => visitor.visit_u32(v),
            Content::U64(v) => visitor.visit_u64(v),
            Content::F32(v) => visitor.visit_f32(v),
            Content::F64(v) => visitor.visit_f64(v),
            Content::Char(v) => visitor.visit_char(v),
            Content::String(ref v) => visitor.visit_str(v),
            Content::Str(v) => visitor.visit_borrowed_str(v),
            Content::ByteBuf(ref v) => visitor.visit_bytes(v),
            Content::Bytes(v) => visitor.visit_borrowed_bytes(v),
            Content::Unit => visitor.visit_unit(),
            Content::None => visitor.visit_none(),
            Content::Some(ref v) => visitor.visit_some(self.child(v)),
            Content::Newtype(ref v) => visitor.visit_newtype_struct(self.child(v)),
            Content::Seq(ref items) => {
                let mut seq = SeqOf {
                    items: items.iter().map(|item| self.child(item)),
                    read: 0,
                };
                let value = visitor.visit_seq(&mut seq)?;
                seq.end()?;
                Ok(value)
            }
            Content::Map(ref entries) => {
                let mut map = MapOf {
                    entries: entries.iter().map(|(k, v)| (self.child(k), self.child(v))),
                    value: None,
                    read: 0,
                };
                let value = visitor.visit_map(&mut map)?;
                map.end()?;
                Ok(value)
            }
        }
    }

    /// `None` or `()` is the absent value, `Some(v)` the present one, and any other value is
    /// present as it stands.
    fn read_option<V: Visitor<'de>>(self, visitor: V) -> Result<V::Value, Self::Error> {
        match *self.content() {
            Content::None => visitor.visit_none(),
            Content::Unit => visitor.visit_unit(),
            Content::Some(ref v) => visitor.visit_some(self.child(v)),
            _ => visitor.visit_some(self),
        }
    }

    /// A newtype's inner value is the node itself unless the node was buffered as a newtype.
    fn read_newtype<V: Visitor<'de>>(self, visitor: V) -> Result<V::Value, Self::Error> {
        match *self.content() {
            Content::Newtype(ref v) => visitor.visit_newtype_struct(self.child(v)),
            _ => visitor.visit_newtype_struct(self),
        }
    }

    /// An empty map is a unit struct too: what an internally tagged unit struct leaves once its
    /// tag is taken out.
    fn read_unit_struct<V: Visitor<'de>>(self, visitor: V) -> Result<V::Value, Self::Error> {
        match *self.content() {
            Content::Map(ref entries) if entries.is_empty() => visitor.visit_unit(),
            _ => self.read_any(visitor),
        }
    }

    fn read_enum<V: Visitor<'de>>(self, visitor: V) -> Result<V::Value, Self::Error> {
        let access = self.enum_access(&visitor)?;
        visitor.visit_enum(access)
    }

    /// An enum is a map of one entry, the variant's key and its content, or the key alone for a
    /// unit variant: a string, or any other value that is not a map or a sequence.
    fn enum_access(self, expected: &dyn Expected) -> Result<EnumOf<Self>, Self::Error> {
        match *self.content() {
            Content::Map(ref entries) if entries.len() == 1 => Ok(EnumOf {
                variant: self.child(&entries[0].0),
                value: Some(self.child(&entries[0].1)),
            }),
            Content::Map(ref entries) => {
                Err(Error::invalid_length(entries.len(), &"a map of one entry"))
            }
            Content::Seq(_) => Err(Error::invalid_type(Unexpected::Seq, expected)),
            _ => Ok(EnumOf {
                variant: self,
                value: None,
            }),
        }
    }
}

/// The elements of a buffered sequence, each read by its own deserializer.
pub(crate) struct SeqOf<I> {
    items: I,
    read: usize,
}

impl<'de, I, D> SeqAccess<'de> for SeqOf<I>
where
    I: Iterator<Item = D>,
    D: Deserializer<'de>,
{
    type Error = D::Error;
    fn next_element_seed<T: DeserializeSeed<'de>>(
        &mut self,
        seed: T,
    ) -> Result<Option<T::Value>, D::Error> {
        match self.items.next() {
            Some(item) => {
                self.read += 1;
                seed.deserialize(item).map(Some)
            }
            None => Ok(None),
        }
    }
}

impl<I: ExactSizeIterator> SeqOf<I> {
    /// Elements the visitor left unread are an error, as in a format that reads a stream.
    fn end<E: Error>(self) -> Result<(), E> {
        unread(self.read, self.items.len(), "elements")
    }
}

/// The entries of a buffered map, each key and value read by its own deserializer.
pub(crate) struct MapOf<I, D> {
    entries: I,
    value: Option<D>,
    read: usize,
}

impl<'de, I, D> MapAccess<'de> for MapOf<I, D>
where
    I: Iterator<Item = (D, D)>,
    D: Deserializer<'de>,
{
    type Error = D::Error;
    fn next_key_seed<K: DeserializeSeed<'de>>(
        &mut self,
        seed: K,
    ) -> Result<Option<K::Value>, D::Error> {
        match self.entries.next() {
            Some((key, value)) => {
                self.read += 1;
                self.value = Some(value);
                seed.deserialize(key).map(Some)
            }
            None => Ok(None),
        }
    }
    fn next_value_seed<V: DeserializeSeed<'de>>(&mut self, seed: V) -> Result<V::Value, D::Error> {
        match self.value.take() {
            Some(value) => seed.deserialize(value),
            None => Err(value_before_key()),
        }
    }
}

impl<I: ExactSizeIterator, D> MapOf<I, D> {
    fn end<E: Error>(self) -> Result<(), E> {
        unread(self.read, self.entries.len(), "entries")
    }
}

fn unread<E: Error>(read: usize, left: usize, what: &str) -> Result<(), E> {
    if left == 0 {
        return Ok(());
    }
    let expected = format!("{} {}", read, what);
    Err(E::invalid_length(read + left, &expected.as_str()))
}

fn value_before_key<E: Error>() -> E {
    E::custom("a map value was asked for before its key")
}

/// An enum read from a buffered node: the variant's key, and its content unless it is a unit
/// variant named by the key alone.
pub(crate) struct EnumOf<D> {
    variant: D,
    value: Option<D>,
}

/// The content of the variant an [`EnumOf`] named.
pub(crate) struct VariantOf<D>(Option<D>);

impl<'a, 'de: 'a, D: ContentReader<'a, 'de>> EnumAccess<'de> for EnumOf<D> {
    type Error = D::Error;
    type Variant = VariantOf<D>;
    fn variant_seed<V: DeserializeSeed<'de>>(
        self,
        seed: V,
    ) -> Result<(V::Value, VariantOf<D>), D::Error> {
        let value = self.value;
        seed.deserialize(self.variant)
            .map(|key| (key, VariantOf(value)))
    }
}

impl<'a, 'de: 'a, D: ContentReader<'a, 'de>> VariantOf<D> {
    fn read_content<V: Visitor<'de>>(self, visitor: V) -> Result<V::Value, D::Error> {
        match self.0 {
            Some(content) => content.read_any(visitor),
            None => Err(Error::invalid_type(Unexpected::UnitVariant, &visitor)),
        }
    }
}

impl<'a, 'de: 'a, D: ContentReader<'a, 'de>> VariantAccess<'de> for VariantOf<D> {
    type Error = D::Error;
    /// A unit variant has no content, or the content `()`.
    fn unit_variant(self) -> Result<(), D::Error> {
        match self.0.as_ref().map(|content| content.content()) {
            None | Some(Content::Unit) => Ok(()),
            Some(other) => Err(Error::invalid_type(other.unexpected(), &"unit variant")),
        }
    }
    fn newtype_variant_seed<T: DeserializeSeed<'de>>(self, seed: T) -> Result<T::Value, D::Error> {
        match self.0 {
            Some(content) => seed.deserialize(content),
            None => Err(Error::invalid_type(
                Unexpected::UnitVariant,
                &"newtype variant",
            )),
        }
    }
    fn tuple_variant<V: Visitor<'de>>(self, _: usize, visitor: V) -> Result<V::Value, D::Error> {
        self.read_content(visitor)
    }
    fn struct_variant<V: Visitor<'de>>(
        self,
        _: &'static [&'static str],
        visitor: V,
    ) -> Result<V::Value, D::Error> {
        self.read_content(visitor)
    }
}

/// The methods by which a deserializer over a buffered node reads it through the
/// `ContentRefDeserializer` that its `reader` method gives; the other methods keep their
/// default, `deserialize_any`.
macro_rules! read_through_reader {
    () => {
        fn deserialize_any<V: Visitor<'de>>(self, visitor: V) -> Result<V::Value, E> {
            self.reader().read_any(visitor)
        }
        fn deserialize_option<V: Visitor<'de>>(self, visitor: V) -> Result<V::Value, E> {
            self.reader().read_option(visitor)
        }
        fn deserialize_newtype_struct<V: Visitor<'de>>(
            self,
            _: &'static str,
            visitor: V,
        ) -> Result<V::Value, E> {
            self.reader().read_newtype(visitor)
        }
        fn deserialize_unit_struct<V: Visitor<'de>>(
            self,
            _: &'static str,
            visitor: V,
        ) -> Result<V::Value, E> {
            self.reader().read_unit_struct(visitor)
        }
        fn deserialize_enum<V: Visitor<'de>>(
            self,
            _: &'static str,
            _: &'static [&'static str],
            visitor: V,
        ) -> Result<V::Value, E> {
            self.reader().read_enum(visitor)
        }
    };
}

/// A deserializer over a borrowed buffer with the error type `E`, so that the buffer can be
/// read again (an untagged enum tries each variant on it). Borrowed text and bytes are handed
/// on borrowed.
pub struct ContentRefDeserializer<'a, 'de: 'a, E> {
    content: &'a Content<'de>,
    marker: PhantomData<E>,
}

impl<'a, 'de, E> ContentRefDeserializer<'a, 'de, E> {
    pub fn new(content: &'a Content<'de>) -> Self {
        ContentRefDeserializer {
            content,
            marker: PhantomData,
        }
    }

    fn reader(&self) -> Self {
        ContentRefDeserializer::new(self.content)
    }
}

impl<'a, 'de, E: Error> ContentReader<'a, 'de> for ContentRefDeserializer<'a, 'de, E> {
    fn content(&self) -> &'a Content<'de> {
        self.content
    }
    fn child(&self, content: &'a Content<'de>) -> Self {
        ContentRefDeserializer::new(content)
    }
}

impl<'a, 'de, E: Error> Deserializer<'de> for ContentRefDeserializer<'a, 'de, E> {
    type Error = E;
    read_through_reader!();
}

/// A deserializer over a buffer it owns, with the error type `E`. It reads the buffer as
/// `ContentRefDeserializer` does: what the buffer owns is lent to the visitor for the call only.
pub struct ContentDeserializer<'de, E> {
    content: Content<'de>,
    marker: PhantomData<E>,
}

impl<'de, E> ContentDeserializer<'de, E> {
    pub fn new(content: Content<'de>) -> Self {
        ContentDeserializer {
            content,
            marker: PhantomData,
        }
    }

    fn reader(&self) -> ContentRefDeserializer<'_, 'de, E> {
        ContentRefDeserializer::new(&self.content)
    }
}

impl<'de, E: Error> Deserializer<'de> for ContentDeserializer<'de, E> {
    type Error = E;
    read_through_reader!();
}

/// The value of a field the data left out: `None` for an `Option` field, the missing-field
/// error for any other type.
pub fn missing_field<'de, V: Deserialize<'de>, E: Error>(field: &'static str) -> Result<V, E> {
    V::deserialize(MissingField {
        field,
        marker: PhantomData,
    })
}

struct MissingField<E> {
    field: &'static str,
    marker: PhantomData<E>,
}

impl<'de, E: Error> Deserializer<'de> for MissingField<E> {
    type Error = E;
    fn deserialize_any<V: Visitor<'de>>(self, _: V) -> Result<V::Value, E> {
        Err(E::missing_field(self.field))
    }
    fn deserialize_option<V: Visitor<'de>>(self, visitor: V) -> Result<V::Value, E> {
        visitor.visit_none()
    }
}

/// Reads a `Cow<str>` field marked `borrow`: borrowed when the data lends the text, owned
/// otherwise.
pub fn borrow_cow_str<'de: 'a, 'a, D: Deserializer<'de>>(
    deserializer: D,
) -> Result<Cow<'a, str>, D::Error> {
    struct CowStr;

    impl<'de> Visitor<'de> for CowStr {
        type Value = Cow<'de, str>;
        fn expecting(&self, f: &mut fmt::Formatter) -> fmt::Result {
            f.write_str("a string")
        }
        fn visit_borrowed_str<E: Error>(self, v: &'de str) -> Result<Self::Value, E> {
            Ok(Cow::Borrowed(v))
        }
        fn visit_str<E: Error>(self, v: &str) -> Result<Self::Value, E> {
            Ok(Cow::Owned(v.to_owned()))
        }
        fn visit_string<E: Error>(self, v: String) -> Result<Self::Value, E> {
            Ok(Cow::Owned(v))
        }
    }

    deserializer.deserialize_str(CowStr)
}

/// Reads a `Cow<[u8]>` field marked `borrow` from bytes or text: borrowed when the data lends
/// them, owned otherwise.
pub fn borrow_cow_bytes<'de: 'a, 'a, D: Deserializer<'de>>(
    deserializer: D,
) -> Result<Cow<'a, [u8]>, D::Error> {
    struct CowBytes;

    impl<'de> Visitor<'de> for CowBytes {
        type Value = Cow<'de, [u8]>;
        fn expecting(&self, f: &mut fmt::Formatter) -> fmt::Result {
            f.write_str("bytes")
        }
        fn visit_borrowed_bytes<E: Error>(self, v: &'de [u8]) -> Result<Self::Value, E> {
            Ok(Cow::Borrowed(v))
        }
        fn visit_borrowed_str<E: Error>(self, v: &'de str) -> Result<Self::Value, E> {
            Ok(Cow::Borrowed(v.as_bytes()))
        }
        fn visit_bytes<E: Error>(self, v: &[u8]) -> Result<Self::Value, E> {
            Ok(Cow::Owned(v.to_vec()))
        }
        fn visit_str<E: Error>(self, v: &str) -> Result<Self::Value, E> {
            Ok(Cow::Owned(v.as_bytes().to_vec()))
        }
        fn visit_byte_buf<E: Error>(self, v: Vec<u8>) -> Result<Self::Value, E> {
            Ok(Cow::Owned(v))
        }
    }

    deserializer.deserialize_bytes(CowBytes)
}

/// Makes a deserializer of a name that an identifier visitor was given but does not know, so
/// that the fall-through variant of a field identifier can read the name as its field.
pub trait IdentifierDeserializer<'de, E: Error> {
    type Deserializer: Deserializer<'de, Error = E>;
    fn from(self) -> Self::Deserializer;
}

/// The deserializer of a name lent for one call: `str` or `[u8]`.
pub struct NameDeserializer<'a, T: ?Sized + 'a, E>(&'a T, PhantomData<E>);

/// For each name type, its `IdentifierDeserializer` and the deserializer, which hands the name
/// to the visitor method of that type.
macro_rules! names {
    ($($ty:ty => $visit:ident,)*) => {$(
        impl<'de, 'a, E: Error> IdentifierDeserializer<'de, E> for &'a $ty {
            type Deserializer = NameDeserializer<'a, $ty, E>;
            fn from(self) -> Self::Deserializer {
                NameDeserializer(self, PhantomData)
            }
        }

        impl<'de, 'a, E: Error> Deserializer<'de> for NameDeserializer<'a, $ty, E> {
            type Error = E;
            fn deserialize_any<V: Visitor<'de>>(self, visitor: V) -> Result<V::Value, E> {
                visitor.$visit(self.0)
            }
        }
    )*};
}

names! {
    str => visit_str,
    [u8] => visit_bytes,
}

/// The deserializer of a flattened field: a map of the entries its container collected and did
/// not know. An entry handed to the field is taken out of the vector, so what is left afterwards
/// no flattened field took. A struct takes the entries whose key is one of its field names, a
/// map (and whatever reads any value) takes them all.
pub struct FlatMapDeserializer<'a, 'de: 'a, E>(
    pub &'a mut Vec<Option<(Content<'de>, Content<'de>)>>,
    pub PhantomData<E>,
);

impl<'a, 'de, E: Error> FlatMapDeserializer<'a, 'de, E> {
    fn entries<V: Visitor<'de>>(
        self,
        fields: Option<&'static [&'static str]>,
        visitor: V,
    ) -> Result<V::Value, E> {
        visitor.visit_map(FlatMapAccess {
            entries: self.0.iter_mut(),
            fields,
            value: None,
            marker: PhantomData,
        })
    }
}

impl<'a, 'de, E: Error> Deserializer<'de> for FlatMapDeserializer<'a, 'de, E> {
    type Error = E;
    fn deserialize_any<V: Visitor<'de>>(self, visitor: V) -> Result<V::Value, E> {
        self.entries(None, visitor)
    }
    fn deserialize_struct<V: Visitor<'de>>(
        self,
        _: &'static str,
        fields: &'static [&'static str],
        visitor: V,
    ) -> Result<V::Value, E> {
        self.entries(Some(fields), visitor)
    }
    /// A flattened option is always present: its value reads what it can from the entries.
    fn deserialize_option<V: Visitor<'de>>(self, visitor: V) -> Result<V::Value, E> {
        visitor.visit_some(self)
    }
    fn deserialize_newtype_struct<V: Visitor<'de>>(
        self,
        _: &'static str,
        visitor: V,
    ) -> Result<V::Value, E> {
        visitor.visit_newtype_struct(self)
    }
    fn deserialize_unit<V: Visitor<'de>>(self, visitor: V) -> Result<V::Value, E> {
        visitor.visit_unit()
    }
    fn deserialize_unit_struct<V: Visitor<'de>>(
        self,
        _: &'static str,
        visitor: V,
    ) -> Result<V::Value, E> {
        visitor.visit_unit()
    }
}

struct FlatMapAccess<'a, 'de: 'a, E> {
    entries: std::slice::IterMut<'a, Option<(Content<'de>, Content<'de>)>>,
    fields: Option<&'static [&'static str]>,
    value: Option<Content<'de>>,
    marker: PhantomData<E>,
}

impl<'a, 'de, E: Error> FlatMapAccess<'a, 'de, E> {
    fn wants(&self, key: &Content) -> bool {
        match self.fields {
            None => true,
            Some(fields) => key.as_str().map_or(false, |key| fields.contains(&key)),
        }
    }
}

impl<'a, 'de, E: Error> MapAccess<'de> for FlatMapAccess<'a, 'de, E> {
    type Error = E;
    fn next_key_seed<K: DeserializeSeed<'de>>(&mut self, seed: K) -> Result<Option<K::Value>, E> {
        while let Some(entry) = self.entries.next() {
            let wanted = match *entry {
                Some((ref key, _)) => self.wants(key),
                None => false,
            };
            if !wanted {
                continue;
            }
            if let Some((key, value)) = entry.take() {
                self.value = Some(value);
                return seed.deserialize(ContentDeserializer::new(key)).map(Some);
            }
        }
        Ok(None)
    }
    fn next_value_seed<V: DeserializeSeed<'de>>(&mut self, seed: V) -> Result<V::Value, E> {
        match self.value.take() {
            Some(value) => seed.deserialize(ContentDeserializer::new(value)),
            None => Err(value_before_key()),
        }
    }
}

/// Reads an internally tagged enum: the value of the entry named by the tag key as `T` (the
/// variant's key), every other entry into a map buffer, in order.
pub struct TaggedContentVisitor<T> {
    tag_name: &'static str,
    marker: PhantomData<T>,
}

impl<T> TaggedContentVisitor<T> {
    pub fn new(tag_name: &'static str) -> Self {
        TaggedContentVisitor {
            tag_name,
            marker: PhantomData,
        }
    }
}

/// What `TaggedContentVisitor` read: the tag and the rest of the map.
pub struct TaggedContent<'de, T> {
    pub tag: T,
    pub content: Content<'de>,
}

impl<'de, T: Deserialize<'de>> Visitor<'de> for TaggedContentVisitor<T> {
    type Value = TaggedContent<'de, T>;

    fn expecting(&self, f: &mut fmt::Formatter) -> fmt::Result {
        write!(f, "a map with the tag `{}`", self.tag_name)
    }

    fn visit_map<A: MapAccess<'de>>(self, mut map: A) -> Result<Self::Value, A::Error> {
        let mut tag = None;
        let mut rest = Vec::new();
        while let Some(key) = map.next_key::<Content>()? {
            if key.as_str() != Some(self.tag_name) {
                rest.push((key, map.next_value()?));
            } else if tag.is_some() {
                return Err(Error::duplicate_field(self.tag_name));
            } else {
                tag = Some(map.next_value()?);
            }
        }
        match tag {
            Some(tag) => Ok(TaggedContent {
                tag,
                content: Content::Map(rest),
            }),
            None => Err(Error::missing_field(self.tag_name)),
        }
    }
}

/// The visitors of a unit variant's content, which the derived code reads only for success:
/// each is built from the enum's and the variant's names, for its `expecting`.
macro_rules! unit_visitors {
    ($($visitor:ident,)*) => {$(
        pub struct $visitor<'a> {
            type_name: &'a str,
            variant_name: &'a str,
        }

        impl<'a> $visitor<'a> {
            pub fn new(type_name: &'a str, variant_name: &'a str) -> Self {
                $visitor {
                    type_name,
                    variant_name,
                }
            }

            fn expecting(&self, f: &mut fmt::Formatter) -> fmt::Result {
                write!(f, "unit variant {}::{}", self.type_name, self.variant_name)
            }
        }
    )*};
}

unit_visitors! {
    InternallyTaggedUnitVisitor,
    UntaggedUnitVisitor,
}

/// What is left of an internally tagged unit variant once its tag is taken out: a map of any
/// other entries, which are dropped, or a unit.
impl<'de, 'a> Visitor<'de> for InternallyTaggedUnitVisitor<'a> {
    type Value = ();
    fn expecting(&self, f: &mut fmt::Formatter) -> fmt::Result {
        InternallyTaggedUnitVisitor::expecting(self, f)
    }
    fn visit_unit<E: Error>(self) -> Result<(), E> {
        Ok(())
    }
    fn visit_map<A: MapAccess<'de>>(self, map: A) -> Result<(), A::Error> {
        IgnoredAny.visit_map(map).map(|_| ())
    }
}

/// An untagged unit variant is a unit or an absent value.
impl<'de, 'a> Visitor<'de> for UntaggedUnitVisitor<'a> {
    type Value = ();
    fn expecting(&self, f: &mut fmt::Formatter) -> fmt::Result {
        UntaggedUnitVisitor::expecting(self, f)
    }
    fn visit_unit<E: Error>(self) -> Result<(), E> {
        Ok(())
    }
    fn visit_none<E: Error>(self) -> Result<(), E> {
        Ok(())
    }
}

/// A key of an adjacently tagged enum that is the tag or the content key.
#[derive(Clone, Copy, Debug, PartialEq)]
pub enum TagOrContentField {
    Tag,
    Content,
}

/// A key of an adjacently tagged enum: the tag key, the content key, or any other.
#[derive(Clone, Copy, Debug, PartialEq)]
pub enum TagContentOtherField {
    Tag,
    Content,
    Other,
}

/// The key seed of an adjacently tagged enum that refuses unknown keys.
#[derive(Clone, Copy, Debug)]
pub struct TagOrContentFieldVisitor {
    pub tag: &'static str,
    pub content: &'static str,
}

/// The key seed of an adjacently tagged enum that tells unknown keys apart as `Other`.
#[derive(Clone, Copy, Debug)]
pub struct TagContentOtherFieldVisitor {
    pub tag: &'static str,
    pub content: &'static str,
}

impl<'de> DeserializeSeed<'de> for TagOrContentFieldVisitor {
    type Value = TagOrContentField;
    fn deserialize<D: Deserializer<'de>>(self, d: D) -> Result<TagOrContentField, D::Error> {
        let (tag, content) = (self.tag, self.content);
        d.deserialize_identifier(AdjacentKey { tag, content })?
            .map_err(|key| {
                Error::custom(format_args!(
                    "unknown field `{}`, expected {}",
                    key,
                    OneOf(&[tag, content])
                ))
            })
    }
}

impl<'de> DeserializeSeed<'de> for TagContentOtherFieldVisitor {
    type Value = TagContentOtherField;
    fn deserialize<D: Deserializer<'de>>(self, d: D) -> Result<TagContentOtherField, D::Error> {
        let (tag, content) = (self.tag, self.content);
        Ok(
            match d.deserialize_identifier(AdjacentKey { tag, content })? {
                Ok(TagOrContentField::Tag) => TagContentOtherField::Tag,
                Ok(TagOrContentField::Content) => TagContentOtherField::Content,
                Err(_) => TagContentOtherField::Other,
            },
        )
    }
}

/// Tells the two keys of an adjacently tagged enum from others, by name or by their positions
/// 0 and 1 in its field list; any other key is given back as text, for a message.
struct AdjacentKey {
    tag: &'static str,
    content: &'static str,
}

impl AdjacentKey {
    fn named<E>(self, key: &[u8]) -> Result<Result<TagOrContentField, String>, E> {
        Ok(if key == self.tag.as_bytes() {
            Ok(TagOrContentField::Tag)
        } else if key == self.content.as_bytes() {
            Ok(TagOrContentField::Content)
        } else {
            Err(String::from_utf8_lossy(key).into_owned())
        })
    }
}

impl<'de> Visitor<'de> for AdjacentKey {
    type Value = Result<TagOrContentField, String>;
    fn expecting(&self, f: &mut fmt::Formatter) -> fmt::Result {
        write!(f, "`{}` or `{}`", self.tag, self.content)
    }
    fn visit_u64<E: Error>(self, v: u64) -> Result<Self::Value, E> {
        Ok(match v {
            0 => Ok(TagOrContentField::Tag),
            1 => Ok(TagOrContentField::Content),
            _ => Err(v.to_string()),
        })
    }
    fn visit_str<E: Error>(self, v: &str) -> Result<Self::Value, E> {
        self.named(v.as_bytes())
    }
    fn visit_bytes<E: Error>(self, v: &[u8]) -> Result<Self::Value, E> {
        self.named(v)
    }
}
