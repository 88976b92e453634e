//! Definitions whose generated `Serialize` code once failed to compile or warned: `Self` in field
//! types copied into the local helper types, a transparent remote field read through its getter,
//! and field names the lints flag in the helpers' bindings. Each is serialized and compared with
//! the same definition written without the fault.
#![deny(warnings)]

mod common;

use std::collections::BTreeMap;

use common::check;
use korvu::ser::SerializeTuple;
use korvu::test::calls;
use korvu::{Serialize, Serializer};
use korvu_derive::Serialize;

/// Serializes `value` and `plain`, its definition written without the fault (renamed to the same
/// name), and compares the calls they make.
#[track_caller]
fn same_as<A: Serialize, B: Serialize>(value: &A, plain: &B) {
    let expected = calls(plain).unwrap_or_else(|e| panic!("serializing failed: {}", e));
    check(value, &expected);
}

// The runtime stand-in has no impl for `Vec`: its elements are written as a tuple.
fn each<T: Serialize, S: Serializer>(v: &Vec<T>, s: S) -> Result<S::Ok, S::Error> {
    let mut tuple = s.serialize_tuple(v.len())?;
    for e in v {
        tuple.serialize_element(e)?;
    }
    tuple.end()
}

fn or_unit<T: Serialize, S: Serializer>(v: &Option<T>, s: S) -> Result<S::Ok, S::Error> {
    match v {
        Some(v) => v.serialize(s),
        None => s.serialize_unit(),
    }
}

fn as_is<T: Serialize, S: Serializer>(v: &T, s: S) -> Result<S::Ok, S::Error> {
    v.serialize(s)
}

// A variant's function: its two fields as a pair.
fn cons<A: Serialize, B: Serialize, S: Serializer>(a: &A, b: &B, s: S) -> Result<S::Ok, S::Error> {
    (a, b).serialize(s)
}

// A bare `Self::Assoc` is refused in a type definition, so the field types name it qualified.
pub trait Has {
    type Assoc;
}

// Each definition of the `Self` tests is written twice by one macro: with `Self` (`$me`), and as
// the plain definition with the type's own name in its place, renamed to the same name.

macro_rules! node {
    ($name:ident, $me:ident, $rename:tt) => {
        #[derive(Serialize)]
        #[korvu(rename = $rename)]
        struct $name {
            v: u8,
            #[korvu(serialize_with = "or_unit")]
            next: Option<Box<$me>>,
            #[korvu(serialize_with = "as_is")]
            a: <$me as Has>::Assoc,
        }
        impl Has for $name {
            type Assoc = u8;
        }
    };
}

macro_rules! tree_struct {
    ($name:ident, [$($me:tt)+], $rename:tt) => {
        #[derive(Serialize)]
        #[korvu(rename = $rename)]
        struct $name<T> {
            value: T,
            #[korvu(serialize_with = "each")]
            kids: Vec<$($me)+>,
        }
    };
}

macro_rules! list {
    ($name:ident, $me:ident, $rename:tt) => {
        #[derive(Serialize)]
        #[korvu(rename = $rename)]
        enum $name {
            Nil,
            #[korvu(serialize_with = "cons")]
            Cons(u8, Box<$me>),
        }
    };
}

#[test]
fn self_in_serialize_with_wrappers() {
    node!(Node, Self, "Node");
    node!(PlainNode, PlainNode, "Node");
    tree_struct!(Tree, [Self], "Tree");
    tree_struct!(PlainTree, [PlainTree<T>], "Tree");
    list!(List, Self, "List");
    list!(PlainList, PlainList, "List");

    same_as(
        &Node {
            v: 1,
            next: Some(Box::new(Node {
                v: 2,
                next: None,
                a: 3,
            })),
            a: 4,
        },
        &PlainNode {
            v: 1,
            next: Some(Box::new(PlainNode {
                v: 2,
                next: None,
                a: 3,
            })),
            a: 4,
        },
    );

    let tree = |kids| Tree { value: 'x', kids };
    let plain_tree = |kids| PlainTree { value: 'x', kids };
    same_as(
        &tree(vec![tree(vec![]), tree(vec![tree(vec![])])]),
        &plain_tree(vec![
            plain_tree(vec![]),
            plain_tree(vec![plain_tree(vec![])]),
        ]),
    );

    same_as(
        &List::Cons(1, Box::new(List::Cons(2, Box::new(List::Nil)))),
        &PlainList::Cons(1, Box::new(PlainList::Cons(2, Box::new(PlainList::Nil)))),
    );
}

