//! `#[derive(Deserialize)]` on enums in each representation and on identifier enums, compiled by
//! the real compiler and run against the reading side of the runtime stand-in's test format.
#![deny(warnings)]

use std::borrow::Cow;
use std::collections::BTreeMap;
use std::fmt::Debug;

use korvu::de::Error as _;
use korvu::test::{from_text, from_text_with_hints, points_into, Hint};
use korvu::{Deserialize, Deserializer};
use korvu_derive::Deserialize;

/// Reads each text as a `T` and compares the result with the expected value or error message.
#[track_caller]
fn table<'de, T: Deserialize<'de> + PartialEq + Debug>(cases: &[(&'de str, Result<T, &str>)]) {
    for (text, expected) in cases {
        let seen = from_text::<T>(text).map_err(|e| e.0);
        assert_eq!(
            seen.as_ref().map_err(String::as_str),
            expected.as_ref().map_err(|e| *e),
            "reading {}",
            text
        );
    }
}

/// The hints of the calls a `T` makes to read itself from the text.
fn hints<'de, T: Deserialize<'de> + Debug>(text: &'de str) -> Vec<Hint> {
    let (result, hints) = from_text_with_hints::<T>(text);
    result.unwrap_or_else(|e| panic!("reading {} failed: {}", text, e));
    hints
}

#[derive(Deserialize, Debug, PartialEq)]
struct Inner {
    x: u8,
}

/// Reads `"a-b"` as two numbers.
fn halves<'de, D: Deserializer<'de>>(d: D) -> Result<(u8, u8), D::Error> {
    let text = String::deserialize(d)?;
    let (a, b) = text
        .split_once('-')
        .ok_or_else(|| D::Error::custom("expected `a-b`"))?;
    Ok((
        a.parse().map_err(D::Error::custom)?,
        b.parse().map_err(D::Error::custom)?,
    ))
}

// ---- externally tagged ----------------------------------------------------------------------

#[derive(Deserialize, Debug, PartialEq)]
#[korvu(rename_all = "snake_case")]
#[allow(dead_code)]
enum External {
    Unit,
    #[korvu(skip_deserializing)]
    Hidden(u8),
    #[korvu(alias = "nt", alias = "n")]
    Newtype(u8),
    Tuple(u8, #[korvu(skip_deserializing)] u8, u8),
    #[korvu(rename = "braced")]
    Struct {
        a: u8,
        #[korvu(default)]
        b: u8,
    },
    // A newtype variant whose field is not read is a unit variant in the data.
    Empty(#[korvu(skip_deserializing)] u8),
    #[korvu(deserialize_with = "halves")]
    Custom(u8, u8),
    #[korvu(other)]
    Unknown,
}

#[test]
fn externally_tagged() {
    use External::*;
    table(&[
        (r#""unit""#, Ok(Unit)),
        (r#"{"newtype": 3}"#, Ok(Newtype(3))),
        (r#"{"nt": 3}"#, Ok(Newtype(3))),
        (r#"{"n": 3}"#, Ok(Newtype(3))),
        (r#"{"tuple": [1, 2]}"#, Ok(Tuple(1, 0, 2))),
        (
            r#"{"tuple": [1]}"#,
            Err("invalid length 1, expected tuple variant External::Tuple with 2 elements"),
        ),
        (r#"{"braced": {"a": 1}}"#, Ok(Struct { a: 1, b: 0 })),
        (r#"{"braced": [1, 2]}"#, Ok(Struct { a: 1, b: 2 })),
        (r#""empty""#, Ok(Empty(0))),
        (r#"{"custom": "3-4"}"#, Ok(Custom(3, 4))),
        (r#"{"custom": "34"}"#, Err("expected `a-b`")),
        // Unknown names, the skipped variant's among them, go to `other`.
        (r#""hidden""#, Ok(Unknown)),
        (r#""whatever""#, Ok(Unknown)),
        // A number is the position among the variants read: the skipped one is not counted.
        (r#"{2: [5, 6]}"#, Ok(Tuple(5, 0, 6))),
        (r#"{1: 9}"#, Ok(Newtype(9))),
        ("6", Ok(Unknown)),
        (
            "7",
            Err("invalid value: integer `7`, expected variant index 0 <= i < 7"),
        ),
        (r#"{b"newtype": 4}"#, Ok(Newtype(4))),
        (r#"~b"unit""#, Ok(Unit)),
    ]);

    // The hints name the enum's own name and the variants read, the key, then the variant's
    // shape.
    const VARIANTS: &[&str] = &[
        "unit", "newtype", "tuple", "braced", "empty", "custom", "unknown",
    ];
    assert_eq!(
        hints::<External>(r#"{"tuple": [1, 2]}"#)[..3],
        [
            Hint::Enum("External", VARIANTS),
            Hint::Identifier,
            Hint::TupleVariant(3)
        ]
    );
    assert_eq!(
        hints::<External>(r#"{"braced": {"a": 1}}"#)[..3],
        [
            Hint::Enum("External", VARIANTS),
            Hint::Identifier,
            Hint::StructVariant(&["a", "b"])
        ]
    );
    assert_eq!(
        hints::<External>(r#""empty""#),
        [
            Hint::Enum("External", VARIANTS),
            Hint::Identifier,
            Hint::UnitVariant
        ]
    );
    assert_eq!(
        hints::<External>(r#"{"custom": "1-2"}"#)[..3],
        [
            Hint::Enum("External", VARIANTS),
            Hint::Identifier,
            Hint::NewtypeVariant
        ]
    );

    #[derive(Deserialize, Debug, PartialEq)]
    #[allow(dead_code)]
    enum Strict {
        A,
        #[korvu(skip_deserializing)]
        B,
        C,
    }
    table(&[
        (r#""C""#, Ok(Strict::C)),
        (r#""B""#, Err("unknown variant `B`, expected `A` or `C`")),
        (
            r#"{b"Z": ()}"#,
            Err("unknown variant `Z`, expected `A` or `C`"),
        ),
        (
            r#"{"A": 1}"#,
            Err("invalid type: integer `1`, expected unit variant"),
        ),
    ]);

    // With a flattened field anywhere in the enum, every struct variant's keys are captured,
    // so `deny_unknown_fields` refuses what no flattened field takes, in an empty variant too.
    #[derive(Deserialize, Debug, PartialEq)]
    #[korvu(deny_unknown_fields)]
    enum DenyFlat {
        A {
            #[korvu(flatten)]
            inner: Inner,
        },
        B {},
    }
    table(&[
        (
            r#"{"A": {"x": 1}}"#,
            Ok(DenyFlat::A {
                inner: Inner { x: 1 },
            }),
        ),
        (r#"{"A": {"x": 1, "y": 2}}"#, Err("unknown field `y`")),
        (r#"{"B": {}}"#, Ok(DenyFlat::B {})),
        (r#"{"B": {"y": 1}}"#, Err("unknown field `y`")),
    ]);

    #[derive(Deserialize, Debug, PartialEq)]
    enum Never {}
    table::<Never>(&[(r#""x""#, Err("unknown variant `x`, expected nothing"))]);
}

// ---- internally tagged ----------------------------------------------------------------------

#[derive(Deserialize, Debug, PartialEq)]
#[korvu(tag = "type")]
enum Internal {
    Unit,
    Newtype(Inner),
    Struct {
        a: u8,
    },
    // One flattened field makes every struct variant of the enum read its rest as a map.
    Flat {
        a: u8,
        #[korvu(flatten)]
        rest: BTreeMap<String, u8>,
    },
    Empty(#[korvu(skip_deserializing)] u8),
    #[korvu(deserialize_with = "halves_struct")]
    Custom {
        a: u8,
        b: u8,
    },
}

/// `halves` reading the content of a struct variant: its `value` entry.
fn halves_struct<'de, D: Deserializer<'de>>(d: D) -> Result<(u8, u8), D::Error> {
    #[derive(Deserialize)]
    struct Value {
        #[korvu(deserialize_with = "halves")]
        value: (u8, u8),
    }
    Value::deserialize(d).map(|v| v.value)
}

#[test]
fn internally_tagged() {
    use Internal::*;
    let rest: BTreeMap<String, u8> = [("b".to_owned(), 2), ("c".to_owned(), 3)].into();
    table(&[
        (r#"{"type": "Unit"}"#, Ok(Unit)),
        (r#"{"type": "Unit", "extra": 1}"#, Ok(Unit)),
        // The tag may stand anywhere among the entries.
        (
            r#"{"x": 1, "type": "Newtype"}"#,
            Ok(Newtype(Inner { x: 1 })),
        ),
        (r#"{"a": 1, "type": "Struct"}"#, Ok(Struct { a: 1 })),
        (r#"{"type": "Struct"}"#, Err("missing field `a`")),
        (
            r#"{"type": "Flat", "b": 2, "a": 1, "c": 3}"#,
            Ok(Flat {
                a: 1,
                rest: rest.clone(),
            }),
        ),
        (r#"{"type": "Empty"}"#, Ok(Empty(0))),
        (
            r#"{"value": "5-6", "type": "Custom"}"#,
            Ok(Custom { a: 5, b: 6 }),
        ),
        (r#"{"type": 1, "x": 2}"#, Ok(Newtype(Inner { x: 2 }))),
        (r#"{"a": 1}"#, Err("missing field `type`")),
        (
            r#"{"type": "Unit", "type": "Unit"}"#,
            Err("duplicate field `type`"),
        ),
        (
            r#"{"type": "Nope"}"#,
            Err(
                "unknown variant `Nope`, expected one of `Unit`, `Newtype`, `Struct`, `Flat`, \
                 `Empty`, `Custom`",
            ),
        ),
    ]);
    assert_eq!(hints::<Internal>(r#"{"type": "Unit"}"#)[0], Hint::Any);
}

// ---- adjacently tagged ----------------------------------------------------------------------

#[derive(Deserialize, Debug, PartialEq)]
#[korvu(tag = "t", content = "c")]
enum Adjacent {
    Unit,
    Newtype(u8),
    Optional(Option<u8>),
    Tuple(u8, u8),
    Struct { a: u8 },
}

#[test]
fn adjacently_tagged() {
    use Adjacent::*;
    table(&[
        // The tag first, then the content, or the content buffered until the tag comes.
        (r#"{"t": "Newtype", "c": 5}"#, Ok(Newtype(5))),
        (r#"{"c": 5, "t": "Newtype"}"#, Ok(Newtype(5))),
        (r#"{"t": "Tuple", "c": [1, 2]}"#, Ok(Tuple(1, 2))),
        (r#"{"c": [1, 2], "t": "Tuple"}"#, Ok(Tuple(1, 2))),
        (r#"{"t": "Struct", "c": {"a": 1}}"#, Ok(Struct { a: 1 })),
        (r#"{"c": {"a": 1}, "t": "Struct"}"#, Ok(Struct { a: 1 })),
        (r#"{"t": "Unit", "c": ()}"#, Ok(Unit)),
        (r#"{"c": (), "t": "Unit"}"#, Ok(Unit)),
        // The content of a struct variant is a map only.
        (
            r#"{"t": "Struct", "c": [1]}"#,
            Err("invalid type: sequence, expected struct variant Adjacent::Struct"),
        ),
        // Missing content: a unit variant needs none, a newtype variant asks the runtime (an
        // `Option` is absent), the others miss it.
        (r#"{"t": "Unit"}"#, Ok(Unit)),
        (r#"{"t": "Optional"}"#, Ok(Optional(None))),
        (r#"{"t": "Newtype"}"#, Err("missing field `c`")),
        (r#"{"t": "Tuple"}"#, Err("missing field `c`")),
        (r#"{"t": "Struct"}"#, Err("missing field `c`")),
        // Missing tag.
        ("{}", Err("missing field `t`")),
        (r#"{"c": 1}"#, Err("missing field `t`")),
        // Duplicates, before and after the value is built.
        (r#"{"t": "Unit", "t": "Unit"}"#, Err("duplicate field `t`")),
        (
            r#"{"t": "Unit", "c": (), "t": "Unit"}"#,
            Err("duplicate field `t`"),
        ),
        (r#"{"c": 1, "c": 1}"#, Err("duplicate field `c`")),
        (
            r#"{"t": "Newtype", "c": 1, "c": 2}"#,
            Err("duplicate field `c`"),
        ),
        (
            r#"{"c": 1, "t": "Newtype", "t": "Newtype"}"#,
            Err("duplicate field `t`"),
        ),
        // Unknown keys before, between and after the two are read past.
        (
            r#"{"x": 0, "t": "Newtype", "y": [1], "c": 2, "z": {}}"#,
            Ok(Newtype(2)),
        ),
        (r#"{"t": "Unit", "x": 0}"#, Ok(Unit)),
        // The keys by position, and the variant by number.
        (r#"{0: 1, 1: 3}"#, Ok(Newtype(3))),
        (
            r#"{"t": "Zed", "c": 1}"#,
            Err(
                "unknown variant `Zed`, expected one of `Unit`, `Newtype`, `Optional`, `Tuple`, \
                 `Struct`",
            ),
        ),
        // The sequence form: the tag, then the content, always both.
        (r#"["Tuple", [1, 2]]"#, Ok(Tuple(1, 2))),
        (r#"["Unit", ()]"#, Ok(Unit)),
        (
            r#"["Unit"]"#,
            Err("invalid length 1, expected adjacently tagged enum Adjacent"),
        ),
        (
            "[]",
            Err("invalid length 0, expected adjacently tagged enum Adjacent"),
        ),
    ]);
    assert_eq!(
        hints::<Adjacent>(r#"{"t": "Unit"}"#)[0],
        Hint::Struct("Adjacent", &["t", "c"])
    );

    #[derive(Deserialize, Debug, PartialEq)]
    #[korvu(tag = "t", content = "c", deny_unknown_fields)]
    enum Strict {
        A(u8),
    }
    table(&[
        (r#"{"c": 1, "t": "A"}"#, Ok(Strict::A(1))),
        (
            r#"{"t": "A", "x": 1, "c": 2}"#,
            Err("unknown field `x`, expected `t` or `c`"),
        ),
        (r#"{"x": 1}"#, Err("unknown field `x`, expected `t` or `c`")),
    ]);
}

/// A type that only its own function reads: it has no `Deserialize`.
#[derive(Debug, Default, PartialEq)]
struct Opaque(u8);

fn opaque<'de, D: Deserializer<'de>>(d: D) -> Result<Opaque, D::Error> {
    u8::deserialize(d).map(Opaque)
}

#[test]
fn adjacently_tagged_missing_content_of_fields_read_otherwise() {
    // The runtime's `missing_field` would need the field's own `Deserialize`: these variants
    // miss their content instead, and the enum compiles.
    #[derive(Deserialize, Debug, PartialEq)]
    #[korvu(tag = "t", content = "c")]
    enum Mended<T> {
        Field(#[korvu(deserialize_with = "opaque")] Opaque),
        #[korvu(deserialize_with = "opaque")]
        Variant(Opaque),
        Skipped(#[korvu(skip_deserializing)] Opaque),
        // No `T: Deserialize` is asked for a field that is not read.
        Generic(#[korvu(skip_deserializing)] T),
    }
    table::<Mended<Opaque>>(&[
        (r#"{"t": "Field", "c": 3}"#, Ok(Mended::Field(Opaque(3)))),
        (
            r#"{"t": "Variant", "c": 4}"#,
            Ok(Mended::Variant(Opaque(4))),
        ),
        (
            r#"{"t": "Skipped", "c": ()}"#,
            Ok(Mended::Skipped(Opaque(0))),
        ),
        (
            r#"{"t": "Generic", "c": ()}"#,
            Ok(Mended::Generic(Opaque(0))),
        ),
        (r#"{"t": "Field"}"#, Err("missing field `c`")),
        (r#"{"t": "Variant"}"#, Err("missing field `c`")),
        (r#"{"t": "Skipped"}"#, Err("missing field `c`")),
        (r#"{"t": "Generic"}"#, Err("missing field `c`")),
    ]);
}

// ---- untagged -------------------------------------------------------------------------------

#[derive(Deserialize, Debug, PartialEq)]
#[korvu(untagged)]
enum Untagged<'a> {
    Unit,
    Number(u8),
    Pair(u8, u8),
    Point { x: u8, y: u8 },
    Text(&'a str),
    Owned(String),
}

#[test]
fn untagged() {
    use Untagged::*;
    table(&[
        ("()", Ok(Unit)),
        ("null", Ok(Unit)),
        ("7", Ok(Number(7))),
        ("[1, 2]", Ok(Pair(1, 2))),
        (r#"{"y": 2, "x": 1}"#, Ok(Point { x: 1, y: 2 })),
        (r#""hi""#, Ok(Text("hi"))),
        // Owned text cannot be borrowed: the next variant that fits takes it.
        (r#"~"hi""#, Ok(Owned("hi".to_owned()))),
        (
            "300",
            Err("data did not match any variant of untagged enum Untagged"),
        ),
        (
            "[1, 2, 3]",
            Err("data did not match any variant of untagged enum Untagged"),
        ),
    ]);

    // Borrowed through the buffer: the text points into the input.
    let input = r#""borrowed""#;
    match from_text::<Untagged>(input) {
        Ok(Text(s)) => assert!(points_into(input, s.as_bytes())),
        other => panic!("read {:?}", other),
    }

    // The first variant that fits wins; a struct variant is not read from a sequence.
    #[derive(Deserialize, Debug, PartialEq)]
    #[korvu(untagged, rename = "Renamed")]
    enum Order {
        S { a: u8 },
        A(u8),
        B(u16),
        T(u8, u8),
    }
    table(&[
        ("1", Ok(Order::A(1))),
        ("300", Ok(Order::B(300))),
        ("[1, 2]", Ok(Order::T(1, 2))),
        (r#"{"a": 1}"#, Ok(Order::S { a: 1 })),
        (
            "[1]",
            Err("data did not match any variant of untagged enum Order"),
        ),
    ]);
}

// ---- identifier enums ---------------------------------------------------------------------

#[test]
fn identifier_enums() {
    #[derive(Deserialize, Debug, PartialEq)]
    #[korvu(field_identifier, rename_all = "lowercase")]
    enum Key {
        Name,
        #[korvu(alias = "years")]
        Age,
        Other(String),
    }
    table(&[
        (r#""name""#, Ok(Key::Name)),
        (r#""age""#, Ok(Key::Age)),
        (r#""years""#, Ok(Key::Age)),
        ("1", Ok(Key::Age)),
        (r#"b"name""#, Ok(Key::Name)),
        (r#""zzz""#, Ok(Key::Other("zzz".to_owned()))),
        (
            "2",
            Err("invalid value: integer `2`, expected field index 0 <= i < 2"),
        ),
    ]);
    assert_eq!(hints::<Key>(r#""name""#), [Hint::Identifier]);

    #[derive(Deserialize, Debug, PartialEq)]
    #[korvu(field_identifier)]
    enum Rest {
        A,
        B,
        #[korvu(other)]
        Other,
    }
    table(&[
        (r#""B""#, Ok(Rest::B)),
        (r#""zz""#, Ok(Rest::Other)),
        (r#""Other""#, Ok(Rest::Other)),
        (
            "2",
            Err("invalid value: integer `2`, expected field index 0 <= i < 2"),
        ),
    ]);

    #[derive(Deserialize, Debug, PartialEq, Eq, PartialOrd, Ord)]
    #[korvu(variant_identifier)]
    enum Kind {
        Circle,
        Square,
    }
    table(&[
        (r#""Circle""#, Ok(Kind::Circle)),
        ("1", Ok(Kind::Square)),
        (
            r#""Tri""#,
            Err("unknown variant `Tri`, expected `Circle` or `Square`"),
        ),
        (
            r#"b"Tri""#,
            Err("unknown variant `Tri`, expected `Circle` or `Square`"),
        ),
    ]);

    // Keys of a map read through the user's own identifier.
    let map: BTreeMap<Kind, u8> = from_text(r#"{"Square": 4, 0: 1}"#).unwrap();
    assert_eq!(map, [(Kind::Square, 4), (Kind::Circle, 1)].into());
}

// ---- the hard cases together, in each representation --------------------------------------

mod remote {
    use std::collections::BTreeMap;

    #[derive(Debug, PartialEq)]
    pub enum Shape<'a, T> {
        Dot,
        Named(&'a str),
        Value(T),
        Pair { a: u8, b: u8 },
        Labelled { id: u8, rest: BTreeMap<String, T> },
    }
}

/// Borrowed and generic fields with defaults, a const parameter, a recursive field, a variant
/// read by its own function, a flattened map and a skipped field; and a remote enum mirrored
/// with generics. Each representation derives both, warning-free.
macro_rules! hard_cases {
    ($module:ident, #[korvu($($attrs:tt)*)]) => {
        mod $module {
            use super::*;

            #[derive(Deserialize, Debug, PartialEq)]
            #[korvu($($attrs)*)]
            pub enum Mixed<'a, T: Default = u8, const N: usize = 2>
            where
                T: Clone,
            {
                Unit,
                Borrowed(&'a str),
                Cow(#[korvu(borrow)] Cow<'a, str>),
                Generic(T),
                Fixed([u8; N]),
                Recursive(Box<Self>),
                #[korvu(deserialize_with = "super::halves_struct")]
                Custom {
                    a: u8,
                    b: u8,
                },
                Flat {
                    id: u8,
                    #[korvu(default)]
                    fallback: T,
                    #[korvu(flatten)]
                    rest: BTreeMap<String, T>,
                },
                Skipped(#[korvu(skip_deserializing)] T),
            }

            #[derive(Deserialize)]
            #[korvu(remote = "remote::Shape")]
            #[korvu($($attrs)*)]
            #[allow(dead_code)]
            pub enum ShapeDef<'a, T> {
                Dot,
                Named(&'a str),
                Value(T),
                #[korvu(deserialize_with = "super::halves_struct")]
                Pair {
                    a: u8,
                    b: u8,
                },
                Labelled {
                    id: u8,
                    #[korvu(flatten)]
                    rest: BTreeMap<String, T>,
                },
            }

            #[derive(Deserialize, Debug, PartialEq)]
            pub struct Holder<'a> {
                #[korvu(borrow, deserialize_with = "ShapeDef::deserialize")]
                pub shape: remote::Shape<'a, u8>,
            }
        }
    };
}

hard_cases!(external_hard, #[korvu(rename_all = "lowercase")]);
hard_cases!(internal_hard, #[korvu(tag = "kind")]);
hard_cases!(adjacent_hard, #[korvu(tag = "kind", content = "value")]);
hard_cases!(untagged_hard, #[korvu(untagged)]);

#[test]
fn hard_cases_read_in_each_representation() {
    let rest = |k: &str, v: u8| -> BTreeMap<String, u8> { [(k.to_owned(), v)].into() };
    {
        use external_hard::{Holder, Mixed};
        table::<Mixed>(&[
            (r#"{"generic": 5}"#, Ok(Mixed::Generic(5))),
            (
                r#"{"recursive": {"fixed": [1, 2]}}"#,
                Ok(Mixed::Recursive(Box::new(Mixed::Fixed([1, 2])))),
            ),
            (
                r#"{"flat": {"k": 2, "id": 1}}"#,
                Ok(Mixed::Flat {
                    id: 1,
                    fallback: 0,
                    rest: rest("k", 2),
                }),
            ),
        ]);
        table(&[(
            r#"{"shape": {"pair": {"value": "1-2"}}}"#,
            Ok(Holder {
                shape: remote::Shape::Pair { a: 1, b: 2 },
            }),
        )]);
    }
    {
        use internal_hard::{Holder, Mixed};
        table::<Mixed>(&[
            (
                r#"{"id": 1, "kind": "Flat", "k": 2}"#,
                Ok(Mixed::Flat {
                    id: 1,
                    fallback: 0,
                    rest: rest("k", 2),
                }),
            ),
            (r#"{"kind": "Skipped"}"#, Ok(Mixed::Skipped(0))),
        ]);
        table(&[(
            r#"{"shape": {"kind": "Labelled", "id": 3, "k": 4}}"#,
            Ok(Holder {
                shape: remote::Shape::Labelled {
                    id: 3,
                    rest: rest("k", 4),
                },
            }),
        )]);
    }
    {
        use adjacent_hard::{Holder, Mixed};
        let input = r#"{"value": "text", "kind": "Cow"}"#;
        match from_text::<Mixed>(input) {
            Ok(Mixed::Cow(Cow::Borrowed(s))) => assert!(points_into(input, s.as_bytes())),
            other => panic!("read {:?}", other),
        }
        table(&[(
            r#"{"shape": {"kind": "Value", "value": 7}}"#,
            Ok(Holder {
                shape: remote::Shape::Value(7),
            }),
        )]);
    }
    {
        use untagged_hard::{Holder, Mixed};
        table::<Mixed>(&[
            ("()", Ok(Mixed::Unit)),
            (r#""text""#, Ok(Mixed::Borrowed("text"))),
            ("9", Ok(Mixed::Generic(9))),
        ]);
        table(&[(
            r#"{"shape": "name"}"#,
            Ok(Holder {
                shape: remote::Shape::Named("name"),
            }),
        )]);
    }
}
