// The compiler hands the derive the tokens of a definition it could not parse either: the
// derive's own parse error must land on the offending token.
#[derive(korvu_derive::Serialize)]
pub struct S {
    pub a: u8,
    pub b:
}
