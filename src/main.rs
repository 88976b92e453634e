use korvu_derive::Serialize;
#[derive(Serialize)]
struct S { a: u8, #[korvu(rename = "bee")] b: String }
#[derive(Serialize)]
enum E { A, B(u8), C(u8, u8), D { x: u8 } }
fn main() {
    println!("{}", korvu::test::listing(&korvu::test::calls(&S { a: 1, b: "x".into() }).unwrap()));
    for e in &[E::A, E::B(1), E::C(1, 2), E::D { x: 3 }] {
        println!("{}", korvu::test::listing(&korvu::test::calls(e).unwrap()));
    }
}
