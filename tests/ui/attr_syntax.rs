// Attributes that are not of the form `#[korvu(...)]` are reported and skipped; the others on
// the same item are still read. A repeated keyword is reported at the repetition, once per slot
// it fills: `with` names both of its slots; the two equal messages of a second `rename = "..."`
// are printed once by the compiler.
#[derive(korvu_derive::Serialize)]
#[korvu]
#[korvu = "x"]
#[korvu(rename = )]
#[korvu(rename = "a")]
#[korvu(rename = "b", rename(serialize = "c", serialize = "d"))]
pub struct Point {
    #[korvu(with = "m", with = "n")]
    pub x: i32,
}