macro_rules! expr {
    ($name:ident, $me:ident, $rename:tt) => {
        #[derive(Serialize)]
        #[korvu(tag = "t", content = "c", rename = $rename)]
        enum $name {
            Lit(u8),
            Add(Box<$me>, Box<$me>),
            Neg {
                e: Box<$me>,
            },
            // The variant's wrapper sits inside the adjacent one.
            #[korvu(serialize_with = "cons")]
            Pair(u8, Box<$me>),
            Assoc {
                a: <$me as Has>::Assoc,
            },
        }
        impl Has for $name {
            type Assoc = u8;
        }
    };
}

macro_rules! tree_adjacent {
    ($name:ident, [$($me:tt)+], $rename:tt) => {
        #[derive(Serialize)]
        #[korvu(tag = "t", content = "c", rename = $rename)]
        enum $name<T> {
            Leaf(T),
            Node {
                #[korvu(serialize_with = "each")]
                kids: Vec<$($me)+>,
            },
        }
    };
}

#[test]
fn self_in_adjacently_tagged_contents() {
    expr!(Expr, Self, "Expr");
    expr!(PlainExpr, PlainExpr, "Expr");
    tree_adjacent!(Tree, [Self], "Tree");
    tree_adjacent!(PlainTree, [PlainTree<T>], "Tree");

    use Expr::*;
    let expr = Add(
        Box::new(Neg {
            e: Box::new(Lit(1)),
        }),
        Box::new(Pair(2, Box::new(Assoc { a: 3 }))),
    );
    let plain = PlainExpr::Add(
        Box::new(PlainExpr::Neg {
            e: Box::new(PlainExpr::Lit(1)),
        }),
        Box::new(PlainExpr::Pair(2, Box::new(PlainExpr::Assoc { a: 3 }))),
    );
    same_as(&expr, &plain);

    same_as(
        &Tree::Node {
            kids: vec![Tree::Leaf(1u8), Tree::Node { kids: vec![] }],
        },
        &PlainTree::Node {
            kids: vec![PlainTree::Leaf(1u8), PlainTree::Node { kids: vec![] }],
        },
    );
}

macro_rules! tree_flatten {
    ($name:ident, [$($me:tt)+], $rename:tt) => {
        #[derive(Serialize)]
        #[korvu(rename = $rename)]
        enum $name<T> {
            Node {
                #[korvu(serialize_with = "each")]
                kids: Vec<$($me)+>,
                up: Option<Box<$($me)+>>,
                a: <$($me)+ as Has>::Assoc,
                #[korvu(flatten)]
                extra: BTreeMap<String, T>,
            },
        }
        impl<T> Has for $name<T> {
            type Assoc = u8;
        }
    };
}

#[test]
fn self_in_flattened_struct_variants() {
    tree_flatten!(Tree, [Self], "Tree");
    tree_flatten!(PlainTree, [PlainTree<T>], "Tree");

    let extra = |v| {
        let mut m = BTreeMap::new();
        m.insert("k".to_owned(), v);
        m
    };
    let tree = |kids, up, v| Tree::Node {
        kids,
        up,
        a: v,
        extra: extra(v),
    };
    let plain = |kids, up, v| PlainTree::Node {
        kids,
        up,
        a: v,
        extra: extra(v),
    };
    same_as(
        &tree(
            vec![tree(vec![], None, 1)],
            Some(Box::new(tree(vec![], None, 2))),
            3,
        ),
        &plain(
            vec![plain(vec![], None, 1)],
            Some(Box::new(plain(vec![], None, 2))),
            3,
        ),
    );
}

