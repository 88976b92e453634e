//! The runtime's reading items, called exactly as the derived code calls them: hand-written
//! impls in the shape the generator emits (the paths, argument order, turbofish types and the
//! `try!` that passes errors on unconverted), read through the test format. A few helper
//! visitors that stand for a generated visitor of another shape are written plainly.
#![deny(warnings)]

use std::borrow::Cow;
use std::collections::BTreeMap;
use std::fmt;
use std::marker::PhantomData;

use korvu as _korvu;
use korvu::de::{DeserializeSeed, Error as _, IgnoredAny, MapAccess, SeqAccess, Visitor};
use korvu::private::de::{
    missing_field, Content, ContentRefDeserializer, FlatMapDeserializer, TagContentOtherField,
    TagContentOtherFieldVisitor, TagOrContentField, TagOrContentFieldVisitor,
};
use korvu::test::{from_text, from_text_with_hints, points_into, Error, Hint};
use korvu::Deserialize;

/// The generated code's error-passing macro: no conversion of the error.
macro_rules! r#try {
    ($__expr:expr) => {
        match $__expr {
            _korvu::export::Ok(__val) => __val,
            _korvu::export::Err(__err) => {
                return _korvu::export::Err(__err);
            }
        }
    };
}

fn error<T: fmt::Debug>(result: Result<T, Error>) -> String {
    match result {
        Ok(v) => panic!("read {:?}", v),
        Err(e) => e.0,
    }
}

// A braced struct with a borrowed field, a borrowed `Cow` read through its wrapper, an option,
// an alias and a skipped field: `struct Person<'a> { name: &'a str, #[korvu(borrow, alias =
// "nickname")] nick: Cow<'a, str>, age: Option<u8>, #[korvu(skip)] cache: u8 }`.

#[derive(Debug, PartialEq)]
struct Person<'a> {
    name: &'a str,
    nick: Cow<'a, str>,
    age: Option<u8>,
    cache: u8,
}

impl<'de: 'a, 'a> _korvu::Deserialize<'de> for Person<'a> {
    fn deserialize<__D>(__deserializer: __D) -> _korvu::export::Result<Self, __D::Error>
    where
        __D: _korvu::Deserializer<'de>,
    {
        #[allow(non_camel_case_types)]
        enum __Field {
            __field0,
            __field1,
            __field2,
            __ignore,
        }
        struct __FieldVisitor;
        impl<'de> _korvu::de::Visitor<'de> for __FieldVisitor {
            type Value = __Field;
            fn expecting(
                &self,
                __formatter: &mut _korvu::export::Formatter,
            ) -> _korvu::export::fmt::Result {
                _korvu::export::Formatter::write_str(__formatter, "field identifier")
            }
            fn visit_u64<__E>(self, __value: u64) -> _korvu::export::Result<Self::Value, __E>
            where
                __E: _korvu::de::Error,
            {
                match __value {
                    0u64 => _korvu::export::Ok(__Field::__field0),
                    1u64 => _korvu::export::Ok(__Field::__field1),
                    2u64 => _korvu::export::Ok(__Field::__field2),
                    _ => _korvu::export::Err(_korvu::de::Error::invalid_value(
                        _korvu::de::Unexpected::Unsigned(__value),
                        &"field index 0 <= i < 3",
                    )),
                }
            }
            fn visit_str<__E>(self, __value: &str) -> _korvu::export::Result<Self::Value, __E>
            where
                __E: _korvu::de::Error,
            {
                match __value {
                    "name" => _korvu::export::Ok(__Field::__field0),
                    "nick" => _korvu::export::Ok(__Field::__field1),
                    "nickname" => _korvu::export::Ok(__Field::__field1),
                    "age" => _korvu::export::Ok(__Field::__field2),
                    _ => _korvu::export::Ok(__Field::__ignore),
                }
            }
            fn visit_bytes<__E>(self, __value: &[u8]) -> _korvu::export::Result<Self::Value, __E>
            where
                __E: _korvu::de::Error,
            {
                match __value {
                    b"name" => _korvu::export::Ok(__Field::__field0),
                    b"nick" => _korvu::export::Ok(__Field::__field1),
                    b"nickname" => _korvu::export::Ok(__Field::__field1),
                    b"age" => _korvu::export::Ok(__Field::__field2),
                    _ => _korvu::export::Ok(__Field::__ignore),
                }
            }
        }
        impl<'de> _korvu::Deserialize<'de> for __Field {
            #[inline]
            fn deserialize<__D>(__deserializer: __D) -> _korvu::export::Result<Self, __D::Error>
            where
                __D: _korvu::Deserializer<'de>,
            {
                _korvu::Deserializer::deserialize_identifier(__deserializer, __FieldVisitor)
            }
        }
        // The wrapper of the `Cow` field, written once here; the derived code writes it in a
        // block at each of its two uses.
        struct __DeserializeWith<'de: 'a, 'a> {
            value: Cow<'a, str>,
            phantom: _korvu::export::PhantomData<Person<'a>>,
            lifetime: _korvu::export::PhantomData<&'de ()>,
        }
        impl<'de: 'a, 'a> _korvu::Deserialize<'de> for __DeserializeWith<'de, 'a> {
            fn deserialize<__D>(__deserializer: __D) -> _korvu::export::Result<Self, __D::Error>
            where
                __D: _korvu::Deserializer<'de>,
            {
                _korvu::export::Ok(__DeserializeWith {
                    value: r#try!(_korvu::private::de::borrow_cow_str(__deserializer)),
                    phantom: _korvu::export::PhantomData,
                    lifetime: _korvu::export::PhantomData,
                })
            }
        }
        struct __Visitor<'de: 'a, 'a> {
            marker: _korvu::export::PhantomData<Person<'a>>,
            lifetime: _korvu::export::PhantomData<&'de ()>,
        }
        impl<'de: 'a, 'a> _korvu::de::Visitor<'de> for __Visitor<'de, 'a> {
            type Value = Person<'a>;
            fn expecting(
                &self,
                __formatter: &mut _korvu::export::Formatter,
            ) -> _korvu::export::fmt::Result {
                _korvu::export::Formatter::write_str(__formatter, "struct Person")
            }
            #[inline]
            fn visit_seq<__A>(
                self,
                mut __seq: __A,
            ) -> _korvu::export::Result<Self::Value, __A::Error>
            where
                __A: _korvu::de::SeqAccess<'de>,
            {
                let __field0 =
                    match r#try!(_korvu::de::SeqAccess::next_element::<&'a str>(&mut __seq)) {
                        _korvu::export::Some(__value) => __value,
                        _korvu::export::None => {
                            return _korvu::export::Err(_korvu::de::Error::invalid_length(
                                0usize,
                                &"struct Person with 3 elements",
                            ));
                        }
                    };
                let __field1 = match {
                    _korvu::export::Option::map(
                        r#try!(_korvu::de::SeqAccess::next_element::<
                            __DeserializeWith<'de, 'a>,
                        >(&mut __seq)),
                        |__wrap| __wrap.value,
                    )
                } {
                    _korvu::export::Some(__value) => __value,
                    _korvu::export::None => {
                        return _korvu::export::Err(_korvu::de::Error::invalid_length(
                            1usize,
                            &"struct Person with 3 elements",
                        ));
                    }
                };
                let __field2 = match r#try!(_korvu::de::SeqAccess::next_element::<Option<u8>>(
                    &mut __seq
                )) {
                    _korvu::export::Some(__value) => __value,
                    _korvu::export::None => {
                        return _korvu::export::Err(_korvu::de::Error::invalid_length(
                            2usize,
                            &"struct Person with 3 elements",
                        ));
                    }
                };
                let __field3 = _korvu::export::Default::default();
                _korvu::export::Ok(Person {
                    name: __field0,
                    nick: __field1,
                    age: __field2,
                    cache: __field3,
                })
            }
            #[inline]
            fn visit_map<__A>(
                self,
                mut __map: __A,
            ) -> _korvu::export::Result<Self::Value, __A::Error>
            where
                __A: _korvu::de::MapAccess<'de>,
            {
                let mut __field0: _korvu::export::Option<&'a str> = _korvu::export::None;
                let mut __field1: _korvu::export::Option<Cow<'a, str>> = _korvu::export::None;
                let mut __field2: _korvu::export::Option<Option<u8>> = _korvu::export::None;
                while let _korvu::export::Some(__key) =
                    r#try!(_korvu::de::MapAccess::next_key::<__Field>(&mut __map))
                {
                    match __key {
                        __Field::__field0 => {
                            if _korvu::export::Option::is_some(&__field0) {
                                return _korvu::export::Err(
                                    <__A::Error as _korvu::de::Error>::duplicate_field("name"),
                                );
                            }
                            __field0 =
                                _korvu::export::Some(r#try!(_korvu::de::MapAccess::next_value::<
                                    &'a str,
                                >(
                                    &mut __map
                                )));
                        }
                        __Field::__field1 => {
                            if _korvu::export::Option::is_some(&__field1) {
                                return _korvu::export::Err(
                                    <__A::Error as _korvu::de::Error>::duplicate_field("nick"),
                                );
                            }
                            __field1 = _korvu::export::Some({
                                match _korvu::de::MapAccess::next_value::<__DeserializeWith<'de, 'a>>(
                                    &mut __map,
                                ) {
                                    _korvu::export::Ok(__wrapper) => __wrapper.value,
                                    _korvu::export::Err(__err) => {
                                        return _korvu::export::Err(__err);
                                    }
                                }
                            });
                        }
                        __Field::__field2 => {
                            if _korvu::export::Option::is_some(&__field2) {
                                return _korvu::export::Err(
                                    <__A::Error as _korvu::de::Error>::duplicate_field("age"),
                                );
                            }
                            __field2 =
                                _korvu::export::Some(r#try!(_korvu::de::MapAccess::next_value::<
                                    Option<u8>,
                                >(
                                    &mut __map
                                )));
                        }
                        _ => {
                            let _ = r#try!(_korvu::de::MapAccess::next_value::<
                                _korvu::de::IgnoredAny,
                            >(&mut __map));
                        }
                    }
                }
                let __field0 = match __field0 {
                    _korvu::export::Some(__field0) => __field0,
                    _korvu::export::None => r#try!(_korvu::private::de::missing_field("name")),
                };
                let __field1 = match __field1 {
                    _korvu::export::Some(__field1) => __field1,
                    _korvu::export::None => {
                        return _korvu::export::Err(
                            <__A::Error as _korvu::de::Error>::missing_field("nick"),
                        )
                    }
                };
                let __field2 = match __field2 {
                    _korvu::export::Some(__field2) => __field2,
                    _korvu::export::None => r#try!(_korvu::private::de::missing_field("age")),
                };
                _korvu::export::Ok(Person {
                    name: __field0,
                    nick: __field1,
                    age: __field2,
                    cache: _korvu::export::Default::default(),
                })
            }
        }
        const FIELDS: &'static [&'static str] = &["name", "nick", "age"];
        _korvu::Deserializer::deserialize_struct(
            __deserializer,
            "Person",
            FIELDS,
            __Visitor {
                marker: _korvu::export::PhantomData::<Person<'a>>,
                lifetime: _korvu::export::PhantomData,
            },
        )
    }
}

