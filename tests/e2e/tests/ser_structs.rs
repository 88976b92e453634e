//! `#[derive(Serialize)]` on structs, compiled by the real compiler and run against the
//! recording format of the runtime stand-in.
#![deny(warnings)]

mod common;

use std::collections::BTreeMap;
use std::marker::PhantomData;

use common::{check, check_fails_on, entry, is_zero, open, str};
use korvu::test::Call as C;
use korvu::{Serialize, Serializer};
use korvu_derive::Serialize;

#[test]
fn unit_and_newtype_structs() {
    #[derive(Serialize)]
    struct Unit;
    #[derive(Serialize)]
    #[korvu(rename = "Renamed")]
    struct UnitR;
    #[derive(Serialize)]
    struct Meters(u32);
    // A newtype always writes its one field: its skip attributes are not consulted.
    #[derive(Serialize)]
    struct Always(#[korvu(skip_serializing_if = "is_zero")] u8);

    check(&Unit, &[C::UnitStruct("Unit")]);
    check(&UnitR, &[C::UnitStruct("Renamed")]);
    check(&Meters(5), &[C::NewtypeStruct("Meters"), C::U32(5)]);
    check(&Always(0), &[C::NewtypeStruct("Always"), C::U8(0)]);
}

#[test]
fn tuple_struct_counts_its_length_at_run_time() {
    // Skipped fields are never read, in the user's code as in the generated one.
    #[derive(Serialize)]
    #[allow(dead_code)]
    struct T(
        u8,
        #[korvu(skip_serializing)] u8,
        #[korvu(skip_serializing_if = "is_zero")] u8,
        u8,
    );
    #[derive(Serialize)]
    struct Empty();
    #[derive(Serialize)]
    #[allow(dead_code)]
    struct AllSkipped(#[korvu(skip_serializing)] u8, #[korvu(skip_serializing)] u8);

    check(
        &T(1, 2, 3, 4),
        &open(C::TupleStruct("T", 3))
            .elements([C::U8(1), C::U8(3), C::U8(4)])
            .end(),
    );
    check(
        &T(1, 2, 0, 4),
        &open(C::TupleStruct("T", 2))
            .elements([C::U8(1), C::U8(4)])
            .end(),
    );
    check(&Empty(), &open(C::TupleStruct("Empty", 0)).end());
    check(
        &AllSkipped(1, 2),
        &open(C::TupleStruct("AllSkipped", 0)).end(),
    );
}

#[test]
fn braced_struct_with_renames_and_skips() {
    #[derive(Serialize)]
    #[korvu(rename_all = "camelCase")]
    struct Person {
        first_name: String,
        #[korvu(rename = "LAST")]
        last_name: String,
        #[korvu(rename(serialize = "years"))]
        age_in_years: u8,
        #[korvu(skip_serializing)]
        _secret_code: u8,
        #[korvu(skip_serializing_if = "Option::is_none")]
        nick_name: Option<String>,
        // `skip` is `skip_serializing` too.
        #[korvu(skip)]
        _cache_slot: u8,
    }

    let mut p = Person {
        first_name: "Ada".into(),
        last_name: "Lovelace".into(),
        age_in_years: 36,
        _secret_code: 7,
        nick_name: None,
        _cache_slot: 0,
    };
    // `rename_all` renames the fields, never the container; an explicit rename wins over it; a
    // field skipped by its predicate is not counted and is announced with `skip_field`.
    let person = |len| {
        open(C::Struct("Person", len))
            .field("firstName", str("Ada"))
            .field("LAST", str("Lovelace"))
            .field("years", C::U8(36))
    };
    check(&p, &person(3).skip("nickName").end());
    p.nick_name = Some("Countess".into());
    check(
        &p,
        &person(4)
            .field("nickName", [C::Some, str("Countess")])
            .end(),
    );
}

#[test]
fn empty_and_fully_skipped_structs() {
    #[derive(Serialize)]
    struct Empty {}
    #[derive(Serialize)]
    struct Hidden {
        #[korvu(skip_serializing)]
        _a: u8,
    }
    check(&Empty {}, &open(C::Struct("Empty", 0)).end());
    check(&Hidden { _a: 1 }, &open(C::Struct("Hidden", 0)).end());
}

#[test]
fn internally_tagged_struct_writes_its_tag_first() {
    #[derive(Serialize)]
    #[korvu(tag = "type", rename = "point")]
    struct Point {
        x: i32,
    }
    #[derive(Serialize)]
    #[korvu(tag = "type")]
    struct OnlyTag {
        #[korvu(skip_serializing)]
        _x: i32,
    }
    check(
        &Point { x: -1 },
        &open(C::Struct("point", 2))
            .field("type", str("point"))
            .field("x", C::I32(-1))
            .end(),
    );
    check(
        &OnlyTag { _x: 1 },
        &open(C::Struct("OnlyTag", 1))
            .field("type", str("OnlyTag"))
            .end(),
    );
}

// A `serialize_with` function gets the field by reference first and the serializer last.
fn as_text<S: Serializer>(v: &u8, s: S) -> Result<S::Ok, S::Error> {
    s.serialize_str(&format!("#{}", v))
}

#[test]
fn serialize_with_on_fields() {
    #[derive(Serialize)]
    struct W {
        #[korvu(serialize_with = "as_text")]
        a: u8,
        // The predicate sees the field itself, the write sees the wrapper.
        #[korvu(serialize_with = "as_text", skip_serializing_if = "is_zero")]
        b: u8,
    }
    #[derive(Serialize)]
    struct N(#[korvu(serialize_with = "as_text")] u8);
    #[derive(Serialize)]
    struct T(u8, #[korvu(serialize_with = "as_text")] u8);

    check(
        &W { a: 1, b: 2 },
        &open(C::Struct("W", 2))
            .field("a", str("#1"))
            .field("b", str("#2"))
            .end(),
    );
    check(
        &W { a: 1, b: 0 },
        &open(C::Struct("W", 1))
            .field("a", str("#1"))
            .skip("b")
            .end(),
    );
    check(&N(3), &[C::NewtypeStruct("N"), str("#3")]);
    check(
        &T(1, 2),
        &open(C::TupleStruct("T", 2))
            .elements([C::U8(1), str("#2")])
            .end(),
    );
}

#[derive(Serialize)]
struct Inner {
    x: u8,
    #[korvu(skip_serializing_if = "is_zero")]
    y: u8,
}

#[test]
fn flatten_writes_a_map_of_unknown_length() {
    #[derive(Serialize)]
    struct Outer {
        id: u8,
        #[korvu(flatten)]
        inner: Inner,
        #[korvu(flatten)]
        extra: BTreeMap<String, u8>,
        #[korvu(flatten)]
        maybe: Option<Inner>,
        // Under a map a skipped field is left out silently.
        #[korvu(skip_serializing_if = "is_zero")]
        last: u8,
    }

    let mut extra = BTreeMap::new();
    extra.insert("k".to_owned(), 9);
    check(
        &Outer {
            id: 1,
            inner: Inner { x: 2, y: 0 },
            extra,
            maybe: None,
            last: 0,
        },
        &open(C::Map(None))
            .entry("id", C::U8(1))
            .entry("x", C::U8(2))
            .entry("k", C::U8(9))
            .end(),
    );
    check(
        &Outer {
            id: 1,
            inner: Inner { x: 2, y: 3 },
            extra: BTreeMap::new(),
            maybe: Some(Inner { x: 4, y: 0 }),
            last: 5,
        },
        &open(C::Map(None))
            .entry("id", C::U8(1))
            .entry("x", C::U8(2))
            .entry("y", C::U8(3))
            .entry("x", C::U8(4))
            .entry("last", C::U8(5))
            .end(),
    );
}

#[test]
fn flatten_with_tag_writes_the_tag_entry_first() {
    #[derive(Serialize)]
    #[korvu(tag = "kind")]
    struct Tagged {
        #[korvu(flatten)]
        inner: Inner,
    }
    check(
        &Tagged {
            inner: Inner { x: 1, y: 0 },
        },
        &open(C::Map(None))
            .entry("kind", str("Tagged"))
            .entry("x", C::U8(1))
            .end(),
    );
}

#[test]
fn transparent_writes_the_one_field_alone() {
    #[derive(Serialize)]
    #[korvu(transparent)]
    struct Id<T> {
        value: u64,
        marker: PhantomData<T>,
    }
    #[derive(Serialize)]
    #[korvu(transparent)]
    struct Text(#[korvu(serialize_with = "as_text")] u8);
    #[derive(Serialize)]
    #[korvu(transparent)]
    struct Skipping {
        #[korvu(skip_serializing)]
        _cache: u8,
        inner: Inner,
    }

    // `T` is used only in `PhantomData`, so no bound is asked of it.
    struct NotSerialize;
    check(
        &Id::<NotSerialize> {
            value: 7,
            marker: PhantomData,
        },
        &[C::U64(7)],
    );
    check(&Text(4), &[str("#4")]);
    check(
        &Skipping {
            _cache: 0,
            inner: Inner { x: 1, y: 2 },
        },
        &open(C::Struct("Inner", 2))
            .field("x", C::U8(1))
            .field("y", C::U8(2))
            .end(),
    );
}

#[test]
fn into_serializes_the_converted_value() {
    #[derive(Clone, Serialize)]
    #[korvu(into = "u16")]
    struct Celsius(u8);
    impl From<Celsius> for u16 {
        fn from(c: Celsius) -> u16 {
            u16::from(c.0) * 10
        }
    }
    #[derive(Clone, Serialize)]
    #[korvu(into = "(u8, u8)")]
    #[allow(dead_code)]
    enum Pair {
        Left(u8),
        Right(u8),
    }
    impl From<Pair> for (u8, u8) {
        fn from(p: Pair) -> (u8, u8) {
            match p {
                Pair::Left(v) => (v, 0),
                Pair::Right(v) => (0, v),
            }
        }
    }
    check(&Celsius(3), &[C::U16(30)]);
    check(
        &Pair::Right(2),
        &open(C::Tuple(2)).elements([C::U8(0), C::U8(2)]).end(),
    );
}

mod other {
    // A type of another crate: private fields, read through getters.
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

    pub struct Rect {
        pub w: u32,
        pub h: u32,
    }

    pub struct Pos(pub i32, pub i32);

    #[repr(packed)]
    pub struct Packed {
        pub a: u8,
        pub b: u32,
    }
}

#[derive(Serialize)]
#[korvu(remote = "other::Duration")]
struct DurationDef {
    #[korvu(getter = "other::Duration::secs")]
    secs: u64,
    #[korvu(getter = "other::Duration::nanos", rename = "ns")]
    nanos: u32,
}

#[derive(Serialize)]
#[korvu(remote = "other::Rect")]
struct RectDef {
    w: u32,
    #[korvu(skip_serializing_if = "is_zero32")]
    h: u32,
}

fn is_zero32(v: &u32) -> bool {
    *v == 0
}

// The pretend-used code covers named fields only, so the fields of a remote tuple struct's local
// definition are never read.
#[derive(Serialize)]
#[korvu(remote = "other::Pos")]
#[allow(dead_code)]
struct PosDef(i32, i32);

// The local definition of a packed remote type is packed too; its fields are copied out.
#[derive(Serialize)]
#[korvu(remote = "other::Packed")]
#[repr(packed)]
struct PackedDef {
    a: u8,
    b: u32,
}

#[test]
fn remote_derives_through_serialize_with() {
    #[derive(Serialize)]
    struct Uses {
        #[korvu(serialize_with = "DurationDef::serialize")]
        timeout: other::Duration,
        #[korvu(serialize_with = "RectDef::serialize")]
        rect: other::Rect,
        #[korvu(serialize_with = "PosDef::serialize")]
        pos: other::Pos,
        #[korvu(serialize_with = "PackedDef::serialize")]
        packed: other::Packed,
    }
    check(
        &Uses {
            timeout: other::Duration::new(3, 500),
            rect: other::Rect { w: 4, h: 0 },
            pos: other::Pos(-1, 2),
            packed: other::Packed { a: 1, b: 2 },
        },
        &open(C::Struct("Uses", 4))
            .field(
                "timeout",
                open(C::Struct("DurationDef", 2))
                    .field("secs", C::U64(3))
                    .field("ns", C::U32(500))
                    .end(),
            )
            .field(
                "rect",
                open(C::Struct("RectDef", 1))
                    .field("w", C::U32(4))
                    .skip("h")
                    .end(),
            )
            .field(
                "pos",
                open(C::TupleStruct("PosDef", 2))
                    .elements([C::I32(-1), C::I32(2)])
                    .end(),
            )
            .field(
                "packed",
                open(C::Struct("PackedDef", 2))
                    .field("a", C::U8(1))
                    .field("b", C::U32(2))
                    .end(),
            )
            .end(),
    );
}

#[test]
fn packed_struct_copies_its_fields_out() {
    #[derive(Serialize)]
    #[repr(C, packed)]
    struct P {
        a: u8,
        b: u64,
    }
    #[derive(Serialize)]
    #[repr(packed(2))]
    struct T(u8, u32);
    check(
        &P { a: 1, b: 2 },
        &open(C::Struct("P", 2))
            .field("a", C::U8(1))
            .field("b", C::U64(2))
            .end(),
    );
    check(
        &T(1, 2),
        &open(C::TupleStruct("T", 2))
            .elements([C::U8(1), C::U32(2)])
            .end(),
    );
}

#[test]
fn generic_structs() {
    struct NotSerialize;

    #[derive(Serialize)]
    struct G<'a, T: 'a + ?Sized, U, const N: usize>
    where
        U: Copy,
    {
        borrowed: &'a T,
        copied: U,
        array: [u8; N],
    }
    // A parameter used only in skipped fields gets no bound, and a default is dropped.
    #[derive(Serialize)]
    struct Skips<T, D = u8> {
        #[korvu(skip_serializing)]
        _hidden: Option<T>,
        shown: D,
    }
    // Bounds on associated types are inferred too.
    trait HasId {
        type Id;
    }
    impl HasId for u8 {
        type Id = u16;
    }
    #[derive(Serialize)]
    struct Assoc<T: HasId> {
        id: T::Id,
    }

    check(
        &G::<str, u8, 2> {
            borrowed: "b",
            copied: 1,
            array: [2, 3],
        },
        &open(C::Struct("G", 3))
            .field("borrowed", str("b"))
            .field("copied", C::U8(1))
            .field(
                "array",
                open(C::Tuple(2)).elements([C::U8(2), C::U8(3)]).end(),
            )
            .end(),
    );
    let s: Skips<NotSerialize> = Skips {
        _hidden: None,
        shown: 4,
    };
    check(
        &s,
        &open(C::Struct("Skips", 1)).field("shown", C::U8(4)).end(),
    );
    check(
        &Assoc::<u8> { id: 5 },
        &open(C::Struct("Assoc", 1)).field("id", C::U16(5)).end(),
    );
}

#[test]
fn container_bound_replaces_the_inferred_one() {
    #[derive(Serialize)]
    #[korvu(bound = "T: Serialize + Copy")]
    struct B<T> {
        t: T,
    }
    check(
        &B { t: 1u8 },
        &open(C::Struct("B", 1)).field("t", C::U8(1)).end(),
    );
}

#[test]
fn raw_identifiers_and_names_that_need_escaping() {
    #[derive(Serialize)]
    #[allow(non_camel_case_types)]
    struct r#struct {
        r#type: u8,
        #[korvu(rename = "quote \" backslash \\ tab \t newline \n nul \0 é ✓")]
        odd: u8,
    }
    #[derive(Serialize)]
    #[korvu(rename = "a \"b\"")]
    struct Quoted;

    check(
        &r#struct { r#type: 1, odd: 2 },
        &open(C::Struct("struct", 2))
            .field("type", C::U8(1))
            .field(
                "quote \" backslash \\ tab \t newline \n nul \0 é ✓",
                C::U8(2),
            )
            .end(),
    );
    check(&Quoted, &[C::UnitStruct("a \"b\"")]);
}

mod custom_path {
    // The runtime reached through a path of the user's own.
    pub mod rt {
        pub use korvu::*;
    }

    #[derive(korvu_derive::Serialize)]
    #[korvu(crate = "self::rt")]
    pub struct ViaPath {
        pub a: u8,
    }
}

#[test]
fn custom_runtime_path() {
    check(
        &custom_path::ViaPath { a: 1 },
        &open(C::Struct("ViaPath", 1)).field("a", C::U8(1)).end(),
    );
}

#[test]
fn an_error_mid_struct_stops_the_writes() {
    #[derive(Serialize)]
    struct Three {
        a: u8,
        b: u8,
        c: u8,
    }
    #[derive(Serialize)]
    struct Flat {
        a: u8,
        #[korvu(flatten)]
        inner: Inner,
        c: u8,
    }
    check_fails_on(
        &Three { a: 1, b: 2, c: 3 },
        C::U8(2),
        &[
            C::Struct("Three", 3),
            C::Field("a"),
            C::U8(1),
            C::Field("b"),
        ],
    );
    // An error inside a flattened field comes out of the enclosing map unchanged.
    check_fails_on(
        &Flat {
            a: 1,
            inner: Inner { x: 2, y: 3 },
            c: 4,
        },
        C::U8(3),
        &[
            C::Map(None),
            entry("a"),
            C::U8(1),
            entry("x"),
            C::U8(2),
            entry("y"),
        ],
    );
}
