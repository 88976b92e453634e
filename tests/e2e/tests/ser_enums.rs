//! `#[derive(Serialize)]` on enums in each representation, compiled by the real compiler and run
//! against the recording format of the runtime stand-in.
#![deny(warnings)]

mod common;

use std::collections::BTreeMap;

use common::{check, check_fails_on, error_of, is_zero, open, str};
use korvu::test::Call as C;
use korvu::Serializer;
use korvu_derive::Serialize;

#[derive(Serialize)]
struct Inner {
    x: u8,
}

#[test]
fn externally_tagged() {
    #[derive(Serialize)]
    #[korvu(rename_all = "snake_case")]
    #[allow(dead_code)]
    enum E {
        Unit,
        #[korvu(skip_serializing)]
        Hidden(u8, u8),
        Newtype(u8),
        Tuple(
            u8,
            #[korvu(skip_serializing)] u8,
            #[korvu(skip_serializing_if = "is_zero")] u8,
        ),
        #[korvu(rename = "Braced", rename_all = "UPPERCASE")]
        Struct {
            a: u8,
            #[korvu(skip_serializing_if = "is_zero")]
            b: u8,
        },
        // A newtype whose field is skipped is written as a unit variant.
        Empty(#[korvu(skip_serializing)] u8),
    }

    // Indices count every declared variant, the skipped one included; the container keeps its
    // name under `rename_all`.
    check(&E::Unit, &[C::UnitVariant("E", 0, "unit")]);
    assert_eq!(
        error_of(&E::Hidden(1, 2)),
        "the enum variant E::Hidden cannot be serialized"
    );
    check(
        &E::Newtype(3),
        &[C::NewtypeVariant("E", 2, "newtype"), C::U8(3)],
    );
    check(
        &E::Tuple(1, 2, 3),
        &open(C::TupleVariant("E", 3, "tuple", 2))
            .elements([C::U8(1), C::U8(3)])
            .end(),
    );
    check(
        &E::Tuple(1, 2, 0),
        &open(C::TupleVariant("E", 3, "tuple", 1))
            .elements([C::U8(1)])
            .end(),
    );
    check(
        &E::Struct { a: 1, b: 0 },
        &open(C::StructVariant("E", 4, "Braced", 1))
            .field("A", C::U8(1))
            .skip("B")
            .end(),
    );
    check(&E::Empty(9), &[C::UnitVariant("E", 5, "empty")]);
}

#[test]
fn internally_tagged() {
    #[derive(Serialize)]
    #[korvu(tag = "type")]
    #[allow(non_camel_case_types)]
    enum E {
        Unit,
        Newtype(Inner),
        #[korvu(rename = "map")]
        Map(BTreeMap<String, u8>),
        Struct {
            a: u8,
            #[korvu(skip_serializing_if = "is_zero")]
            b: u8,
        },
        NoFields {},
        r#match(u8),
    }

    // Each variant but `Map` is written as a struct that starts with the tag.
    let tagged = |name, len, variant| open(C::Struct(name, len)).field("type", str(variant));
    check(&E::Unit, &tagged("E", 1, "Unit").end());
    // The newtype's own struct gets the tag as its first field.
    check(
        &E::Newtype(Inner { x: 1 }),
        &tagged("Inner", 2, "Newtype").field("x", C::U8(1)).end(),
    );
    let mut m = BTreeMap::new();
    m.insert("k".to_owned(), 2);
    check(
        &E::Map(m),
        &open(C::Map(Some(2)))
            .entry("type", str("map"))
            .entry("k", C::U8(2))
            .end(),
    );
    check(
        &E::Struct { a: 1, b: 0 },
        &tagged("E", 2, "Struct")
            .field("a", C::U8(1))
            .skip("b")
            .end(),
    );
    check(&E::NoFields {}, &tagged("E", 1, "NoFields").end());
    // A value that cannot carry a tag: the error names the enum and the variant as written.
    assert_eq!(
        error_of(&E::r#match(3)),
        "cannot serialize tagged newtype variant E::r#match containing a u8"
    );
}

/// An adjacently tagged variant of the enum `name`, written as the struct of the tag `t` and the
/// content `c`, as every such enum here is declared.
fn adjacent(name: &'static str, variant: &str, content: impl common::Value) -> Vec<C> {
    open(C::Struct(name, 2))
        .field("t", str(variant))
        .field("c", content)
        .end()
}

#[test]
fn adjacently_tagged() {
    #[derive(Serialize)]
    #[korvu(tag = "t", content = "c")]
    enum E {
        Unit,
        Newtype(u8),
        Tuple(u8, #[korvu(skip_serializing)] u8, u8),
        #[korvu(rename = "S")]
        Struct {
            a: u8,
        },
    }
    // The enum's `rename_all` renames its variants, not their fields.
    #[derive(Serialize)]
    #[korvu(tag = "t", content = "c", rename_all = "kebab-case")]
    enum Kebab {
        TwoWords { field_name: u8 },
    }

    check(
        &E::Unit,
        &open(C::Struct("E", 1)).field("t", str("Unit")).end(),
    );
    check(&E::Newtype(1), &adjacent("E", "Newtype", C::U8(1)));
    check(
        &E::Tuple(1, 2, 3),
        &adjacent(
            "E",
            "Tuple",
            open(C::Tuple(2)).elements([C::U8(1), C::U8(3)]).end(),
        ),
    );
    // The content struct is named after the variant.
    check(
        &E::Struct { a: 1 },
        &adjacent("E", "S", open(C::Struct("S", 1)).field("a", C::U8(1)).end()),
    );
    check(
        &Kebab::TwoWords { field_name: 1 },
        &adjacent(
            "Kebab",
            "two-words",
            open(C::Struct("two-words", 1))
                .field("field_name", C::U8(1))
                .end(),
        ),
    );
}

#[test]
fn untagged() {
    #[derive(Serialize)]
    #[korvu(untagged)]
    enum E {
        Unit,
        Newtype(u8),
        Tuple(u8, u8),
        #[korvu(rename = "ignored")]
        Struct {
            a: u8,
        },
    }

    check(&E::Unit, &[C::Unit]);
    check(&E::Newtype(1), &[C::U8(1)]);
    check(
        &E::Tuple(1, 2),
        &open(C::Tuple(2)).elements([C::U8(1), C::U8(2)]).end(),
    );
    // The plain struct is named after the enum.
    check(
        &E::Struct { a: 1 },
        &open(C::Struct("E", 1)).field("a", C::U8(1)).end(),
    );
}

// A variant's `serialize_with` function gets every field by reference, in order, then the
// serializer; a unit variant's gets the serializer alone.
fn pair<S: Serializer>(a: &u8, b: &String, s: S) -> Result<S::Ok, S::Error> {
    s.serialize_str(&format!("{}:{}", a, b))
}

fn nothing<S: Serializer>(s: S) -> Result<S::Ok, S::Error> {
    s.serialize_str("nothing")
}

fn point<S: Serializer>(x: &u8, s: S) -> Result<S::Ok, S::Error> {
    use korvu::ser::SerializeStruct;
    let mut st = s.serialize_struct("Point", 1)?;
    st.serialize_field("x", x)?;
    st.end()
}

fn text<S: Serializer>(v: &u8, s: S) -> Result<S::Ok, S::Error> {
    s.serialize_str(&format!("#{}", v))
}

#[test]
fn serialize_with_on_variants_and_their_fields() {
    #[derive(Serialize)]
    enum Ext {
        #[korvu(serialize_with = "pair")]
        Two(u8, String),
        #[korvu(serialize_with = "nothing")]
        Unit,
        #[korvu(serialize_with = "pair")]
        Named {
            a: u8,
            b: String,
        },
        Field(#[korvu(serialize_with = "text")] u8),
    }
    #[derive(Serialize)]
    #[korvu(tag = "t")]
    enum Int {
        #[korvu(serialize_with = "point")]
        P {
            x: u8,
        },
        Field(#[korvu(serialize_with = "point")] u8),
    }
    #[derive(Serialize)]
    #[korvu(tag = "t", content = "c")]
    enum Adj {
        #[korvu(serialize_with = "pair")]
        Two(u8, String),
        #[korvu(serialize_with = "nothing")]
        Unit,
        Field(#[korvu(serialize_with = "text")] u8),
    }
    #[derive(Serialize)]
    #[korvu(untagged)]
    enum Unt {
        #[korvu(serialize_with = "pair")]
        Two(u8, String),
        Field(#[korvu(serialize_with = "text")] u8),
    }

    check(
        &Ext::Two(1, "x".into()),
        &[C::NewtypeVariant("Ext", 0, "Two"), str("1:x")],
    );
    check(
        &Ext::Unit,
        &[C::NewtypeVariant("Ext", 1, "Unit"), str("nothing")],
    );
    check(
        &Ext::Named {
            a: 2,
            b: "y".into(),
        },
        &[C::NewtypeVariant("Ext", 2, "Named"), str("2:y")],
    );
    check(
        &Ext::Field(3),
        &[C::NewtypeVariant("Ext", 3, "Field"), str("#3")],
    );
    let tagged_point = |variant| {
        open(C::Struct("Point", 2))
            .field("t", str(variant))
            .field("x", C::U8(4))
            .end()
    };
    check(&Int::P { x: 4 }, &tagged_point("P"));
    check(&Int::Field(4), &tagged_point("Field"));
    check(
        &Adj::Two(1, "x".into()),
        &adjacent("Adj", "Two", str("1:x")),
    );
    check(&Adj::Unit, &adjacent("Adj", "Unit", str("nothing")));
    check(&Adj::Field(5), &adjacent("Adj", "Field", str("#5")));
    check(&Unt::Two(1, "x".into()), &[str("1:x")]);
    check(&Unt::Field(6), &[str("#6")]);
}

#[derive(Serialize)]
struct Extra {
    y: u8,
    #[korvu(skip_serializing_if = "is_zero")]
    z: u8,
}

#[test]
fn flatten_in_each_variant_representation() {
    #[derive(Serialize)]
    enum Ext {
        V {
            a: u8,
            #[korvu(flatten)]
            extra: Extra,
        },
    }
    #[derive(Serialize)]
    #[korvu(tag = "t")]
    enum Int {
        V {
            a: u8,
            #[korvu(flatten)]
            extra: Extra,
        },
        #[allow(dead_code)]
        OnlySkipped {
            #[korvu(flatten, skip_serializing)]
            extra: Extra,
        },
    }
    #[derive(Serialize)]
    #[korvu(tag = "t", content = "c")]
    enum Adj {
        V {
            a: u8,
            #[korvu(flatten)]
            extra: Extra,
        },
    }
    #[derive(Serialize)]
    #[korvu(untagged)]
    enum Unt {
        V {
            a: u8,
            #[korvu(flatten)]
            extra: Extra,
        },
    }

    let body = || {
        open(C::Map(None))
            .entry("a", C::U8(1))
            .entry("y", C::U8(2))
            .end()
    };
    let extra = || Extra { y: 2, z: 0 };
    check(
        &Ext::V {
            a: 1,
            extra: extra(),
        },
        &[vec![C::NewtypeVariant("Ext", 0, "V")], body()].concat(),
    );

    check(
        &Int::V {
            a: 1,
            extra: extra(),
        },
        &open(C::Map(None))
            .entry("t", str("V"))
            .entry("a", C::U8(1))
            .entry("y", C::U8(2))
            .end(),
    );
    check(
        &Int::OnlySkipped { extra: extra() },
        &open(C::Map(None)).entry("t", str("OnlySkipped")).end(),
    );

    check(
        &Adj::V {
            a: 1,
            extra: extra(),
        },
        &adjacent("Adj", "V", body()),
    );

    check(
        &Unt::V {
            a: 1,
            extra: extra(),
        },
        &body(),
    );
}

#[test]
fn generic_enums_with_lifetimes_types_and_consts() {
    #[derive(Serialize)]
    #[korvu(tag = "t", content = "c")]
    enum Adj<'a, T: 'a, const N: usize> {
        Pair(&'a str, T),
        Array { items: [T; N] },
    }
    #[derive(Serialize)]
    enum Ext<'a, T>
    where
        T: Copy,
    {
        Flat {
            name: &'a str,
            #[korvu(flatten)]
            inner: T,
        },
    }
    // A variant written through `serialize_with` asks no `Serialize` of its fields' types.
    #[derive(Serialize)]
    enum Param<T> {
        #[korvu(serialize_with = "opaque")]
        Hidden(T),
        Plain(u8),
    }

    check(
        &Adj::<'_, u8, 1>::Pair("p", 1),
        &adjacent(
            "Adj",
            "Pair",
            open(C::Tuple(2)).elements([str("p"), C::U8(1)]).end(),
        ),
    );
    let array: Adj<u8, 1> = Adj::Array { items: [7] };
    check(
        &array,
        &adjacent(
            "Adj",
            "Array",
            open(C::Struct("Array", 1))
                .field("items", open(C::Tuple(1)).elements([C::U8(7)]).end())
                .end(),
        ),
    );

    #[derive(Clone, Copy, Serialize)]
    struct Small {
        s: u8,
    }
    check(
        &Ext::Flat {
            name: "n",
            inner: Small { s: 1 },
        },
        &[
            vec![C::NewtypeVariant("Ext", 0, "Flat")],
            open(C::Map(None))
                .entry("name", str("n"))
                .entry("s", C::U8(1))
                .end(),
        ]
        .concat(),
    );

    struct NotSerialize;
    check(
        &Param::Hidden(NotSerialize),
        &[C::NewtypeVariant("Param", 0, "Hidden"), str("opaque")],
    );
    check(
        &Param::<NotSerialize>::Plain(1),
        &[C::NewtypeVariant("Param", 1, "Plain"), C::U8(1)],
    );
}

fn opaque<T, S: Serializer>(_: &T, s: S) -> Result<S::Ok, S::Error> {
    s.serialize_str("opaque")
}

mod other {
    pub enum Shape {
        Dot,
        Circle(u32),
        Rect { w: u32, h: u32 },
    }
}

#[derive(Serialize)]
#[korvu(remote = "other::Shape", tag = "kind")]
// The pretend-used code reads named fields only: `Circle`'s field counts as never read.
#[allow(dead_code)]
enum ShapeDef {
    Dot,
    Circle(u32),
    Rect { w: u32, h: u32 },
}

#[test]
fn remote_enum() {
    #[derive(Serialize)]
    struct Drawing {
        #[korvu(serialize_with = "ShapeDef::serialize")]
        shape: other::Shape,
    }
    let drawing = |shape| Drawing { shape };
    let expected = |shape| open(C::Struct("Drawing", 1)).field("shape", shape).end();
    check(
        &drawing(other::Shape::Rect { w: 1, h: 2 }),
        &expected(
            open(C::Struct("ShapeDef", 3))
                .field("kind", str("Rect"))
                .field("w", C::U32(1))
                .field("h", C::U32(2))
                .end(),
        ),
    );
    check(
        &drawing(other::Shape::Dot),
        &expected(
            open(C::Struct("ShapeDef", 1))
                .field("kind", str("Dot"))
                .end(),
        ),
    );
    // The type named in the message is the remote one.
    assert_eq!(
        error_of(&drawing(other::Shape::Circle(3))),
        "cannot serialize tagged newtype variant Shape::Circle containing a u32"
    );
}

#[test]
fn raw_identifiers_and_escaped_names() {
    #[derive(Serialize)]
    #[allow(non_camel_case_types)]
    enum r#enum {
        r#fn,
        #[korvu(rename = "line\nbreak \"quoted\"")]
        Odd {
            r#in: u8,
        },
    }
    check(&r#enum::r#fn, &[C::UnitVariant("enum", 0, "fn")]);
    check(
        &r#enum::Odd { r#in: 1 },
        &open(C::StructVariant("enum", 1, "line\nbreak \"quoted\"", 1))
            .field("in", C::U8(1))
            .end(),
    );
}

#[test]
fn an_empty_enum_derives() {
    #[derive(Serialize)]
    #[allow(dead_code)]
    enum Never {}
}

#[test]
fn an_error_mid_variant_stops_the_writes() {
    #[derive(Serialize)]
    enum E {
        T(u8, u8, u8),
        S { a: u8, b: u8 },
    }
    check_fails_on(
        &E::T(1, 2, 3),
        C::U8(2),
        &[
            C::TupleVariant("E", 0, "T", 3),
            C::Element,
            C::U8(1),
            C::Element,
        ],
    );
    check_fails_on(
        &E::S { a: 1, b: 2 },
        C::Field("b"),
        &[C::StructVariant("E", 1, "S", 2), C::Field("a"), C::U8(1)],
    );
}
