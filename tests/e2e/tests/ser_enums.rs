//! `#[derive(Serialize)]` on enums in each representation, compiled by the real compiler and run
//! against the recording format of the runtime stand-in.
#![deny(warnings)]

mod common;

use std::collections::BTreeMap;

use common::{check, check_fails_on, error_of, is_zero};
use korvu::test::Call as C;
use korvu::Serializer;
use korvu_derive::Serialize;

fn str(s: &str) -> C {
    C::Str(s.to_owned())
}

fn entry(k: &str) -> C {
    C::Entry(k.to_owned())
}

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
        &[
            C::TupleVariant("E", 3, "tuple", 2),
            C::Element,
            C::U8(1),
            C::Element,
            C::U8(3),
            C::End,
        ],
    );
    check(
        &E::Tuple(1, 2, 0),
        &[
            C::TupleVariant("E", 3, "tuple", 1),
            C::Element,
            C::U8(1),
            C::End,
        ],
    );
    check(
        &E::Struct { a: 1, b: 0 },
        &[
            C::StructVariant("E", 4, "Braced", 1),
            C::Field("A"),
            C::U8(1),
            C::SkipField("B"),
            C::End,
        ],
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

    check(
        &E::Unit,
        &[C::Struct("E", 1), C::Field("type"), str("Unit"), C::End],
    );
    // The newtype's own struct gets the tag as its first field.
    check(
        &E::Newtype(Inner { x: 1 }),
        &[
            C::Struct("Inner", 2),
            C::Field("type"),
            str("Newtype"),
            C::Field("x"),
            C::U8(1),
            C::End,
        ],
    );
    let mut m = BTreeMap::new();
    m.insert("k".to_owned(), 2);
    check(
        &E::Map(m),
        &[
            C::Map(Some(2)),
            entry("type"),
            str("map"),
            entry("k"),
            C::U8(2),
            C::End,
        ],
    );
    check(
        &E::Struct { a: 1, b: 0 },
        &[
            C::Struct("E", 2),
            C::Field("type"),
            str("Struct"),
            C::Field("a"),
            C::U8(1),
            C::SkipField("b"),
            C::End,
        ],
    );
    check(
        &E::NoFields {},
        &[C::Struct("E", 1), C::Field("type"), str("NoFields"), C::End],
    );
    // A value that cannot carry a tag: the error names the enum and the variant as written.
    assert_eq!(
        error_of(&E::r#match(3)),
        "cannot serialize tagged newtype variant E::r#match containing a u8"
    );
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
        &[C::Struct("E", 1), C::Field("t"), str("Unit"), C::End],
    );
    check(
        &E::Newtype(1),
        &[
            C::Struct("E", 2),
            C::Field("t"),
            str("Newtype"),
            C::Field("c"),
            C::U8(1),
            C::End,
        ],
    );
    check(
        &E::Tuple(1, 2, 3),
        &[
            C::Struct("E", 2),
            C::Field("t"),
            str("Tuple"),
            C::Field("c"),
            C::Tuple(2),
            C::Element,
            C::U8(1),
            C::Element,
            C::U8(3),
            C::End,
            C::End,
        ],
    );
    // The content struct is named after the variant.
    check(
        &E::Struct { a: 1 },
        &[
            C::Struct("E", 2),
            C::Field("t"),
            str("S"),
            C::Field("c"),
            C::Struct("S", 1),
            C::Field("a"),
            C::U8(1),
            C::End,
            C::End,
        ],
    );
    check(
        &Kebab::TwoWords { field_name: 1 },
        &[
            C::Struct("Kebab", 2),
            C::Field("t"),
            str("two-words"),
            C::Field("c"),
            C::Struct("two-words", 1),
            C::Field("field_name"),
            C::U8(1),
            C::End,
            C::End,
        ],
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
        &[
            C::Tuple(2),
            C::Element,
            C::U8(1),
            C::Element,
            C::U8(2),
            C::End,
        ],
    );
    // The plain struct is named after the enum.
    check(
        &E::Struct { a: 1 },
        &[C::Struct("E", 1), C::Field("a"), C::U8(1), C::End],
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
        vec![
            C::Struct("Point", 2),
            C::Field("t"),
            str(variant),
            C::Field("x"),
            C::U8(4),
            C::End,
        ]
    };
    check(&Int::P { x: 4 }, &tagged_point("P"));
    check(&Int::Field(4), &tagged_point("Field"));
    check(
        &Adj::Two(1, "x".into()),
        &[
            C::Struct("Adj", 2),
            C::Field("t"),
            str("Two"),
            C::Field("c"),
            str("1:x"),
            C::End,
        ],
    );
    check(
        &Adj::Unit,
        &[
            C::Struct("Adj", 2),
            C::Field("t"),
            str("Unit"),
            C::Field("c"),
            str("nothing"),
            C::End,
        ],
    );
    check(
        &Adj::Field(5),
        &[
            C::Struct("Adj", 2),
            C::Field("t"),
            str("Field"),
            C::Field("c"),
            str("#5"),
            C::End,
        ],
    );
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

    let body = [
        C::Map(None),
        entry("a"),
        C::U8(1),
        entry("y"),
        C::U8(2),
        C::End,
    ];
    let extra = || Extra { y: 2, z: 0 };
    let mut ext = vec![C::NewtypeVariant("Ext", 0, "V")];
    ext.extend_from_slice(&body);
    check(
        &Ext::V {
            a: 1,
            extra: extra(),
        },
        &ext,
    );

    check(
        &Int::V {
            a: 1,
            extra: extra(),
        },
        &[
            C::Map(None),
            entry("t"),
            str("V"),
            entry("a"),
            C::U8(1),
            entry("y"),
            C::U8(2),
            C::End,
        ],
    );
    check(
        &Int::OnlySkipped { extra: extra() },
        &[C::Map(None), entry("t"), str("OnlySkipped"), C::End],
    );

    let mut adj = vec![C::Struct("Adj", 2), C::Field("t"), str("V"), C::Field("c")];
    adj.extend_from_slice(&body);
    adj.push(C::End);
    check(
        &Adj::V {
            a: 1,
            extra: extra(),
        },
        &adj,
    );

    check(
        &Unt::V {
            a: 1,
            extra: extra(),
        },
        &body,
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
        &[
            C::Struct("Adj", 2),
            C::Field("t"),
            str("Pair"),
            C::Field("c"),
            C::Tuple(2),
            C::Element,
            str("p"),
            C::Element,
            C::U8(1),
            C::End,
            C::End,
        ],
    );
    let array: Adj<u8, 1> = Adj::Array { items: [7] };
    check(
        &array,
        &[
            C::Struct("Adj", 2),
            C::Field("t"),
            str("Array"),
            C::Field("c"),
            C::Struct("Array", 1),
            C::Field("items"),
            C::Tuple(1),
            C::Element,
            C::U8(7),
            C::End,
            C::End,
            C::End,
        ],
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
            C::NewtypeVariant("Ext", 0, "Flat"),
            C::Map(None),
            entry("name"),
            str("n"),
            entry("s"),
            C::U8(1),
            C::End,
        ],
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
    check(
        &drawing(other::Shape::Rect { w: 1, h: 2 }),
        &[
            C::Struct("Drawing", 1),
            C::Field("shape"),
            C::Struct("ShapeDef", 3),
            C::Field("kind"),
            str("Rect"),
            C::Field("w"),
            C::U32(1),
            C::Field("h"),
            C::U32(2),
            C::End,
            C::End,
        ],
    );
    check(
        &drawing(other::Shape::Dot),
        &[
            C::Struct("Drawing", 1),
            C::Field("shape"),
            C::Struct("ShapeDef", 1),
            C::Field("kind"),
            str("Dot"),
            C::End,
            C::End,
        ],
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
        &[
            C::StructVariant("enum", 1, "line\nbreak \"quoted\"", 1),
            C::Field("in"),
            C::U8(1),
            C::End,
        ],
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
