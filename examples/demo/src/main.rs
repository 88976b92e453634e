//! Derives `Serialize` on a few types and prints, for each value, the calls it makes to the
//! recording format of the korvu stand-in: the exact sequence a real format would receive.

use korvu::test::{calls, listing};
use korvu::Serialize;
use korvu_derive::Serialize;

/// Renamed fields: one by hand, the others by a case rule; one field left out when empty.
#[derive(Serialize)]
#[korvu(rename_all = "camelCase")]
struct Account {
    user_name: String,
    #[korvu(rename = "e-mail")]
    email: String,
    #[korvu(skip_serializing_if = "Option::is_none")]
    display_name: Option<String>,
    // Never written, and in this demo never read either.
    #[korvu(skip_serializing)]
    #[allow(dead_code)]
    password_hash: u64,
}

/// The same shapes in two representations: the default, where the variant wraps its content...
#[derive(Serialize)]
enum Shape {
    Dot,
    Circle { radius: u32 },
    Line(i32, i32),
}

/// ...and internally tagged, where the variant's name is an entry of its content.
#[derive(Serialize)]
#[korvu(tag = "kind", rename_all = "lowercase")]
enum TaggedShape {
    Dot,
    Circle { radius: u32 },
}

#[derive(Serialize)]
struct Position {
    x: i32,
    y: i32,
}

/// A flattened field: its entries join the enclosing value, written as a map.
#[derive(Serialize)]
struct Marker {
    label: &'static str,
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
    println!();
}

fn main() {
    let account = Account {
        user_name: "ada".into(),
        email: "ada@example.org".into(),
        display_name: None,
        password_hash: 0x5eed,
    };
    show(
        "Account (renamed fields, one skipped by its predicate)",
        &account,
    );

    show("Shape::Dot", &Shape::Dot);
    show("Shape::Circle", &Shape::Circle { radius: 2 });
    show("Shape::Line", &Shape::Line(-1, 1));
    show("TaggedShape::Dot", &TaggedShape::Dot);
    show("TaggedShape::Circle", &TaggedShape::Circle { radius: 2 });

    show(
        "Marker (flattened position)",
        &Marker {
            label: "home",
            position: Position { x: 3, y: 4 },
        },
    );
}
