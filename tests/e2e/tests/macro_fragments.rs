//! Definitions written by `macro_rules!`. The compiler hands most fragments (`meta`, `vis`,
//! `literal`, `expr`, `lifetime`, `ty`, `path`) to a derive inside invisible groups; each row
//! defines a type through a macro and again written out by hand, and the same value of each must
//! make the same calls on the recording format.
#![deny(warnings)]

mod common;

use common::check;
use korvu::test::calls;

/// The derives under test, for every definition here. It passes its tokens on as token trees,
/// which the compiler hands over unwrapped: a definition written in it is written out by hand,
/// and the fragments of a row's macro still arrive in their groups.
macro_rules! derived {
    ($($item:tt)*) => {
        #[derive(korvu_derive::Serialize)]
        $($item)*
    };
}

/// Defines the type through the row's macro and by hand, each in a block of its own, and checks
/// that `value` makes the same calls with either definition.
macro_rules! same {
    (by_macro { $($m:tt)* } by_hand { $($h:tt)* } value $value:expr) => {{
        let by_hand = {
            $($h)*
            calls(&$value).unwrap()
        };
        {
            $($m)*
            check(&$value, &by_hand);
        }
    }};
}

#[test]
fn meta_on_the_item() {
    macro_rules! newtype {
        ($(#[$a:meta])* $n:ident) => {
            derived! { $(#[$a])* pub struct $n(pub String); }
        };
    }
    same! {
        by_macro { newtype!(#[doc = "An id."] #[korvu(rename = "Ident")] Id); }
        by_hand { derived! { #[doc = "An id."] #[korvu(rename = "Ident")] pub struct Id(pub String); } }
        value Id("x".into())
    }
    same! {
        by_macro { newtype!(#[korvu(transparent)] Name); }
        by_hand { derived! { #[korvu(transparent)] pub struct Name(pub String); } }
        value Name("x".into())
    }
}

#[test]
fn meta_on_a_variant_and_expr_as_a_discriminant() {
    macro_rules! choice {
        ($n:ident { $($(#[$va:meta])* $v:ident = $d:expr),* }) => {
            derived! { pub enum $n { $($(#[$va])* $v = $d),* } }
        };
    }
    for pick in 0..2 {
        same! {
            by_macro {
                choice!(Choice { #[korvu(rename = "yes")] Yes = 1 + 1, #[doc = "No."] #[korvu(rename = "no")] No = 7 });
            }
            by_hand {
                derived! {
                    pub enum Choice { #[korvu(rename = "yes")] Yes = 1 + 1, #[doc = "No."] #[korvu(rename = "no")] No = 7 }
                }
            }
            value if pick == 0 { Choice::Yes } else { Choice::No }
        }
    }
}

#[test]
fn meta_on_a_field() {
    macro_rules! record {
        ($n:ident { $($(#[$fa:meta])* $f:ident: $t:ty),* }) => {
            derived! { pub struct $n { $($(#[$fa])* pub $f: $t),* } }
        };
    }
    same! {
        by_macro {
            record!(Record {
                #[korvu(rename = "ID")] id: u32,
                #[doc = "A note."] #[korvu(skip_serializing_if = "Option::is_none")] note: Option<String>
            });
        }
        by_hand {
            derived! {
                pub struct Record {
                    #[korvu(rename = "ID")] pub id: u32,
                    #[doc = "A note."] #[korvu(skip_serializing_if = "Option::is_none")] pub note: Option<String>
                }
            }
        }
        value Record { id: 7, note: None }
    }
}

#[test]
fn vis_on_the_item_and_on_fields() {
    macro_rules! visible {
        ($v:vis $n:ident { $fv:vis $a:ident, $b:ident }) => {
            derived! { #[korvu(rename_all = "camelCase")] $v struct $n { $fv $a: u8, $fv $b: u8 } }
        };
    }
    macro_rules! visible_tuple {
        ($v:vis $n:ident($fv:vis $t:ty, $gv:vis $u:ty)) => {
            derived! { $v struct $n($fv $t, $gv $u); }
        };
    }
    same! {
        by_macro { visible!(Hidden { first_name, last_name }); }
        by_hand { derived! { #[korvu(rename_all = "camelCase")] struct Hidden { first_name: u8, last_name: u8 } } }
        value Hidden { first_name: 1, last_name: 2 }
    }
    same! {
        by_macro { visible!(pub(crate) Shared { pub(crate) first_name, last_name }); }
        by_hand {
            derived! {
                #[korvu(rename_all = "camelCase")] pub(crate) struct Shared { pub(crate) first_name: u8, pub(crate) last_name: u8 }
            }
        }
        value Shared { first_name: 1, last_name: 2 }
    }
    // In a tuple struct a group before the type is a visibility only when it holds one.
    same! {
        by_macro { visible_tuple!(pub(crate) Pair(pub(crate) u8, u16)); }
        by_hand { derived! { pub(crate) struct Pair(pub(crate) u8, u16); } }
        value Pair(1, 2)
    }
}

#[test]
fn literal_and_expr_as_keyword_values() {
    macro_rules! named {
        ($n:ident, $s:literal, $tag:expr, $f:expr) => {
            derived! { #[korvu(rename = $s, tag = $tag)] pub struct $n { #[korvu(rename = $f)] pub x: u8 } }
        };
    }
    same! {
        by_macro { named!(Named, "renamed", "kind", "ex"); }
        by_hand { derived! { #[korvu(rename = "renamed", tag = "kind")] pub struct Named { #[korvu(rename = "ex")] pub x: u8 } } }
        value Named { x: 1 }
    }
}

#[test]
fn lifetime_as_a_parameter_and_in_field_types() {
    macro_rules! borrowed {
        ($v:vis $n:ident, $l:lifetime, $s:literal) => {
            derived! {
                $v struct $n<$l, T: $l> where T: $l {
                    #[korvu(rename = $s)] $v x: &$l str,
                    $v y: Option<&$l T>,
                }
            }
        };
    }
    same! {
        by_macro { borrowed!(pub Borrowed, 'a, "renamed"); }
        by_hand {
            derived! {
                pub struct Borrowed<'a, T: 'a> where T: 'a {
                    #[korvu(rename = "renamed")] pub x: &'a str,
                    pub y: Option<&'a T>,
                }
            }
        }
        value Borrowed { x: "s", y: Some(&3u8) }
    }
}

/// A type that takes a const argument, given as an `expr` fragment.
type Bytes<const N: usize> = [u8; N];

#[test]
fn ty_path_ident_and_tt() {
    macro_rules! typed {
        ($n:ident, $t:ty, $bound:path, $p:path, $f:ident, $tt:tt, $len:expr) => {
            derived! {
                pub struct $n<T: $bound> where T: $bound {
                    pub $f: $t,
                    pub list: Option<$t>,
                    pub text: $p,
                    pub other: $tt,
                    pub bytes: Bytes<$len>,
                    pub t: T,
                }
            }
        };
    }
    same! {
        by_macro { typed!(Typed, u16, Clone, std::string::String, amount, u8, { 1 + 1 }); }
        by_hand {
            derived! {
                pub struct Typed<T: Clone> where T: Clone {
                    pub amount: u16,
                    pub list: Option<u16>,
                    pub text: std::string::String,
                    pub other: u8,
                    pub bytes: Bytes<{ 1 + 1 }>,
                    pub t: T,
                }
            }
        }
        value Typed { amount: 1, list: Some(2), text: "t".into(), other: 3, bytes: [4, 5], t: 6u8 }
    }
}
