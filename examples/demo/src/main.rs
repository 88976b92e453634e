//! Derives `Serialize` and `Deserialize` on a few types and shows, for each value, the calls it
//! makes to the recording format of the korvu stand-in (the exact sequence a real format would
//! receive), and then the value read back: from data in the stand-in's text notation, and for the
//! enums from the very data their calls wrote.

use std::fmt::Debug;

use korvu::test::{calls, from_text, from_value, listing, points_into, to_value};
use korvu::Serialize;
use korvu_derive::{Deserialize, Serialize};

/// Renamed fields: one by hand, the others by a case rule; one field left out when empty, and
/// taken as absent when the data lacks it.
#[derive(Serialize, Deserialize, Debug)]
#[korvu(rename_all = "camelCase")]
struct Account {
    user_name: String,
    #[korvu(rename = "e-mail")]
    email: String,
    #[korvu(skip_serializing_if = "Option::is_none")]
    display_name: Option<String>,
    // Never written, and never read: it takes its default. Nor does this demo read it.
    #[korvu(skip)]
    #[allow(dead_code)]
    password_hash: u64,
    // Read back as its default when the data lacks it.
    #[korvu(default = "default_quota")]
    quota: u32,
}

fn default_quota() -> u32 {
    100
}

/// The same shapes in two representations: the default, where the variant wraps its content...
#[derive(Serialize, Deserialize, Debug, PartialEq)]
enum Shape {
    Dot,
    Circle { radius: u32 },
    Line(i32, i32),
}

/// ...and internally tagged, where the variant's name is an entry of its content.
#[derive(Serialize, Deserialize, Debug, PartialEq)]
#[korvu(tag = "kind", rename_all = "lowercase")]
enum TaggedShape {
    Dot,
    Circle { radius: u32 },
}

#[derive(Serialize, Deserialize, Debug)]
struct Position {
    x: i32,
    y: i32,
}

/// A flattened field: its entries join the enclosing value, written as a map and read from the
/// entries no other field takes. The label is borrowed from the data it is read from.
#[derive(Serialize, Deserialize, Debug)]
struct Marker<'a> {
    label: &'a str,
    #[korvu(flatten)]
    position: Position,
}

fn show<T: Serialize>(title: &str, value: &T) {
    println!("{}:", title);
    match calls(value) {
        Ok(recorded) => {
            for line in listing(&recorded).lines() {
                println!("    {}", line);
            }
        }
        Err(e) => println!("    error: {}", e),
    }
}

/// Shows the calls of `value`, then reads a value back from the data those calls wrote.
fn show_and_read_back<T>(title: &str, value: &T)
where
    T: Serialize + korvu::Deserialize<'static> + Debug + PartialEq,
{
    show(title, value);
    match to_value(value).and_then(|data| from_value::<T>(&data)) {
        Ok(back) => println!("    read back: {:?}, the same: {}", back, back == *value),
        Err(e) => println!("    read back fails: {}", e),
    }
    println!();
}

fn read_back<'de, T: korvu::Deserialize<'de> + Debug>(text: &'de str) -> Option<T> {
    println!("    read from {}", text);
    match from_text::<T>(text) {
        Ok(value) => {
            println!("    gives {:?}", value);
            Some(value)
        }
        Err(e) => {
            println!("    fails: {}", e);
            None
        }
    }
}

fn main() {
    let account = Account {
        user_name: "ada".into(),
        email: "ada@example.org".into(),
        display_name: None,
        password_hash: 0x5eed,
        quota: 250,
    };
    show(
        "Account (renamed fields, one skipped by its predicate)",
        &account,
    );
    read_back::<Account>(r#"{"userName": "ada", "e-mail": "ada@example.org"}"#);
    read_back::<Account>(r#"{"userName": "ada"}"#);
    println!();

    show_and_read_back("Shape::Dot", &Shape::Dot);
    show_and_read_back("Shape::Circle", &Shape::Circle { radius: 2 });
    show_and_read_back("Shape::Line", &Shape::Line(-1, 1));
    show_and_read_back("TaggedShape::Dot", &TaggedShape::Dot);
    show_and_read_back("TaggedShape::Circle", &TaggedShape::Circle { radius: 2 });

    show(
        "Marker (flattened position)",
        &Marker {
            label: "home",
            position: Position { x: 3, y: 4 },
        },
    );
    let text = r#"{"x": 3, "label": "home", "y": 4}"#;
    if let Some(marker) = read_back::<Marker>(text) {
        println!(
            "    the label points into the text read: {}",
            points_into(text, marker.label.as_bytes())
        );
    }
}