#[test]
fn braced_struct_from_a_map() {
    let text = r#"{"age": 30, "x": [1, {}], "nickname": "Bo", "name": "Ann"}"#;
    let (person, hints) = from_text_with_hints::<Person>(text);
    let person = person.unwrap();
    assert_eq!(
        person,
        Person {
            name: "Ann",
            nick: Cow::Borrowed("Bo"),
            age: Some(30),
            cache: 0
        }
    );
    assert!(points_into(text, person.name.as_bytes()));
    assert!(matches!(person.nick, Cow::Borrowed(s) if points_into(text, s.as_bytes())));
    use Hint::*;
    let fields: &[&str] = &["name", "nick", "age"];
    assert_eq!(
        hints,
        [
            Struct("Person", fields),
            Identifier,
            Option,
            U8,
            Identifier,
            IgnoredAny,
            IgnoredAny,
            IgnoredAny,
            Identifier,
            Str,
            Identifier,
            Str
        ]
    );

    // Keys by position and as bytes; an owned text makes an owned `Cow`; an absent option is
    // `None`.
    let person: Person = from_text(r#"{0: "Ann", b"nick": ~"Bo"}"#).unwrap();
    assert_eq!((person.name, person.age), ("Ann", None));
    assert!(matches!(person.nick, Cow::Owned(ref s) if s == "Bo"));

    let errors = [
        (r#"{"nick": "B"}"#, "missing field `name`"),
        (r#"{"name": "A"}"#, "missing field `nick`"),
        (
            r#"{"name": "A", "nick": "B", "name": "C"}"#,
            "duplicate field `name`",
        ),
        (
            r#"{3: 1}"#,
            "invalid value: integer `3`, expected field index 0 <= i < 3",
        ),
        (
            r#"{"name": ~"A"}"#,
            "invalid type: string \"A\", expected a borrowed string",
        ),
        (
            r#"{"nick": 1}"#,
            "invalid type: integer `1`, expected a string",
        ),
        ("7", "invalid type: integer `7`, expected struct Person"),
    ];
    for (text, want) in errors {
        assert_eq!(error(from_text::<Person>(text)), want, "reading {}", text);
    }
}

#[test]
fn braced_struct_from_a_sequence() {
    let person: Person = from_text(r#"["Ann", "Bo", Some(3)]"#).unwrap();
    assert_eq!(
        (person.name, &*person.nick, person.age),
        ("Ann", "Bo", Some(3))
    );
    let errors = [
        (
            r#"[]"#,
            "invalid length 0, expected struct Person with 3 elements",
        ),
        (
            r#"["A", "B"]"#,
            "invalid length 2, expected struct Person with 3 elements",
        ),
        (
            r#"["A", "B", null, 4]"#,
            "invalid length 4, expected 3 elements",
        ),
    ];
    for (text, want) in errors {
        assert_eq!(error(from_text::<Person>(text)), want, "reading {}", text);
    }
}

// A struct with a flattened field and `deny_unknown_fields`: `struct Outer<'a> { id: u8,
// #[korvu(flatten)] person: Person<'a> }`. Its key type captures every unknown key.

#[derive(Debug, PartialEq)]
struct Outer<'a> {
    id: u8,
    person: Person<'a>,
}

/// The capturing methods of a field identifier visitor, each keeping the key in `__other`.
macro_rules! capture {
    ($($method:ident($ty:ty) => $case:ident,)*) => {$(
        fn $method<__E>(self, __value: $ty) -> _korvu::export::Result<Self::Value, __E>
        where
            __E: _korvu::de::Error,
        {
            _korvu::export::Ok(__Field::__other(_korvu::private::de::Content::$case(__value)))
        }
    )*};
}

impl<'de: 'a, 'a> _korvu::Deserialize<'de> for Outer<'a> {
    fn deserialize<__D>(__deserializer: __D) -> _korvu::export::Result<Self, __D::Error>
    where
        __D: _korvu::Deserializer<'de>,
    {
        #[allow(non_camel_case_types)]
        enum __Field<'de> {
            __field0,
            __other(_korvu::private::de::Content<'de>),
        }
        struct __FieldVisitor;
        impl<'de> _korvu::de::Visitor<'de> for __FieldVisitor {
            type Value = __Field<'de>;
            fn expecting(
                &self,
                __formatter: &mut _korvu::export::Formatter,
            ) -> _korvu::export::fmt::Result {
                _korvu::export::Formatter::write_str(__formatter, "field identifier")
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
            }
            fn visit_unit<__E>(self) -> _korvu::export::Result<Self::Value, __E>
            where
                __E: _korvu::de::Error,
            {
                _korvu::export::Ok(__Field::__other(_korvu::private::de::Content::Unit))
            }
            fn visit_borrowed_str<__E>(
                self,
                __value: &'de str,
            ) -> _korvu::export::Result<Self::Value, __E>
            where
                __E: _korvu::de::Error,
            {
                match __value {
                    "id" => _korvu::export::Ok(__Field::__field0),
                    _ => {
                        let __value = _korvu::private::de::Content::Str(__value);
                        _korvu::export::Ok(__Field::__other(__value))
                    }
                }
            }
            fn visit_borrowed_bytes<__E>(
                self,
                __value: &'de [u8],
            ) -> _korvu::export::Result<Self::Value, __E>
            where
                __E: _korvu::de::Error,
            {
                match __value {
                    b"id" => _korvu::export::Ok(__Field::__field0),
                    _ => {
                        let __value = _korvu::private::de::Content::Bytes(__value);
                        _korvu::export::Ok(__Field::__other(__value))
                    }
                }
            }
            fn visit_str<__E>(self, __value: &str) -> _korvu::export::Result<Self::Value, __E>
            where
                __E: _korvu::de::Error,
            {
                match __value {
                    "id" => _korvu::export::Ok(__Field::__field0),
                    _ => {
                        let __value = _korvu::private::de::Content::String(
                            _korvu::export::ToString::to_string(__value),
                        );
                        _korvu::export::Ok(__Field::__other(__value))
                    }
                }
            }
            fn visit_bytes<__E>(self, __value: &[u8]) -> _korvu::export::Result<Self::Value, __E>
            where
                __E: _korvu::de::Error,
            {
                match __value {
                    b"id" => _korvu::export::Ok(__Field::__field0),
                    _ => {
                        let __value = _korvu::private::de::Content::ByteBuf(__value.to_vec());
                        _korvu::export::Ok(__Field::__other(__value))
                    }
                }
            }
        }
        impl<'de> _korvu::Deserialize<'de> for __Field<'de> {
            #[inline]
            fn deserialize<__D>(__deserializer: __D) -> _korvu::export::Result<Self, __D::Error>
            where
                __D: _korvu::Deserializer<'de>,
            {
                _korvu::Deserializer::deserialize_identifier(__deserializer, __FieldVisitor)
            }
        }
        struct __Visitor<'de: 'a, 'a> {
            marker: _korvu::export::PhantomData<Outer<'a>>,
            lifetime: _korvu::export::PhantomData<&'de ()>,
        }
        impl<'de: 'a, 'a> _korvu::de::Visitor<'de> for __Visitor<'de, 'a> {
            type Value = Outer<'a>;
            fn expecting(
                &self,
                __formatter: &mut _korvu::export::Formatter,
            ) -> _korvu::export::fmt::Result {
                _korvu::export::Formatter::write_str(__formatter, "struct Outer")
            }
            #[inline]
            fn visit_map<__A>(
                self,
                mut __map: __A,
            ) -> _korvu::export::Result<Self::Value, __A::Error>
            where
                __A: _korvu::de::MapAccess<'de>,
            {
                let mut __field0: _korvu::export::Option<u8> = _korvu::export::None;
                let mut __collect = _korvu::export::Vec::<
                    _korvu::export::Option<(
                        _korvu::private::de::Content,
                        _korvu::private::de::Content,
                    )>,
                >::new();
                while let _korvu::export::Some(__key) =
                    r#try!(_korvu::de::MapAccess::next_key::<__Field>(&mut __map))
                {
                    match __key {
                        __Field::__field0 => {
                            if _korvu::export::Option::is_some(&__field0) {
                                return _korvu::export::Err(
                                    <__A::Error as _korvu::de::Error>::duplicate_field("id"),
                                );
                            }
                            __field0 = _korvu::export::Some(r#try!(
                                _korvu::de::MapAccess::next_value::<u8>(&mut __map)
                            ));
                        }
                        __Field::__other(__name) => {
                            __collect.push(_korvu::export::Some((
                                __name,
                                r#try!(_korvu::de::MapAccess::next_value(&mut __map)),
                            )));
                        }
                    }
                }
                let __field0 = match __field0 {
                    _korvu::export::Some(__field0) => __field0,
                    _korvu::export::None => r#try!(_korvu::private::de::missing_field("id")),
                };
                let __field1: Person<'a> = r#try!(_korvu::de::Deserialize::deserialize(
                    _korvu::private::de::FlatMapDeserializer(
                        &mut __collect,
                        _korvu::export::PhantomData
                    )
                ));
                if let _korvu::export::Some(_korvu::export::Some((__key, _))) = __collect
                    .into_iter()
                    .filter(_korvu::export::Option::is_some)
                    .next()
                {
                    if let _korvu::export::Some(__key) = __key.as_str() {
                        return _korvu::export::Err(_korvu::de::Error::custom(format_args!(
                            "unknown field `{}`",
                            &__key
                        )));
                    } else {
                        return _korvu::export::Err(_korvu::de::Error::custom(format_args!(
                            "unexpected map key"
                        )));
                    }
                }
                _korvu::export::Ok(Outer {
                    id: __field0,
                    person: __field1,
                })
            }
        }
        _korvu::Deserializer::deserialize_map(
            __deserializer,
            __Visitor {
                marker: _korvu::export::PhantomData::<Outer<'a>>,
                lifetime: _korvu::export::PhantomData,
            },
        )
    }
}

