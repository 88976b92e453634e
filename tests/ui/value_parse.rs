// Values read as Rust syntax from a string: when the text does not parse, the message points at
// the string literal it came from.
#[derive(korvu_derive::Serialize)]
#[korvu(bound = "T Clone", from = "u8 u8")]
#[korvu(rename_all = "Camel")]
pub struct Wrapper<'a, T> {
    #[korvu(serialize_with = "a b")]
    pub a: T,
    #[korvu(skip_serializing_if = "")]
    pub b: u8,
    #[korvu(borrow = "'a + 'a")]
    pub c: &'a str,
    #[korvu(borrow = "'a +")]
    pub d: &'a str,
    #[korvu(bound(serialize = "T: Clone", serialize = "T: Copy"))]
    pub e: T,
}
