//! Definitions that random definitions through the compiler found failing to compile or warning:
//! a newtype struct whose impls lacked what its body reads, generic remote types written without
//! their arguments, a transparent struct with a container default, the runtime imported from a
//! path and left unused, remote tuple shapes whose local fields were never read, and identifier
//! enums whose fall-through field was left out of bound inference. Each is written, read back, or
//! both.
#![deny(warnings)]

mod common;

use common::{check, open, reads, str};
use korvu::test::{from_text, points_into, Call as C};
use korvu_derive::{Deserialize, Serialize};

#[test]
fn newtype_structs_require_and_borrow_what_their_body_reads() {
    // A newtype struct writes and reads its one field whatever its skip flags: the impls bound
    // the field's type parameter, and `'de` outlives (or is) the lifetime it borrows.
    #[derive(Serialize, Deserialize, Debug, PartialEq)]
    struct Skipped<T>(#[korvu(skip)] T);
    #[derive(Deserialize, Debug, PartialEq)]
    struct Borrowed<'a>(#[korvu(skip_deserializing)] &'a str);
    #[derive(Deserialize, Debug, PartialEq)]
    struct Static(#[korvu(skip_deserializing)] &'static str);

    check(
        &Skipped(String::from("s")),
        &[C::NewtypeStruct("Skipped"), str("s")],
    );
    reads(&[("\"s\"", Ok(Skipped(String::from("s"))))]);
    let text = "\"b\"";
    let Borrowed(b) = from_text(text).unwrap();
    assert!(points_into(text, b.as_bytes()));
    reads(&[("\"c\"", Ok(Static("c")))]);
}

mod theirs {
    // Types of another crate, generic, with private fields read through getters.
    #[derive(Debug, PartialEq)]
    pub struct Meters<const N: usize>(u32);
    impl<const N: usize> Meters<N> {
        pub fn new(v: u32) -> Self {
            Meters(v)
        }
        pub fn get(&self) -> u32 {
            self.0
        }
    }

    #[derive(Debug, PartialEq)]
    pub struct Pair<T> {
        a: T,
        b: u8,
    }
    impl<T: Clone> Pair<T> {
        pub fn new(a: T, b: u8) -> Self {
            Pair { a, b }
        }
        pub fn a(&self) -> T {
            self.a.clone()
        }
        pub fn b(&self) -> u8 {
            self.b
        }
    }

    pub struct Span(pub u32, pub u32);

    pub enum Shape {
        Dot(u8),
        Line(u8, u8),
        Empty,
    }
}

#[derive(Serialize, Deserialize)]
#[korvu(remote = "theirs::Meters")]
struct MetersDef<const N: usize>(#[korvu(getter = "theirs::Meters::get")] u32);
impl<const N: usize> From<MetersDef<N>> for theirs::Meters<N> {
    fn from(m: MetersDef<N>) -> Self {
        theirs::Meters::new(m.0)
    }
}

#[derive(Serialize, Deserialize)]
#[korvu(remote = "theirs::Pair")]
struct PairDef<T: Clone> {
    #[korvu(getter = "theirs::Pair::a")]
    a: T,
    #[korvu(getter = "theirs::Pair::b")]
    b: u8,
}
impl<T: Clone> From<PairDef<T>> for theirs::Pair<T> {
    fn from(p: PairDef<T>) -> Self {
        theirs::Pair::new(p.a, p.b)
    }
}

// `Self` stands for the type itself; with a getter the value is still built and converted.
#[derive(Serialize, Deserialize, Debug, PartialEq)]
#[korvu(transparent, remote = "Self")]
struct Cell<T: Clone> {
    #[korvu(getter = "Cell::get")]
    v: T,
}
impl<T: Clone> Cell<T> {
    fn get(&self) -> T {
        self.v.clone()
    }
}

#[test]
fn generic_remote_types_are_named_with_their_arguments() {
    #[derive(Serialize, Deserialize, Debug, PartialEq)]
    struct Uses {
        #[korvu(with = "MetersDef")]
        m: theirs::Meters<2>,
        #[korvu(with = "PairDef")]
        p: theirs::Pair<String>,
        #[korvu(with = "Cell")]
        c: Cell<u8>,
    }
    let uses = Uses {
        m: theirs::Meters::new(5),
        p: theirs::Pair::new(String::from("x"), 6),
        c: Cell { v: 7 },
    };
    let expected = open(C::Struct("Uses", 3))
        .field("m", [C::NewtypeStruct("MetersDef"), C::U32(5)])
        .field(
            "p",
            open(C::Struct("PairDef", 2))
                .field("a", str("x"))
                .field("b", C::U8(6))
                .end(),
        )
        .field("c", C::U8(7))
        .end();
    check(&uses, &expected);
    // The struct read as a map, then as a sequence.
    reads(&[
        (
            r#"{"m": 5, "p": {"a": "x", "b": 6}, "c": 7}"#,
            Ok(Uses {
                m: theirs::Meters::new(5),
                p: theirs::Pair::new(String::from("x"), 6),
                c: Cell { v: 7 },
            }),
        ),
        (r#"{"m": 5, "p": ["x", 6], "c": 7}"#, Ok(uses)),
    ]);
}

#[test]
fn transparent_struct_with_a_container_default() {
    // The skipped fields have no default of their own: they take the container default's.
    #[derive(Serialize, Deserialize, Debug, PartialEq)]
    #[korvu(transparent, default)]
    struct Tagged {
        id: u8,
        #[korvu(skip)]
        tag: u8,
    }
    impl Default for Tagged {
        fn default() -> Self {
            Tagged { id: 1, tag: 9 }
        }
    }
    #[derive(Serialize, Deserialize, Debug, PartialEq)]
    #[korvu(transparent, default = "Labelled::fallback")]
    #[korvu(bound(deserialize = "T: korvu::Deserialize<'de> + Default"))]
    struct Labelled<T> {
        #[korvu(skip)]
        label: String,
        v: T,
        #[korvu(skip, default = "Labelled::<T>::zero")]
        n: u8,
    }
    impl<T: Default> Labelled<T> {
        fn fallback() -> Self {
            Labelled {
                label: String::from("l"),
                v: T::default(),
                n: 4,
            }
        }
    }
    impl<T> Labelled<T> {
        fn zero() -> u8 {
            0
        }
    }

    check(&Tagged { id: 5, tag: 2 }, &[C::U8(5)]);
    reads(&[("5", Ok(Tagged { id: 5, tag: 9 }))]);
    reads(&[(
        "\"v\"",
        Ok(Labelled {
            label: String::from("l"),
            v: String::from("v"),
            n: 0,
        }),
    )]);
}

macro_rules! no_variants {
    ($name:ident) => {
        #[derive(Serialize, Deserialize, Debug)]
        #[korvu(crate = "korvu")]
        enum $name {}
    };
}

#[test]
fn runtime_path_import_unused_by_an_enum_without_variants() {
    // Written by `macro_rules!`, the definition is held to the lints, which the user cannot
    // allow on the generated import.
    no_variants!(Never);
    assert!(from_text::<Never>("\"x\"").is_err());
}

#[derive(Serialize, Deserialize)]
#[korvu(remote = "theirs::Span")]
struct SpanDef(u32, u32);

#[derive(Serialize, Deserialize)]
#[korvu(remote = "theirs::Shape")]
enum ShapeDef {
    Dot(u8),
    Line(u8, u8),
    Empty,
}

#[test]
fn remote_tuple_shapes_count_their_local_fields_as_read() {
    #[derive(Serialize, Deserialize)]
    struct Uses {
        #[korvu(with = "SpanDef")]
        s: theirs::Span,
        #[korvu(with = "ShapeDef")]
        a: theirs::Shape,
        #[korvu(with = "ShapeDef")]
        b: theirs::Shape,
    }
    let uses = Uses {
        s: theirs::Span(1, 2),
        a: theirs::Shape::Dot(3),
        b: theirs::Shape::Line(4, 5),
    };
    let expected = open(C::Struct("Uses", 3))
        .field(
            "s",
            open(C::TupleStruct("SpanDef", 2))
                .elements([C::U32(1), C::U32(2)])
                .end(),
        )
        .field("a", [C::NewtypeVariant("ShapeDef", 0, "Dot"), C::U8(3)])
        .field(
            "b",
            open(C::TupleVariant("ShapeDef", 1, "Line", 2))
                .elements([C::U8(4), C::U8(5)])
                .end(),
        )
        .end();
    check(&uses, &expected);
    let back: Uses = from_text(r#"{"s": [1, 2], "a": {"Dot": 3}, "b": "Empty"}"#).unwrap();
    assert!(matches!(back.s, theirs::Span(1, 2)));
    assert!(matches!(back.a, theirs::Shape::Dot(3)));
    assert!(matches!(back.b, theirs::Shape::Empty));
}

#[allow(dead_code)]
fn never_called<'de, T, D: korvu::Deserializer<'de>>(d: D) -> Result<T, D::Error> {
    let _ = d;
    Err(<D::Error as korvu::de::Error>::custom("not called"))
}

#[test]
fn identifier_fall_through_reads_its_field_whatever_its_flags() {
    // The unknown name is read as the fall-through field's type by that type's own impl, so the
    // impl requires it of a type parameter even where a function or a skip flag would keep it out
    // of any other body.
    #[derive(Deserialize, Debug, PartialEq)]
    #[korvu(field_identifier)]
    enum WithFunction<T> {
        Known,
        #[korvu(deserialize_with = "never_called")]
        Unknown(T),
    }
    #[derive(Deserialize, Debug, PartialEq)]
    #[korvu(field_identifier)]
    enum Skipped<T> {
        Known,
        Unknown(#[korvu(skip_deserializing)] T),
    }
    reads(&[
        (r#""Known""#, Ok(WithFunction::Known)),
        (r#""x""#, Ok(WithFunction::Unknown(String::from("x")))),
    ]);
    reads(&[(r#""y""#, Ok(Skipped::Unknown(String::from("y"))))]);
}