#[test]
fn flattened_struct_takes_its_fields_from_the_captured_entries() {
    let text = r#"{"name": "Ann", "id": 1, "nick": "Bo"}"#;
    let (outer, hints) = from_text_with_hints::<Outer>(text);
    let outer = outer.unwrap();
    assert_eq!(
        (outer.id, outer.person.name, &*outer.person.nick),
        (1, "Ann", "Bo")
    );
    // Borrowed keys and values stay borrowed through the capture.
    assert!(points_into(text, outer.person.name.as_bytes()));
    use Hint::*;
    assert_eq!(
        hints,
        [Map, Identifier, Any, Identifier, U8, Identifier, Any]
    );

    let errors = [
        (
            r#"{"id": 1, "nick": "B", "age": 2, "zz": 3}"#,
            "missing field `name`",
        ),
        (
            r#"{"id": 1, "name": "A", "nick": "B", "zz": 3}"#,
            "unknown field `zz`",
        ),
        (
            r#"{"id": 1, "name": "A", "nick": "B", 4: 3}"#,
            "unexpected map key",
        ),
        (r#"{"name": "A", "nick": "B"}"#, "missing field `id`"),
    ];
    for (text, want) in errors {
        assert_eq!(error(from_text::<Outer>(text)), want, "reading {}", text);
    }
}

#[test]
fn flat_map_deserializer_takes_out_what_it_hands_over() {
    fn entry<'de>(key: Content<'de>, value: u8) -> Option<(Content<'de>, Content<'de>)> {
        Some((key, Content::U8(value)))
    }
    let mut collect = vec![
        entry(Content::Str("a"), 1),
        None,
        entry(Content::U64(7), 2),
        entry(Content::String("b".into()), 3),
    ];
    // A struct takes only the entries named by its fields; a map takes all that are left.
    #[derive(Debug, PartialEq)]
    struct B(u8);
    impl<'de> Deserialize<'de> for B {
        fn deserialize<D: korvu::Deserializer<'de>>(d: D) -> Result<B, D::Error> {
            struct V;
            impl<'de> Visitor<'de> for V {
                type Value = B;
                fn expecting(&self, f: &mut fmt::Formatter) -> fmt::Result {
                    f.write_str("struct B")
                }
                fn visit_map<A: MapAccess<'de>>(self, mut map: A) -> Result<B, A::Error> {
                    let key = map.next_key::<String>()?;
                    assert_eq!(key.as_deref(), Some("b"));
                    let b = B(map.next_value()?);
                    assert_eq!(map.next_key::<String>()?, None);
                    Ok(b)
                }
            }
            d.deserialize_struct("B", &["b"], V)
        }
    }
    let b = B::deserialize(FlatMapDeserializer::<Error>(&mut collect, PhantomData));
    assert_eq!(b, Ok(B(3)));
    assert_eq!(collect[3], None);
    let rest = Content::deserialize(FlatMapDeserializer::<Error>(&mut collect, PhantomData));
    let want = vec![
        (Content::Str("a"), Content::U8(1)),
        (Content::U64(7), Content::U8(2)),
    ];
    assert_eq!(rest, Ok(Content::Map(want)));
    assert!(collect.iter().all(Option::is_none));
}

