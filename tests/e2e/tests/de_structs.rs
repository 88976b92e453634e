//! `#[derive(Deserialize)]` on structs, compiled by the real compiler and read back from the
//! test format of the runtime stand-in, whose hints show what the generated code asked for.
#![deny(warnings)]

mod common;

use std::borrow::Cow;
use std::collections::BTreeMap;
use std::convert::TryFrom;
use std::fmt;
use std::marker::PhantomData;

use common::{hints, reads};
use korvu::test::{from_text, points_into, Hint};
use korvu::{Deserialize, Deserializer};

fn five() -> u8 {
    5
}

/// A `deserialize_with` function: twice the number read.
fn double<'de, D: Deserializer<'de>>(deserializer: D) -> Result<u8, D::Error> {
    u8::deserialize(deserializer).map(|v| v * 2)
}

#[derive(korvu_derive::Deserialize, Debug, PartialEq, Default)]
struct Position {
    x: i32,
    y: i32,
}

#[test]
fn numbering_and_names() {
    #[derive(korvu_derive::Deserialize, Debug, PartialEq)]
    #[korvu(rename_all(serialize = "UPPERCASE", deserialize = "camelCase"))]
    struct Names {
        first_name: u8,
        #[korvu(skip_deserializing)]
        skipped: u8,
        #[korvu(rename = "LAST", alias = "surname", alias = "family")]
        last_name: u8,
        #[korvu(rename(serialize = "ser_only"))]
        other_field: u8,
    }
    let names = |first_name, last_name, other_field| Names {
        first_name,
        skipped: 0,
        last_name,
        other_field,
    };
    reads(&[
        // Names by the deserialize side's rule; an explicit rename wins over it, and a rename
        // for the other side leaves the rule in force.
        (
            r#"{"firstName": 1, "LAST": 2, "otherField": 3}"#,
            Ok(names(1, 2, 3)),
        ),
        // Every alias, and the name itself, in any order.
        (
            r#"{"otherField": 3, "surname": 2, "firstName": 1}"#,
            Ok(names(1, 2, 3)),
        ),
        (
            r#"{"family": 2, "firstName": 1, "otherField": 3}"#,
            Ok(names(1, 2, 3)),
        ),
        // Keys as bytes, borrowed or owned.
        (
            r#"{b"firstName": 1, ~b"LAST": 2, b"otherField": 3}"#,
            Ok(names(1, 2, 3)),
        ),
        // Numeric keys count only the fields that are read: the skipped one has no number.
        ("{0: 1, 1: 2, 2: 3}", Ok(names(1, 2, 3))),
        (
            "{0: 1, 1: 2, 3: 3}",
            Err("invalid value: integer `3`, expected field index 0 <= i < 3"),
        ),
        // Other spellings are unknown keys, ignored: the field is then missing.
        (
            r#"{"first_name": 1, "skipped": 9, "LAST": 2, "otherField": 3}"#,
            Err("missing field `firstName`"),
        ),
        (
            r#"{"firstName": 1, "last_name": 2, "otherField": 3}"#,
            Err("missing field `LAST`"),
        ),
    ]);
    // The format is told the struct's name and the deserialize names, without aliases.
    assert_eq!(
        hints::<Names>(r#"{"firstName": 1, "LAST": 2, "otherField": 3}"#)[0],
        Hint::Struct("Names", &["firstName", "LAST", "otherField"])
    );
}

#[test]
fn missing_fields() {
    #[derive(korvu_derive::Deserialize, Debug, PartialEq)]
    struct Missing {
        #[korvu(default)]
        a: u8,
        #[korvu(default = "five")]
        b: u8,
        // An absent option is `None`...
        c: Option<u8>,
        // ...unless a function reads it: the function is never called for an absent field.
        #[korvu(deserialize_with = "optional")]
        d: Option<u8>,
        #[korvu(deserialize_with = "double")]
        e: u8,
        f: u8,
    }
    fn optional<'de, D: Deserializer<'de>>(deserializer: D) -> Result<Option<u8>, D::Error> {
        Option::deserialize(deserializer)
    }
    let all = |c, d| Missing {
        a: 0,
        b: 5,
        c,
        d,
        e: 2,
        f: 3,
    };
    reads(&[
        (r#"{"d": null, "e": 1, "f": 3}"#, Ok(all(None, None))),
        (
            r#"{"c": 4, "d": 6, "e": 1, "f": 3}"#,
            Ok(all(Some(4), Some(6))),
        ),
        (r#"{"e": 1, "f": 3}"#, Err("missing field `d`")),
        (r#"{"d": 1, "f": 3}"#, Err("missing field `e`")),
        (r#"{"d": 1, "e": 1}"#, Err("missing field `f`")),
        (
            r#"{"a": 7, "b": 8, "d": 1, "e": 1, "f": 3}"#,
            Ok(Missing {
                a: 7,
                b: 8,
                c: None,
                d: Some(1),
                e: 2,
                f: 3,
            }),
        ),
    ]);

    // The container's default fills every field the input lacks, except where the field has a
    // default of its own; skipped fields take it too.
    #[derive(korvu_derive::Deserialize, Debug, PartialEq)]
    #[korvu(default)]
    struct Defaulted {
        a: u8,
        #[korvu(default = "five")]
        b: u8,
        #[korvu(skip_deserializing)]
        c: u8,
    }
    impl Default for Defaulted {
        fn default() -> Self {
            Defaulted { a: 1, b: 2, c: 3 }
        }
    }
    #[derive(korvu_derive::Deserialize, Debug, PartialEq)]
    #[korvu(default = "Pathed::make")]
    struct Pathed {
        a: u8,
        #[korvu(skip_deserializing)]
        c: u8,
    }
    impl Pathed {
        fn make() -> Self {
            Pathed { a: 10, c: 30 }
        }
    }
    reads(&[
        ("{}", Ok(Defaulted { a: 1, b: 5, c: 3 })),
        (r#"{"a": 9, "c": 9}"#, Ok(Defaulted { a: 9, b: 5, c: 3 })),
    ]);
    reads(&[
        ("{}", Ok(Pathed { a: 10, c: 30 })),
        (r#"{"a": 1}"#, Ok(Pathed { a: 1, c: 30 })),
    ]);
}

#[test]
fn duplicate_and_unknown_keys() {
    #[derive(korvu_derive::Deserialize, Debug, PartialEq)]
    struct Loose {
        a: u8,
        #[korvu(alias = "b")]
        c: u8,
    }
    #[derive(korvu_derive::Deserialize, Debug, PartialEq)]
    #[korvu(deny_unknown_fields)]
    struct Strict {
        a: u8,
        #[korvu(alias = "b")]
        c: u8,
    }
    reads(&[
        (
            r#"{"x": [1, {}], "a": 1, b"y": (), "c": 2}"#,
            Ok(Loose { a: 1, c: 2 }),
        ),
        // A number is never an unknown name: one past the fields is an error.
        (
            r#"{"a": 1, "c": 2, 2: ()}"#,
            Err("invalid value: integer `2`, expected field index 0 <= i < 2"),
        ),
        (r#"{"a": 1, "a": 2, "c": 2}"#, Err("duplicate field `a`")),
        // An alias and the name are one field.
        (r#"{"a": 1, "b": 2, "c": 3}"#, Err("duplicate field `c`")),
    ]);
    reads(&[
        (r#"{"a": 1, "b": 2}"#, Ok(Strict { a: 1, c: 2 })),
        // The message lists the deserialize names; a byte key is shown as text.
        (
            r#"{"a": 1, "x": 2}"#,
            Err("unknown field `x`, expected `a` or `c`"),
        ),
        (
            r#"{~b"\xff": 1}"#,
            Err("unknown field `\u{fffd}`, expected `a` or `c`"),
        ),
        (
            "{2: 1}",
            Err("invalid value: integer `2`, expected field index 0 <= i < 2"),
        ),
    ]);

    // Unknown keys are kept for the flattened fields, each taking what it knows in turn.
    #[derive(korvu_derive::Deserialize, Debug, PartialEq)]
    struct Flat {
        id: u8,
        #[korvu(flatten)]
        pos: Position,
        #[korvu(flatten)]
        rest: BTreeMap<String, u8>,
    }
    let rest = |pairs: &[(&str, u8)]| pairs.iter().map(|&(k, v)| (k.to_owned(), v)).collect();
    reads(&[
        (
            r#"{"x": 1, "id": 7, "z": 3, "y": 2}"#,
            Ok(Flat {
                id: 7,
                pos: Position { x: 1, y: 2 },
                rest: rest(&[("z", 3)]),
            }),
        ),
        (
            r#"{"id": 7, "x": 1, "y": 2}"#,
            Ok(Flat {
                id: 7,
                pos: Position { x: 1, y: 2 },
                rest: rest(&[]),
            }),
        ),
        (r#"{"id": 7, "x": 1}"#, Err("missing field `y`")),
        (r#"{"id": 7, "id": 8}"#, Err("duplicate field `id`")),
    ]);
    // A flattening container has no fixed field list: it is read as a map.
    assert_eq!(hints::<Flat>(r#"{"id": 7, "x": 1, "y": 2}"#)[0], Hint::Map);

    // With `deny_unknown_fields`, what no flattened field took is refused afterwards.
    #[derive(korvu_derive::Deserialize, Debug, PartialEq)]
    #[korvu(deny_unknown_fields)]
    struct StrictFlat {
        id: u8,
        #[korvu(flatten)]
        pos: Position,
    }
    reads(&[
        (
            r#"{"id": 7, "x": 1, "y": 2}"#,
            Ok(StrictFlat {
                id: 7,
                pos: Position { x: 1, y: 2 },
            }),
        ),
        (
            r#"{"id": 7, "x": 1, "q": 0, "y": 2}"#,
            Err("unknown field `q`"),
        ),
        (
            r#"{"id": 7, "x": 1, 4: 0, "y": 2}"#,
            Err("unexpected map key"),
        ),
    ]);

    // Every field skipped, but a flattened one among them: the key type still captures, so
    // every key is captured and then refused.
    #[derive(korvu_derive::Deserialize, Debug, PartialEq)]
    #[korvu(deny_unknown_fields)]
    struct Sealed {
        #[korvu(skip_deserializing)]
        a: u8,
        #[korvu(flatten, skip_deserializing)]
        pos: Position,
    }
    let sealed = Sealed {
        a: 0,
        pos: Position::default(),
    };
    reads(&[
        ("{}", Ok(sealed)),
        (r#"{"x": 1}"#, Err("unknown field `x`")),
    ]);
    // So is a variant without fields when another variant flattens one.
    #[derive(korvu_derive::Deserialize, Debug, PartialEq)]
    #[korvu(deny_unknown_fields)]
    enum Either {
        A {
            #[korvu(flatten)]
            pos: Position,
        },
        B {},
    }
    reads(&[
        (r#"{"B": {}}"#, Ok(Either::B {})),
        (r#"{"B": {"x": 1}}"#, Err("unknown field `x`")),
        (
            r#"{"A": {"y": 2, "x": 1}}"#,
            Ok(Either::A {
                pos: Position { x: 1, y: 2 },
            }),
        ),
    ]);
    // Without a flattened field, such a struct asks for one key, which must not be there.
    #[derive(korvu_derive::Deserialize, Debug, PartialEq)]
    #[korvu(deny_unknown_fields)]
    struct Closed {
        #[korvu(skip_deserializing)]
        a: u8,
    }
    reads(&[
        ("{}", Ok(Closed { a: 0 })),
        (r#"{"a": 1}"#, Err("unknown field `a`, expected nothing")),
    ]);
}

#[test]
fn sequences() {
    #[derive(korvu_derive::Deserialize, Debug, PartialEq)]
    struct Braced {
        a: u8,
        #[korvu(skip_deserializing)]
        b: u8,
        #[korvu(default)]
        c: u8,
        #[korvu(deserialize_with = "double")]
        d: u8,
    }
    #[derive(korvu_derive::Deserialize, Debug, PartialEq)]
    struct Tuple(
        u8,
        #[korvu(skip_deserializing)] u8,
        #[korvu(default = "five")] u8,
        u8,
    );
    reads(&[
        (
            "[1, 2, 3]",
            Ok(Braced {
                a: 1,
                b: 0,
                c: 2,
                d: 6,
            }),
        ),
        // The index of the missing element counts the elements read, not the fields.
        (
            "[1]",
            Err("invalid length 2, expected struct Braced with 3 elements"),
        ),
        (
            "[]",
            Err("invalid length 0, expected struct Braced with 3 elements"),
        ),
        (
            "5",
            Err("invalid type: integer `5`, expected struct Braced"),
        ),
    ]);
    reads(&[
        ("[1, 3, 4]", Ok(Tuple(1, 0, 3, 4))),
        (
            "[1]",
            Err("invalid length 2, expected tuple struct Tuple with 3 elements"),
        ),
        ("{}", Err("invalid type: map, expected tuple struct Tuple")),
    ]);
    // The format is told the declared length, skipped fields included.
    assert_eq!(
        hints::<Tuple>("[1, 3, 4]")[0],
        Hint::TupleStruct("Tuple", 4)
    );
}

#[test]
fn newtype_tuple_and_unit_structs() {
    #[derive(korvu_derive::Deserialize, Debug, PartialEq)]
    struct Meters(u32);
    // The newtype form always reads its field, whatever its attributes.
    #[derive(korvu_derive::Deserialize, Debug, PartialEq)]
    struct Hidden(#[korvu(skip_deserializing)] u32);
    #[derive(korvu_derive::Deserialize, Debug, PartialEq)]
    struct Empty();
    #[derive(korvu_derive::Deserialize, Debug, PartialEq)]
    #[korvu(rename = "nothing")]
    struct Unit;

    reads(&[
        ("5", Ok(Meters(5))),
        ("\"x\"", Err("invalid type: string \"x\", expected u32")),
    ]);
    reads(&[("5", Ok(Hidden(5)))]);
    reads(&[
        ("[]", Ok(Empty())),
        ("[1]", Err("invalid length 1, expected 0 elements")),
    ]);
    reads(&[
        ("()", Ok(Unit)),
        ("{}", Ok(Unit)),
        (
            "5",
            Err("invalid type: integer `5`, expected unit struct Unit"),
        ),
    ]);
    assert_eq!(
        hints::<Meters>("5"),
        [Hint::NewtypeStruct("Meters"), Hint::U32]
    );
    assert_eq!(hints::<Empty>("[]"), [Hint::TupleStruct("Empty", 0)]);
    assert_eq!(hints::<Unit>("()"), [Hint::UnitStruct("nothing")]);
    // A unit struct may have const parameters, which its visitor then carries.
    #[derive(korvu_derive::Deserialize, Debug, PartialEq)]
    struct Tag<const N: usize>;
    reads(&[("()", Ok(Tag::<3>))]);
    assert_eq!(hints::<Tag<3>>("()"), [Hint::UnitStruct("Tag")]);

    // Recursive definitions name themselves as `Self`.
    #[derive(korvu_derive::Deserialize, Debug, PartialEq)]
    struct List(Option<Box<Self>>);
    #[derive(korvu_derive::Deserialize, Debug, PartialEq)]
    struct Tree {
        kids: Vec<Self>,
        #[korvu(deserialize_with = "first_kid")]
        first: Option<Box<Self>>,
    }
    fn first_kid<'de, D: Deserializer<'de>>(d: D) -> Result<Option<Box<Tree>>, D::Error> {
        Vec::<Tree>::deserialize(d).map(|kids| kids.into_iter().next().map(Box::new))
    }
    reads(&[("Some(null)", Ok(List(Some(Box::new(List(None))))))]);
    let leaf = || Tree {
        kids: vec![],
        first: None,
    };
    reads(&[(
        r#"{"kids": [{"kids": [], "first": []}], "first": [{"kids": [], "first": []}]}"#,
        Ok(Tree {
            kids: vec![leaf()],
            first: Some(Box::new(leaf())),
        }),
    )]);
}

#[test]
fn transparent_from_and_try_from() {
    #[derive(korvu_derive::Deserialize, Debug, PartialEq)]
    #[korvu(transparent)]
    struct Wrapper<T> {
        marker: PhantomData<T>,
        #[korvu(deserialize_with = "double")]
        inner: u8,
        #[korvu(skip_deserializing, default = "five")]
        cached: u8,
        #[korvu(skip_deserializing)]
        count: u32,
    }
    #[derive(korvu_derive::Deserialize, Debug, PartialEq)]
    #[korvu(transparent)]
    struct Id(String);
    reads(&[(
        "4",
        Ok(Wrapper::<fmt::Error> {
            marker: PhantomData,
            inner: 8,
            cached: 5,
            count: 0,
        }),
    )]);
    reads(&[("\"a\"", Ok(Id("a".into())))]);
    // Nothing of its own reaches the format: the field reads itself directly.
    assert_eq!(hints::<Id>("\"a\""), [Hint::String]);

    #[derive(korvu_derive::Deserialize, Debug, PartialEq)]
    #[korvu(from = "u8")]
    struct Level {
        value: u16,
    }
    impl From<u8> for Level {
        fn from(v: u8) -> Self {
            Level {
                value: u16::from(v) * 10,
            }
        }
    }
    #[derive(korvu_derive::Deserialize, Debug, PartialEq)]
    #[korvu(try_from = "i64")]
    struct Even(i64);
    impl TryFrom<i64> for Even {
        type Error = String;
        fn try_from(v: i64) -> Result<Self, String> {
            if v % 2 == 0 {
                Ok(Even(v))
            } else {
                Err(format!("{} is odd", v))
            }
        }
    }
    reads(&[("3", Ok(Level { value: 30 }))]);
    // The conversion's error reaches the caller as the format's error.
    reads(&[("4", Ok(Even(4))), ("3", Err("3 is odd"))]);
}

#[test]
fn borrowing() {
    #[derive(korvu_derive::Deserialize, Debug, PartialEq)]
    struct Borrowed<'a> {
        s: &'a str,
        b: &'a [u8],
        #[korvu(borrow)]
        c: Cow<'a, str>,
        #[korvu(borrow)]
        cb: Cow<'a, [u8]>,
        owned: Cow<'a, str>,
    }
    let text = r#"{"s": "ab", "b": b"cd", "c": "ef", "cb": b"gh", "owned": "ij"}"#;
    let v: Borrowed = from_text(text).unwrap();
    assert!(points_into(text, v.s.as_bytes()));
    assert!(points_into(text, v.b));
    // `borrow` borrows when the input lends; without it the copy-on-write value owns.
    assert!(matches!(v.c, Cow::Borrowed(c) if points_into(text, c.as_bytes())));
    assert!(matches!(v.cb, Cow::Borrowed(b) if points_into(text, b)));
    assert!(matches!(v.owned, Cow::Owned(ref o) if o == "ij"));
    // Text the input does not lend is owned.
    let v: Borrowed =
        from_text(r#"{"s": "ab", "b": b"cd", "c": ~"ef", "cb": ~b"gh", "owned": "ij"}"#).unwrap();
    assert!(matches!(v.c, Cow::Owned(ref c) if c == "ef"));
    assert!(matches!(v.cb, Cow::Owned(ref b) if b == b"gh"));
    reads(&[(
        r#"{"s": ~"ab", "b": b"cd", "c": "", "cb": b"", "owned": ""}"#,
        Err::<Borrowed, _>("invalid type: string \"ab\", expected a borrowed string"),
    )]);

    // Explicit lifetimes: `borrow = "'a"` picks one of a field's lifetimes; a field of a type
    // that borrows is borrowed through with `borrow`.
    #[derive(korvu_derive::Deserialize, Debug, PartialEq)]
    struct Inner<'b> {
        name: &'b str,
    }
    #[derive(korvu_derive::Deserialize, Debug, PartialEq)]
    struct Explicit<'a, 'b: 'a> {
        #[korvu(borrow = "'b")]
        pair: (&'a str, Cow<'b, str>),
        #[korvu(borrow)]
        inner: Inner<'b>,
    }
    let text = r#"{"pair": ["x", "y"], "inner": {"name": "z"}}"#;
    let v: Explicit = from_text(text).unwrap();
    assert!(points_into(text, v.inner.name.as_bytes()));
    assert_eq!(v.pair.0, "x");

    // A borrowed `'static` makes the impl one for `'static` input only.
    #[derive(korvu_derive::Deserialize, Debug, PartialEq)]
    struct Forever {
        s: &'static str,
        n: u8,
    }
    static TEXT: &str = r#"{"s": "abc", "n": 1}"#;
    let v: Forever = from_text(TEXT).unwrap();
    assert!(points_into(TEXT, v.s.as_bytes()));
    assert_eq!(v.n, 1);
}

pub trait Assoc {
    type Item;
}
#[derive(Debug, PartialEq)]
pub struct Unit8;
impl Assoc for Unit8 {
    type Item = u8;
}

/// A type that cannot be deserialized, to show where no bound is asked for.
#[derive(Debug, PartialEq, Default)]
pub struct Opaque;

#[test]
fn generics_and_bounds() {
    #[derive(korvu_derive::Deserialize, Debug, PartialEq)]
    struct Generic<'a, T: Clone, U = u8, const N: usize = 2>
    where
        T: fmt::Debug,
    {
        r: &'a str,
        t: T,
        u: U,
        a: [u8; N],
    }
    reads(&[(
        r#"{"r": "x", "t": [1], "u": 2, "a": [3, 4]}"#,
        Ok(Generic::<Vec<u8>> {
            r: "x",
            t: vec![1],
            u: 2,
            a: [3, 4],
        }),
    )]);

    // Parameters that are never read, read by a function, or only marked need no `Deserialize`;
    // skipped and defaulted ones need `Default`, and a field's own bound stands in place of its
    // inferred one.
    #[derive(korvu_derive::Deserialize, Debug, PartialEq)]
    struct Unbounded<A, B, C, D> {
        #[korvu(skip_deserializing)]
        a: A,
        #[korvu(deserialize_with = "opaque", bound = "B: Default")]
        b: B,
        c: PhantomData<C>,
        #[korvu(default)]
        d: Option<D>,
    }
    fn opaque<'de, D: Deserializer<'de>, B: Default>(d: D) -> Result<B, D::Error> {
        <()>::deserialize(d).map(|()| B::default())
    }
    reads(&[(
        r#"{"b": (), "c": ()}"#,
        Ok(Unbounded::<Opaque, Opaque, Opaque, u8> {
            a: Opaque,
            b: Opaque,
            c: PhantomData,
            d: None,
        }),
    )]);

    // A container bound stands in place of every inferred one.
    #[derive(korvu_derive::Deserialize, Debug, PartialEq)]
    #[korvu(bound = "T: korvu::Deserialize<'de> + Default")]
    struct ContainerBound<T> {
        t: T,
        #[korvu(default)]
        u: T,
    }
    // The container's default asks for `Default` of the whole type.
    #[derive(korvu_derive::Deserialize, Debug, PartialEq, Default)]
    #[korvu(default)]
    struct WithDefault<T> {
        t: T,
    }
    // An associated type of a parameter is bounded itself.
    #[derive(korvu_derive::Deserialize, Debug, PartialEq)]
    struct Associated<T: Assoc> {
        item: T::Item,
    }
    reads(&[(r#"{"t": 1}"#, Ok(ContainerBound { t: 1u8, u: 0 }))]);
    reads(&[("{}", Ok(WithDefault { t: 0u8 }))]);
    reads(&[(r#"{"item": 4}"#, Ok(Associated::<Unit8> { item: 4 }))]);
}

mod other {
    pub struct Duration {
        secs: u64,
        nanos: u32,
    }
    impl Duration {
        pub fn new(secs: u64, nanos: u32) -> Self {
            Duration { secs, nanos }
        }
        pub fn secs(&self) -> u64 {
            self.secs
        }
        pub fn nanos(&self) -> u32 {
            self.nanos
        }
    }
    pub struct Point {
        pub x: i32,
        pub y: i32,
    }
    pub struct Meters(u32);
    impl Meters {
        pub fn new(v: u32) -> Self {
            Meters(v)
        }
        pub fn get(&self) -> u32 {
            self.0
        }
    }
}

/// A mirror of a type whose fields are private: read as the local type and converted.
#[derive(korvu_derive::Deserialize)]
#[korvu(remote = "other::Duration")]
struct DurationDef {
    #[korvu(getter = "other::Duration::secs")]
    secs: u64,
    #[korvu(getter = "other::Duration::nanos")]
    nanos: u32,
}
impl From<DurationDef> for other::Duration {
    fn from(d: DurationDef) -> Self {
        other::Duration::new(d.secs, d.nanos)
    }
}

/// A transparent mirror of a type with a private field: read as the local type and converted.
#[derive(korvu_derive::Deserialize)]
#[korvu(transparent, remote = "other::Meters")]
struct MetersDef {
    #[korvu(getter = "other::Meters::get")]
    v: u32,
}
impl From<MetersDef> for other::Meters {
    fn from(m: MetersDef) -> Self {
        other::Meters::new(m.v)
    }
}

/// A mirror of a type with public fields: built directly.
#[derive(korvu_derive::Deserialize)]
#[korvu(remote = "other::Point")]
struct PointDef {
    x: i32,
    y: i32,
}

#[test]
fn remote_derives() {
    #[derive(korvu_derive::Deserialize)]
    struct Uses {
        #[korvu(with = "DurationDef")]
        d: other::Duration,
        #[korvu(deserialize_with = "PointDef::deserialize")]
        p: other::Point,
        #[korvu(with = "MetersDef", default = "no_meters")]
        m: other::Meters,
    }
    fn no_meters() -> other::Meters {
        other::Meters::new(0)
    }
    let v: Uses = from_text(r#"{"d": {"secs": 3, "nanos": 4}, "p": [5, 6], "m": 7}"#).unwrap();
    assert_eq!(
        (v.d.secs(), v.d.nanos(), v.p.x, v.p.y, v.m.get()),
        (3, 4, 5, 6, 7)
    );
    let (_, seen) =
        korvu::test::from_text_with_hints::<Uses>(r#"{"d": {"secs": 3, "nanos": 4}, "p": [5, 6]}"#);
    // The remote type is named as written in the expecting text, the local one to the format.
    assert!(seen.contains(&Hint::Struct("DurationDef", &["secs", "nanos"])));
    match from_text::<Uses>(r#"{"d": 5, "p": [5, 6]}"#) {
        Ok(_) => panic!("read a duration from a number"),
        Err(e) => assert_eq!(e.0, "invalid type: integer `5`, expected struct Duration"),
    }
}