mod theirs {
    // A type of another crate: its field is private and read through a getter.
    pub struct Hidden {
        value: String,
    }
    impl Hidden {
        pub fn new(value: &str) -> Self {
            Hidden {
                value: value.to_owned(),
            }
        }
        pub fn value(&self) -> String {
            self.value.clone()
        }
    }

    pub struct Open {
        pub value: String,
    }
}

#[derive(Serialize)]
#[korvu(transparent, remote = "theirs::Hidden")]
struct HiddenDef {
    #[korvu(getter = "theirs::Hidden::value")]
    value: String,
}

#[derive(Serialize)]
#[korvu(transparent, remote = "theirs::Open")]
struct OpenDef {
    value: String,
}

#[test]
fn transparent_remote_reads_through_its_getter_or_in_place() {
    #[derive(Serialize)]
    struct Uses {
        #[korvu(serialize_with = "HiddenDef::serialize")]
        hidden: theirs::Hidden,
        #[korvu(serialize_with = "OpenDef::serialize")]
        open: theirs::Open,
    }
    #[derive(Serialize)]
    #[korvu(transparent)]
    struct Local {
        value: String,
    }
    #[derive(Serialize)]
    #[korvu(rename = "Uses")]
    struct PlainUses {
        hidden: Local,
        open: Local,
    }
    let local = |value: &str| Local {
        value: value.to_owned(),
    };
    same_as(
        &Uses {
            hidden: theirs::Hidden::new("h"),
            open: theirs::Open {
                value: "o".to_owned(),
            },
        },
        &PlainUses {
            hidden: local("h"),
            open: local("o"),
        },
    );
}

#[test]
fn field_names_the_lints_flag_and_skipped_fields_in_helpers() {
    // The user's `allow` covers their own definition; the helpers' bindings carry their own.
    #[derive(Serialize)]
    #[korvu(tag = "t", content = "c")]
    #[allow(non_snake_case)]
    enum Adj {
        V {
            a__b: u8,
            HTTP: u8,
            #[korvu(skip)]
            skipped: u8,
        },
    }
    #[derive(Serialize)]
    #[korvu(tag = "t", content = "c", rename = "Adj")]
    enum PlainAdj {
        V {
            #[korvu(rename = "a__b")]
            a_b: u8,
            #[korvu(rename = "HTTP")]
            http: u8,
        },
    }

    #[derive(Serialize)]
    #[allow(non_snake_case)]
    enum Flat {
        V {
            a__b: u8,
            HTTP: u8,
            #[korvu(skip)]
            skipped: u8,
            #[korvu(flatten)]
            m: BTreeMap<String, u8>,
        },
    }
    #[derive(Serialize)]
    #[korvu(rename = "Flat")]
    enum PlainFlat {
        V {
            #[korvu(rename = "a__b")]
            a_b: u8,
            #[korvu(rename = "HTTP")]
            http: u8,
            #[korvu(flatten)]
            m: BTreeMap<String, u8>,
        },
    }

    same_as(
        &Adj::V {
            a__b: 1,
            HTTP: 2,
            skipped: 3,
        },
        &PlainAdj::V { a_b: 1, http: 2 },
    );
    let m = || {
        let mut m = BTreeMap::new();
        m.insert("k".to_owned(), 4);
        m
    };
    same_as(
        &Flat::V {
            a__b: 1,
            HTTP: 2,
            skipped: 3,
            m: m(),
        },
        &PlainFlat::V {
            a_b: 1,
            http: 2,
            m: m(),
        },
    );
}