// One key type of four variants, shared by the tagged enums below (each generated enum has its
// own): `A`, `B`, `C`, `D`.

#[allow(non_camel_case_types)]
enum __Field {
    __field0,
    __field1,
    __field2,
    __field3,
}

const VARIANTS: &'static [&'static str] = &["A", "B", "C", "D"];

struct __FieldVisitor;

impl<'de> _korvu::de::Visitor<'de> for __FieldVisitor {
    type Value = __Field;
    fn expecting(
        &self,
        __formatter: &mut _korvu::export::Formatter,
    ) -> _korvu::export::fmt::Result {
        _korvu::export::Formatter::write_str(__formatter, "variant identifier")
    }
    fn visit_u64<__E>(self, __value: u64) -> _korvu::export::Result<Self::Value, __E>
    where
        __E: _korvu::de::Error,
    {
        match __value {
            0u64 => _korvu::export::Ok(__Field::__field0),
            1u64 => _korvu::export::Ok(__Field::__field1),
            2u64 => _korvu::export::Ok(__Field::__field2),
            3u64 => _korvu::export::Ok(__Field::__field3),
            _ => _korvu::export::Err(_korvu::de::Error::invalid_value(
                _korvu::de::Unexpected::Unsigned(__value),
                &"variant index 0 <= i < 4",
            )),
        }
    }
    fn visit_str<__E>(self, __value: &str) -> _korvu::export::Result<Self::Value, __E>
    where
        __E: _korvu::de::Error,
    {
        match __value {
            "A" => _korvu::export::Ok(__Field::__field0),
            "B" => _korvu::export::Ok(__Field::__field1),
            "C" => _korvu::export::Ok(__Field::__field2),
            "D" => _korvu::export::Ok(__Field::__field3),
            _ => _korvu::export::Err(_korvu::de::Error::unknown_variant(__value, VARIANTS)),
        }
    }
    fn visit_bytes<__E>(self, __value: &[u8]) -> _korvu::export::Result<Self::Value, __E>
    where
        __E: _korvu::de::Error,
    {
        match __value {
            b"A" => _korvu::export::Ok(__Field::__field0),
            b"B" => _korvu::export::Ok(__Field::__field1),
            b"C" => _korvu::export::Ok(__Field::__field2),
            b"D" => _korvu::export::Ok(__Field::__field3),
            _ => {
                let __value = &_korvu::export::from_utf8_lossy(__value);
                _korvu::export::Err(_korvu::de::Error::unknown_variant(__value, VARIANTS))
            }
        }
    }
}

impl<'de> _korvu::Deserialize<'de> for __Field {
    #[inline]
    fn deserialize<__D>(__deserializer: __D) -> _korvu::export::Result<Self, __D::Error>
    where
        __D: _korvu::Deserializer<'de>,
    {
        _korvu::Deserializer::deserialize_identifier(__deserializer, __FieldVisitor)
    }
}

/// Stands for the generated visitor of a tuple variant `C(u8, u8)`.
struct Pair<T>(fn(u8, u8) -> T);

impl<'de, T> Visitor<'de> for Pair<T> {
    type Value = T;
    fn expecting(&self, f: &mut fmt::Formatter) -> fmt::Result {
        f.write_str("tuple variant C")
    }
    fn visit_seq<A: SeqAccess<'de>>(self, mut seq: A) -> Result<T, A::Error> {
        let a = seq
            .next_element()?
            .ok_or_else(|| A::Error::invalid_length(0, &self))?;
        let b = seq
            .next_element()?
            .ok_or_else(|| A::Error::invalid_length(1, &self))?;
        Ok((self.0)(a, b))
    }
}

/// Stands for the generated visitor of a struct variant `D { a: u8 }`.
struct Record<T>(fn(u8) -> T);

const RECORD_FIELDS: &'static [&'static str] = &["a"];

impl<'de, T> Visitor<'de> for Record<T> {
    type Value = T;
    fn expecting(&self, f: &mut fmt::Formatter) -> fmt::Result {
        f.write_str("struct variant D")
    }
    fn visit_map<A: MapAccess<'de>>(self, mut map: A) -> Result<T, A::Error> {
        let mut a = None;
        while let Some(key) = map.next_key::<String>()? {
            match &*key {
                "a" => a = Some(map.next_value()?),
                _ => map.next_value::<IgnoredAny>().map(drop)?,
            }
        }
        Ok((self.0)(a.ok_or_else(|| A::Error::missing_field("a"))?))
    }
}

// Externally tagged: `enum Ext { A, B(u8), C(u8, u8), D { a: u8 } }`.

#[derive(Debug, PartialEq)]
enum Ext {
    A,
    B(u8),
    C(u8, u8),
    D { a: u8 },
}

impl<'de> _korvu::Deserialize<'de> for Ext {
    fn deserialize<__D>(__deserializer: __D) -> _korvu::export::Result<Self, __D::Error>
    where
        __D: _korvu::Deserializer<'de>,
    {
        struct __Visitor<'de> {
            marker: _korvu::export::PhantomData<Ext>,
            lifetime: _korvu::export::PhantomData<&'de ()>,
        }
        impl<'de> _korvu::de::Visitor<'de> for __Visitor<'de> {
            type Value = Ext;
            fn expecting(
                &self,
                __formatter: &mut _korvu::export::Formatter,
            ) -> _korvu::export::fmt::Result {
                _korvu::export::Formatter::write_str(__formatter, "enum Ext")
            }
            fn visit_enum<__A>(self, __data: __A) -> _korvu::export::Result<Self::Value, __A::Error>
            where
                __A: _korvu::de::EnumAccess<'de>,
            {
                match r#try!(_korvu::de::EnumAccess::variant(__data)) {
                    (__Field::__field0, __variant) => {
                        r#try!(_korvu::de::VariantAccess::unit_variant(__variant));
                        _korvu::export::Ok(Ext::A)
                    }
                    (__Field::__field1, __variant) => _korvu::export::Result::map(
                        _korvu::de::VariantAccess::newtype_variant::<u8>(__variant),
                        Ext::B,
                    ),
                    (__Field::__field2, __variant) => {
                        _korvu::de::VariantAccess::tuple_variant(__variant, 2usize, Pair(Ext::C))
                    }
                    (__Field::__field3, __variant) => _korvu::de::VariantAccess::struct_variant(
                        __variant,
                        RECORD_FIELDS,
                        Record(|a| Ext::D { a }),
                    ),
                }
            }
        }
        _korvu::Deserializer::deserialize_enum(
            __deserializer,
            "Ext",
            VARIANTS,
            __Visitor {
                marker: _korvu::export::PhantomData::<Ext>,
                lifetime: _korvu::export::PhantomData,
            },
        )
    }
}

/// Written as the derived code writes an externally tagged enum, to read back.
impl korvu::Serialize for Ext {
    fn serialize<S: korvu::Serializer>(&self, s: S) -> Result<S::Ok, S::Error> {
        use korvu::ser::{SerializeStructVariant, SerializeTupleVariant};
        match *self {
            Ext::A => s.serialize_unit_variant("Ext", 0, "A"),
            Ext::B(v) => s.serialize_newtype_variant("Ext", 1, "B", &v),
            Ext::C(a, b) => {
                let mut state = s.serialize_tuple_variant("Ext", 2, "C", 2)?;
                state.serialize_field(&a)?;
                state.serialize_field(&b)?;
                state.end()
            }
            Ext::D { a } => {
                let mut state = s.serialize_struct_variant("Ext", 3, "D", 1)?;
                state.serialize_field("a", &a)?;
                state.end()
            }
        }
    }
}

#[test]
fn written_variants_read_back() {
    for value in [Ext::A, Ext::B(1), Ext::C(2, 3), Ext::D { a: 4 }] {
        let tree = korvu::test::to_value(&value).unwrap();
        assert_eq!(korvu::test::from_value::<Ext>(&tree), Ok(value));
    }
}

#[test]
fn externally_tagged_enum() {
    use Hint::*;
    let cases = [
        (r#""A""#, Ext::A, vec![Identifier, UnitVariant]),
        (r#"{"A": ()}"#, Ext::A, vec![Identifier, UnitVariant]),
        (r#"0"#, Ext::A, vec![Identifier, UnitVariant]),
        (
            r#"{"B": 5}"#,
            Ext::B(5),
            vec![Identifier, NewtypeVariant, U8],
        ),
        (r#"{1: 5}"#, Ext::B(5), vec![Identifier, NewtypeVariant, U8]),
        (
            r#"{b"B": 5}"#,
            Ext::B(5),
            vec![Identifier, NewtypeVariant, U8],
        ),
        (
            r#"{"C": [1, 2]}"#,
            Ext::C(1, 2),
            vec![Identifier, TupleVariant(2), U8, U8],
        ),
        (
            r#"{"D": {"a": 3}}"#,
            Ext::D { a: 3 },
            vec![Identifier, StructVariant(RECORD_FIELDS), String, U8],
        ),
    ];
    for (text, want, hints) in cases {
        let (value, seen) = from_text_with_hints::<Ext>(text);
        assert_eq!(value, Ok(want), "reading {}", text);
        assert_eq!(seen[0], Enum("Ext", VARIANTS));
        assert_eq!(seen[1..], hints[..], "reading {}", text);
    }
    let errors = [
        (
            r#""E""#,
            "unknown variant `E`, expected one of `A`, `B`, `C`, `D`",
        ),
        (
            r#"{~b"\xff": 1}"#,
            "unknown variant `\u{fffd}`, expected one of `A`, `B`, `C`, `D`",
        ),
        (
            r#"4"#,
            "invalid value: integer `4`, expected variant index 0 <= i < 4",
        ),
        (
            r#""B""#,
            "invalid type: unit variant, expected newtype variant",
        ),
        (
            r#""C""#,
            "invalid type: unit variant, expected tuple variant C",
        ),
        (
            r#"{"A": 1}"#,
            "invalid type: integer `1`, expected unit variant",
        ),
        (
            r#"{"C": [1]}"#,
            "invalid length 1, expected tuple variant C",
        ),
        (
            r#"{"A": (), "B": 1}"#,
            "invalid length 2, expected a map of one entry",
        ),
        (r#"["A"]"#, "invalid type: sequence, expected enum Ext"),
    ];
    for (text, want) in errors {
        assert_eq!(error(from_text::<Ext>(text)), want, "reading {}", text);
    }
}

// Internally tagged: `#[korvu(tag = "t")] enum Int { A, B(BTreeMap<String, u8>), C(..), D { a:
// u8 } }`, with `C` the same as `B`.

#[derive(Debug, PartialEq)]
enum Int {
    A,
    B(BTreeMap<String, u8>),
    C(BTreeMap<String, u8>),
    D { a: u8 },
}

impl<'de> _korvu::Deserialize<'de> for Int {
    fn deserialize<__D>(__deserializer: __D) -> _korvu::export::Result<Self, __D::Error>
    where
        __D: _korvu::Deserializer<'de>,
    {
        let __tagged = r#try!(_korvu::Deserializer::deserialize_any(
            __deserializer,
            _korvu::private::de::TaggedContentVisitor::<__Field>::new("t")
        ));
        match __tagged.tag {
            __Field::__field0 => {
                r#try!(_korvu::Deserializer::deserialize_any(
                    _korvu::private::de::ContentDeserializer::<__D::Error>::new(__tagged.content),
                    _korvu::private::de::InternallyTaggedUnitVisitor::new("Int", "A")
                ));
                _korvu::export::Ok(Int::A)
            }
            __Field::__field1 => _korvu::export::Result::map(
                <BTreeMap<String, u8> as _korvu::Deserialize>::deserialize(
                    _korvu::private::de::ContentDeserializer::<__D::Error>::new(__tagged.content),
                ),
                Int::B,
            ),
            __Field::__field2 => _korvu::export::Result::map(
                <BTreeMap<String, u8> as _korvu::Deserialize>::deserialize(
                    _korvu::private::de::ContentDeserializer::<__D::Error>::new(__tagged.content),
                ),
                Int::C,
            ),
            __Field::__field3 => _korvu::Deserializer::deserialize_any(
                _korvu::private::de::ContentDeserializer::<__D::Error>::new(__tagged.content),
                Record(|a| Int::D { a }),
            ),
        }
    }
}

#[test]
fn internally_tagged_enum() {
    let map = |entries: &[(&str, u8)]| entries.iter().map(|&(k, v)| (k.to_owned(), v)).collect();
    let cases = [
        (r#"{"t": "A"}"#, Int::A),
        (r#"{"x": 1, "t": "A", "y": [2]}"#, Int::A),
        (
            r#"{"k": 1, "t": "B", "j": 2}"#,
            Int::B(map(&[("k", 1), ("j", 2)])),
        ),
        (r#"{"t": 2}"#, Int::C(map(&[]))),
        (r#"{"a": 7, "t": b"D"}"#, Int::D { a: 7 }),
    ];
    for (text, want) in cases {
        assert_eq!(from_text::<Int>(text), Ok(want), "reading {}", text);
    }
    use Hint::*;
    let (_, hints) = from_text_with_hints::<Int>(r#"{"a": 7, "t": "D"}"#);
    // The entries are buffered as they come; the tag is read as the key type.
    assert_eq!(hints, [Any, Any, Any, Any, Identifier]);

    let errors = [
        (r#"{"a": 1}"#, "missing field `t`"),
        (r#"{"t": "A", "t": "B"}"#, "duplicate field `t`"),
        (
            r#"{"t": "E"}"#,
            "unknown variant `E`, expected one of `A`, `B`, `C`, `D`",
        ),
        (
            r#"{"t": "B", "k": "v"}"#,
            "invalid type: string \"v\", expected u8",
        ),
        (r#"{"t": "D"}"#, "missing field `a`"),
        (
            r#""A""#,
            "invalid type: string \"A\", expected a map with the tag `t`",
        ),
    ];
    for (text, want) in errors {
        assert_eq!(error(from_text::<Int>(text)), want, "reading {}", text);
    }
}

// Untagged: `#[korvu(untagged)] enum Unt<'a> { Unit, Num(u8), Text(&'a str), #[korvu(borrow)]
// Cow(Cow<'a, str>), Pair(u8, u8) }`: each variant is tried on the buffered input in turn.

#[derive(Debug, PartialEq)]
enum Unt<'a> {
    Unit,
    Num(u8),
    Text(&'a str),
    Cow(Cow<'a, str>),
    Pair(u8, u8),
}

impl<'de: 'a, 'a> _korvu::Deserialize<'de> for Unt<'a> {
    fn deserialize<__D>(__deserializer: __D) -> _korvu::export::Result<Self, __D::Error>
    where
        __D: _korvu::Deserializer<'de>,
    {
        let __content = r#try!(
            <_korvu::private::de::Content as _korvu::Deserialize>::deserialize(__deserializer)
        );
        if let _korvu::export::Ok(__ok) = match _korvu::Deserializer::deserialize_any(
            _korvu::private::de::ContentRefDeserializer::<__D::Error>::new(&__content),
            _korvu::private::de::UntaggedUnitVisitor::new("Unt", "Unit"),
        ) {
            _korvu::export::Ok(()) => _korvu::export::Ok(Unt::Unit),
            _korvu::export::Err(__err) => _korvu::export::Err(__err),
        } {
            return _korvu::export::Ok(__ok);
        }
        if let _korvu::export::Ok(__ok) = _korvu::export::Result::map(
            <u8 as _korvu::Deserialize>::deserialize(
                _korvu::private::de::ContentRefDeserializer::<__D::Error>::new(&__content),
            ),
            Unt::Num,
        ) {
            return _korvu::export::Ok(__ok);
        }
        if let _korvu::export::Ok(__ok) = _korvu::export::Result::map(
            <&'a str as _korvu::Deserialize>::deserialize(
                _korvu::private::de::ContentRefDeserializer::<__D::Error>::new(&__content),
            ),
            Unt::Text,
        ) {
            return _korvu::export::Ok(__ok);
        }
        if let _korvu::export::Ok(__ok) = {
            let __value: _korvu::export::Result<Cow<'a, str>, _> =
                _korvu::private::de::borrow_cow_str(_korvu::private::de::ContentRefDeserializer::<
                    __D::Error,
                >::new(&__content));
            _korvu::export::Result::map(__value, Unt::Cow)
        } {
            return _korvu::export::Ok(__ok);
        }
        if let _korvu::export::Ok(__ok) = _korvu::Deserializer::deserialize_tuple(
            _korvu::private::de::ContentRefDeserializer::<__D::Error>::new(&__content),
            2usize,
            Pair(Unt::Pair),
        ) {
            return _korvu::export::Ok(__ok);
        }
        _korvu::export::Err(_korvu::de::Error::custom(
            "data did not match any variant of untagged enum Unt",
        ))
    }
}

#[test]
fn untagged_enum_tries_each_variant_on_the_buffer() {
    let text = r#"["abc", ~"def", 5, (), null, [1, 2]]"#;
    let values: Vec<Unt> = from_text(text).unwrap();
    assert_eq!(
        values,
        [
            Unt::Text("abc"),
            Unt::Cow(Cow::Owned("def".into())),
            Unt::Num(5),
            Unt::Unit,
            Unt::Unit,
            Unt::Pair(1, 2)
        ]
    );
    // Borrowed text read through the buffer still points into the input.
    match values[0] {
        Unt::Text(s) => assert!(points_into(text, s.as_bytes())),
        _ => unreachable!(),
    }
    let errors = ["true", "[1]", "[1, 2, 3]", "256", "{}"];
    for text in errors {
        assert_eq!(
            error(from_text::<Unt>(text)),
            "data did not match any variant of untagged enum Unt",
            "reading {}",
            text
        );
    }
}

#[test]
fn buffered_content_is_read_again_as_it_was_read() {
    use Content as C;
    let text = r#"[7u16, -1i8, 2.5f32, 'c', "s", ~"o", b"b", ~b"o", (), null, Some(1)]"#;
    let content: Content = from_text(text).unwrap();
    // Through the owned and the borrowed deserializer, the buffer reads back unchanged, except
    // that what it owns can only be lent for the call.
    let again = Content::deserialize(ContentRefDeserializer::<Error>::new(&content)).unwrap();
    assert_eq!(again, content);
    let owned = korvu::private::de::ContentDeserializer::<Error>::new(content.clone());
    assert_eq!(Content::deserialize(owned), Ok(content));
    let newtype = C::Newtype(Box::new(C::U8(1)));
    assert_eq!(
        Content::deserialize(ContentRefDeserializer::<Error>::new(&newtype)),
        Ok(newtype.clone())
    );
    assert_eq!(C::Str("s").as_str(), Some("s"));
    assert_eq!(C::String("o".into()).as_str(), Some("o"));
    assert_eq!(C::Bytes(b"b").as_str(), None);
}

// Adjacently tagged: `#[korvu(tag = "t", content = "c")] enum Adj { A, B(u8), C(u8, u8), D {
// a: u8 } }`, without `deny_unknown_fields`: the map is a state machine over the tag and the
// content keys, with the content buffered when it comes first.

#[derive(Debug, PartialEq)]
enum Adj {
    A,
    B(u8),
    C(u8, u8),
    D { a: u8 },
}

/// The variant arms, which read the content from `__deserializer`; generated twice.
macro_rules! adj_arms {
    ($field:expr, $__deserializer:ident) => {
        match $field {
            __Field::__field0 => match _korvu::Deserializer::deserialize_any(
                $__deserializer,
                _korvu::private::de::UntaggedUnitVisitor::new("Adj", "A"),
            ) {
                _korvu::export::Ok(()) => _korvu::export::Ok(Adj::A),
                _korvu::export::Err(__err) => _korvu::export::Err(__err),
            },
            __Field::__field1 => _korvu::export::Result::map(
                <u8 as _korvu::Deserialize>::deserialize($__deserializer),
                Adj::B,
            ),
            __Field::__field2 => {
                _korvu::Deserializer::deserialize_tuple($__deserializer, 2usize, Pair(Adj::C))
            }
            __Field::__field3 => {
                _korvu::Deserializer::deserialize_any($__deserializer, Record(|a| Adj::D { a }))
            }
        }
    };
}

/// The read of the next tag or content key, skipping any other key; generated five times.
macro_rules! adj_key {
    ($__map:ident) => {{
        let mut __rk: _korvu::export::Option<_korvu::private::de::TagOrContentField> =
            _korvu::export::None;
        while let _korvu::export::Some(__k) = r#try!(_korvu::de::MapAccess::next_key_seed(
            &mut $__map,
            _korvu::private::de::TagContentOtherFieldVisitor {
                tag: "t",
                content: "c",
            }
        )) {
            match __k {
                _korvu::private::de::TagContentOtherField::Other => {
                    r#try!(_korvu::de::MapAccess::next_value::<_korvu::de::IgnoredAny>(
                        &mut $__map
                    ));
                    continue;
                }
                _korvu::private::de::TagContentOtherField::Tag => {
                    __rk = _korvu::export::Some(_korvu::private::de::TagOrContentField::Tag);
                    break;
                }
                _korvu::private::de::TagContentOtherField::Content => {
                    __rk = _korvu::export::Some(_korvu::private::de::TagOrContentField::Content);
                    break;
                }
            }
        }
        __rk
    }};
}

/// The check that no tag or content key follows the built value.
macro_rules! adj_rest {
    ($__map:ident, $__ret:ident) => {
        match adj_key!($__map) {
            _korvu::export::Some(_korvu::private::de::TagOrContentField::Tag) => {
                _korvu::export::Err(<__A::Error as _korvu::de::Error>::duplicate_field("t"))
            }
            _korvu::export::Some(_korvu::private::de::TagOrContentField::Content) => {
                _korvu::export::Err(<__A::Error as _korvu::de::Error>::duplicate_field("c"))
            }
            _korvu::export::None => _korvu::export::Ok($__ret),
        }
    };
}

impl<'de> _korvu::Deserialize<'de> for Adj {
    fn deserialize<__D>(__deserializer: __D) -> _korvu::export::Result<Self, __D::Error>
    where
        __D: _korvu::Deserializer<'de>,
    {
        struct __Seed<'de> {
            field: __Field,
            marker: _korvu::export::PhantomData<Adj>,
            lifetime: _korvu::export::PhantomData<&'de ()>,
        }
        impl<'de> _korvu::de::DeserializeSeed<'de> for __Seed<'de> {
            type Value = Adj;
            fn deserialize<__D>(
                self,
                __deserializer: __D,
            ) -> _korvu::export::Result<Self::Value, __D::Error>
            where
                __D: _korvu::Deserializer<'de>,
            {
                adj_arms!(self.field, __deserializer)
            }
        }
        struct __Visitor<'de> {
            marker: _korvu::export::PhantomData<Adj>,
            lifetime: _korvu::export::PhantomData<&'de ()>,
        }
        impl<'de> _korvu::de::Visitor<'de> for __Visitor<'de> {
            type Value = Adj;
            fn expecting(
                &self,
                __formatter: &mut _korvu::export::Formatter,
            ) -> _korvu::export::fmt::Result {
                _korvu::export::Formatter::write_str(__formatter, "adjacently tagged enum Adj")
            }
            fn visit_map<__A>(
                self,
                mut __map: __A,
            ) -> _korvu::export::Result<Self::Value, __A::Error>
            where
                __A: _korvu::de::MapAccess<'de>,
            {
                match adj_key!(__map) {
                    _korvu::export::Some(_korvu::private::de::TagOrContentField::Tag) => {
                        let __field = r#try!(_korvu::de::MapAccess::next_value(&mut __map));
                        match adj_key!(__map) {
                            _korvu::export::Some(_korvu::private::de::TagOrContentField::Tag) => {
                                _korvu::export::Err(
                                    <__A::Error as _korvu::de::Error>::duplicate_field("t"),
                                )
                            }
                            _korvu::export::Some(
                                _korvu::private::de::TagOrContentField::Content,
                            ) => {
                                let __ret = r#try!(_korvu::de::MapAccess::next_value_seed(
                                    &mut __map,
                                    __Seed {
                                        field: __field,
                                        marker: _korvu::export::PhantomData,
                                        lifetime: _korvu::export::PhantomData,
                                    }
                                ));
                                adj_rest!(__map, __ret)
                            }
                            _korvu::export::None => match __field {
                                __Field::__field0 => _korvu::export::Ok(Adj::A),
                                __Field::__field1 => {
                                    _korvu::private::de::missing_field("c").map(Adj::B)
                                }
                                _ => _korvu::export::Err(
                                    <__A::Error as _korvu::de::Error>::missing_field("c"),
                                ),
                            },
                        }
                    }
                    _korvu::export::Some(_korvu::private::de::TagOrContentField::Content) => {
                        let __content = r#try!(_korvu::de::MapAccess::next_value::<
                            _korvu::private::de::Content,
                        >(&mut __map));
                        match adj_key!(__map) {
                            _korvu::export::Some(_korvu::private::de::TagOrContentField::Tag) => {
                                let __deserializer =
                                    _korvu::private::de::ContentDeserializer::<__A::Error>::new(
                                        __content,
                                    );
                                let __ret = r#try!(adj_arms!(
                                    r#try!(_korvu::de::MapAccess::next_value(&mut __map)),
                                    __deserializer
                                ));
                                adj_rest!(__map, __ret)
                            }
                            _korvu::export::Some(
                                _korvu::private::de::TagOrContentField::Content,
                            ) => _korvu::export::Err(
                                <__A::Error as _korvu::de::Error>::duplicate_field("c"),
                            ),
                            _korvu::export::None => _korvu::export::Err(
                                <__A::Error as _korvu::de::Error>::missing_field("t"),
                            ),
                        }
                    }
                    _korvu::export::None => {
                        _korvu::export::Err(<__A::Error as _korvu::de::Error>::missing_field("t"))
                    }
                }
            }
            fn visit_seq<__A>(
                self,
                mut __seq: __A,
            ) -> _korvu::export::Result<Self::Value, __A::Error>
            where
                __A: _korvu::de::SeqAccess<'de>,
            {
                match r#try!(_korvu::de::SeqAccess::next_element(&mut __seq)) {
                    _korvu::export::Some(__field) => {
                        match r#try!(_korvu::de::SeqAccess::next_element_seed(
                            &mut __seq,
                            __Seed {
                                field: __field,
                                marker: _korvu::export::PhantomData,
                                lifetime: _korvu::export::PhantomData,
                            },
                        )) {
                            _korvu::export::Some(__ret) => _korvu::export::Ok(__ret),
                            _korvu::export::None => {
                                _korvu::export::Err(_korvu::de::Error::invalid_length(1, &self))
                            }
                        }
                    }
                    _korvu::export::None => {
                        _korvu::export::Err(_korvu::de::Error::invalid_length(0, &self))
                    }
                }
            }
        }
        const FIELDS: &'static [&'static str] = &["t", "c"];
        _korvu::Deserializer::deserialize_struct(
            __deserializer,
            "Adj",
            FIELDS,
            __Visitor {
                marker: _korvu::export::PhantomData::<Adj>,
                lifetime: _korvu::export::PhantomData,
            },
        )
    }
}

#[test]
fn adjacently_tagged_enum() {
    let cases = [
        (r#"{"t": "A"}"#, Adj::A),
        (r#"{"t": "A", "c": ()}"#, Adj::A),
        (r#"{"t": "B", "c": 5}"#, Adj::B(5)),
        (r#"{"c": 5, "t": "B"}"#, Adj::B(5)),
        (
            r#"{"x": 1, "c": [1, 2], "y": {}, "t": "C", "z": 3}"#,
            Adj::C(1, 2),
        ),
        (r#"{"c": {"a": 4}, "t": "D"}"#, Adj::D { a: 4 }),
        (r#"{0: 3, 1: {"a": 9}}"#, Adj::D { a: 9 }),
        (r#"{b"t": "B", b"c": 1}"#, Adj::B(1)),
        (r#"["B", 6]"#, Adj::B(6)),
        (r#"["A", ()]"#, Adj::A),
    ];
    for (text, want) in cases {
        assert_eq!(from_text::<Adj>(text), Ok(want), "reading {}", text);
    }
    use Hint::*;
    let (_, hints) = from_text_with_hints::<Adj>(r#"{"c": 5, "t": "B"}"#);
    // The key `c`, its buffered value, the key `t` and its value; the buffer is read by the
    // runtime's own deserializer, which records nothing.
    assert_eq!(
        hints,
        [
            Struct("Adj", &["t", "c"]),
            Identifier,
            Any,
            Identifier,
            Identifier
        ]
    );

    let errors = [
        (r#"{}"#, "missing field `t`"),
        (r#"{"c": 1}"#, "missing field `t`"),
        (r#"{"t": "B"}"#, "missing field `c`"),
        (r#"{"t": "C"}"#, "missing field `c`"),
        (r#"{"t": "A", "t": "A"}"#, "duplicate field `t`"),
        (r#"{"t": "B", "c": 1, "t": "B"}"#, "duplicate field `t`"),
        (r#"{"c": 1, "c": 1}"#, "duplicate field `c`"),
        (r#"{"c": 1, "t": "B", "c": 1}"#, "duplicate field `c`"),
        (
            r#"{"t": "A", "c": 1}"#,
            "invalid type: integer `1`, expected unit variant Adj::A",
        ),
        (
            r#"[]"#,
            "invalid length 0, expected adjacently tagged enum Adj",
        ),
        (
            r#"["A"]"#,
            "invalid length 1, expected adjacently tagged enum Adj",
        ),
        (r#"["A", (), 1]"#, "invalid length 3, expected 2 elements"),
    ];
    for (text, want) in errors {
        assert_eq!(error(from_text::<Adj>(text)), want, "reading {}", text);
    }
}

#[test]
fn adjacent_key_seeds() {
    let strict = TagOrContentFieldVisitor {
        tag: "t",
        content: "c",
    };
    let lenient = TagContentOtherFieldVisitor {
        tag: "t",
        content: "c",
    };
    let cases = [
        (
            Content::Str("t"),
            Ok(TagOrContentField::Tag),
            TagContentOtherField::Tag,
        ),
        (
            Content::String("c".into()),
            Ok(TagOrContentField::Content),
            TagContentOtherField::Content,
        ),
        (
            Content::Bytes(b"t"),
            Ok(TagOrContentField::Tag),
            TagContentOtherField::Tag,
        ),
        (
            Content::U64(1),
            Ok(TagOrContentField::Content),
            TagContentOtherField::Content,
        ),
        (
            Content::Str("x"),
            Err("unknown field `x`, expected `t` or `c`"),
            TagContentOtherField::Other,
        ),
        (
            Content::U8(2),
            Err("unknown field `2`, expected `t` or `c`"),
            TagContentOtherField::Other,
        ),
    ];
    for (key, want_strict, want_lenient) in cases {
        let read = |seed: TagOrContentFieldVisitor| {
            seed.deserialize(ContentRefDeserializer::<Error>::new(&key))
                .map_err(|e| e.0)
        };
        assert_eq!(
            read(strict),
            want_strict.map_err(str::to_owned),
            "{:?}",
            key
        );
        let other = lenient.deserialize(ContentRefDeserializer::<Error>::new(&key));
        assert_eq!(other, Ok(want_lenient), "{:?}", key);
    }
    let key = Content::Bool(true);
    let bad = strict.deserialize(ContentRefDeserializer::<Error>::new(&key));
    assert_eq!(
        bad.unwrap_err().0,
        "invalid type: boolean `true`, expected `t` or `c`"
    );
}

// A field identifier whose last variant takes any other name: `#[korvu(field_identifier)] enum
// Key { A, Other(String) }`.

#[derive(Debug, PartialEq)]
enum Key {
    A,
    Other(String),
}

impl<'de> _korvu::Deserialize<'de> for Key {
    fn deserialize<__D>(__deserializer: __D) -> _korvu::export::Result<Self, __D::Error>
    where
        __D: _korvu::Deserializer<'de>,
    {
        struct __FieldVisitor<'de> {
            marker: _korvu::export::PhantomData<Key>,
            lifetime: _korvu::export::PhantomData<&'de ()>,
        }
        impl<'de> _korvu::de::Visitor<'de> for __FieldVisitor<'de> {
            type Value = Key;
            fn expecting(
                &self,
                __formatter: &mut _korvu::export::Formatter,
            ) -> _korvu::export::fmt::Result {
                _korvu::export::Formatter::write_str(__formatter, "field identifier")
            }
            fn visit_u64<__E>(self, __value: u64) -> _korvu::export::Result<Self::Value, __E>
            where
                __E: _korvu::de::Error,
            {
                match __value {
                    0u64 => _korvu::export::Ok(Key::A),
                    _ => _korvu::export::Err(_korvu::de::Error::invalid_value(
                        _korvu::de::Unexpected::Unsigned(__value),
                        &"field index 0 <= i < 1",
                    )),
                }
            }
            fn visit_str<__E>(self, __value: &str) -> _korvu::export::Result<Self::Value, __E>
            where
                __E: _korvu::de::Error,
            {
                match __value {
                    "A" => _korvu::export::Ok(Key::A),
                    _ => _korvu::export::Result::map(
                        _korvu::Deserialize::deserialize(
                            _korvu::private::de::IdentifierDeserializer::from(__value),
                        ),
                        Key::Other,
                    ),
                }
            }
            fn visit_bytes<__E>(self, __value: &[u8]) -> _korvu::export::Result<Self::Value, __E>
            where
                __E: _korvu::de::Error,
            {
                match __value {
                    b"A" => _korvu::export::Ok(Key::A),
                    _ => _korvu::export::Result::map(
                        _korvu::Deserialize::deserialize(
                            _korvu::private::de::IdentifierDeserializer::from(__value),
                        ),
                        Key::Other,
                    ),
                }
            }
        }
        let __visitor = __FieldVisitor {
            marker: _korvu::export::PhantomData::<Key>,
            lifetime: _korvu::export::PhantomData,
        };
        _korvu::Deserializer::deserialize_identifier(__deserializer, __visitor)
    }
}

#[test]
fn field_identifier_falls_through_with_the_name() {
    let cases: [(&str, Result<Key, &str>); 5] = [
        (r#""A""#, Ok(Key::A)),
        (r#"0"#, Ok(Key::A)),
        (r#"~"zz""#, Ok(Key::Other("zz".into()))),
        // The name reaches the variant's field as bytes, which a `String` does not take.
        (
            r#"b"zz""#,
            Err("invalid type: bytes \"zz\", expected a string"),
        ),
        (
            r#"1"#,
            Err("invalid value: integer `1`, expected field index 0 <= i < 1"),
        ),
    ];
    for (text, want) in cases {
        let want = want.map_err(str::to_owned);
        assert_eq!(
            from_text::<Key>(text).map_err(|e| e.0),
            want,
            "reading {}",
            text
        );
    }
}

#[test]
fn missing_field_and_borrowed_cows() {
    assert_eq!(missing_field::<Option<u8>, Error>("x"), Ok(None));
    assert_eq!(missing_field::<Option<Option<u8>>, Error>("x"), Ok(None));
    let missing = missing_field::<u8, Error>("x");
    assert_eq!(missing.unwrap_err().0, "missing field `x`");

    use korvu::private::de::{borrow_cow_bytes, borrow_cow_str};
    let read = |content: &Content<'static>| {
        let de = ContentRefDeserializer::<Error>::new;
        (borrow_cow_str(de(content)), borrow_cow_bytes(de(content)))
    };
    let (s, b) = read(&Content::Str("s"));
    assert!(matches!(s, Ok(Cow::Borrowed("s"))));
    assert!(matches!(b, Ok(Cow::Borrowed(b"s"))));
    let (s, b) = read(&Content::String("s".into()));
    assert!(matches!(s, Ok(Cow::Owned(ref s)) if s == "s"));
    assert!(matches!(b, Ok(Cow::Owned(ref b)) if b == b"s"));
    let (s, b) = read(&Content::Bytes(b"b"));
    assert_eq!(
        s.unwrap_err().0,
        "invalid type: bytes \"b\", expected a string"
    );
    assert!(matches!(b, Ok(Cow::Borrowed(b"b"))));
    let (_, b) = read(&Content::ByteBuf(b"b".to_vec()));
    assert!(matches!(b, Ok(Cow::Owned(ref b)) if b == b"b"));
}
